// The model element of a Silicon Imaging camera in a configuration document: the frame's helpers, by
// the names the plug-in's sources use.
#pragma once

#include "TbModelElement.h"

namespace tbsi {

using tbcamlib::BeginElement;
using tbcamlib::EnterElement;
using tbcamlib::LoadByName;
using tbcamlib::SheetStoresOnly;

}  // namespace tbsi
