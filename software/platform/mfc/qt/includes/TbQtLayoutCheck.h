// What a person would find wrong in a window as it is shown: a control they cannot reach
// (outside its dialog's visible or scrollable area, or the dialog off its screen), a text
// wider than its control, two controls on top of each other that are not stacked on purpose
// (tbmfc::Stacked). Each problem is one line naming the window, the control and the figures.
#pragma once

#include <string>
#include <vector>

#include "MfcWindowState.h"

class TbQtBackend;

std::vector<std::string> TbCheckLayout(TbQtBackend& aBackend, HWND aWindow);
