// The MFC stand-in in one include: windows, dialogs, property sheets, controls, data exchange,
// menus, prompts and the application object.
#pragma once

#include "MfcControls.h"
#include "MfcDataExchange.h"
#include "MfcDialog.h"
#include "MfcMenu.h"
#include "MfcPrompts.h"
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "MfcString.h"
#include "MfcUi.h"
#include "MfcWinApp.h"
#include "MfcWindow.h"
#include "Win32Keyboard.h"
#include "Win32Registry.h"
