// The model element of a JAI camera in a configuration document: the frame's helpers, by
// the names the plug-in's sources use.
#pragma once

#include "TbModelElement.h"

namespace tbjai {

using tbcamlib::BeginElement;
using tbcamlib::EnterElement;
using tbcamlib::LoadByName;
using tbcamlib::SheetStoresOnly;

}  // namespace tbjai
