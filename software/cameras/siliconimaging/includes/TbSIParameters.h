// The models that keep their settings as named repository parameters (the SI6600, SI-1920 and
// SI-640): adding them with their range and description, and keeping them in a configuration
// document.
//
// The camera frame saves only the standard parameters and leaves the model's out, expecting
// their values in the model's members; these models have none, so their parameters go into the
// camera element themselves, one element <model_parameter name="Image Width" value="2222"/>
// each, written in the repository's value texts and read back through the repository's
// by-name setter (range checked).
#pragma once

#include <initializer_list>

#include "TbCameraLink.h"
#include "TbString.h"
#include "Win32Types.h"

class TbXMLDocument;

namespace tbsi {

// Writes each named parameter under the current element, replacing an earlier save's: 0, or
// the document's code copied into aCamera.
ULONG SaveNamedParameters(const TbCameraLink& aCamera, TbXMLDocument& aDocument,
                          std::initializer_list<const TbString*> aNames);
// Reads them back; a parameter without an element keeps its value. 0, or the first failure: the
// document's (copied into aCamera) or the repository's.
ULONG LoadNamedParameters(TbCameraLink& aCamera, TbXMLDocument& aDocument,
                          std::initializer_list<const TbString*> aNames);

}  // namespace tbsi
