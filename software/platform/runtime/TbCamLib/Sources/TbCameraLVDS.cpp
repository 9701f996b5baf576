/*
 * Extends the Camera Link camera with one switch that says whether the module's GPIO lines are
 * outputs. The constructor passes the signal settings to TbCameraLink and then registers the
 * switch, which starts off; setter and getter reach it by its identifier. The value gets to the
 * device in TbCameraInterface::InternalUpdate, which looks for this parameter.
 */
#include "TbCameraLVDS.h"

#include "TbResultCodes.h"

namespace {

constexpr ULONG GPIO_OUTPUT_ENABLED = TB_CAMERA_GPIO_OUTPUT_ENABLED;
const char* const GPIO_OUTPUT_NAME = "GPIOOutputEnabled";

// The device modules with an LVDS interface: module 3, sub-modules 0 to 3.
constexpr UCHAR LVDS_MODULE = 3;
constexpr UCHAR LVDS_SUB_MODULES = 4;

}  // namespace

// By default data valid is disabled, the serial select function is 1, and the polarity, edge and
// clock check settings are off but changeable.
TbCameraLVDS::TbCameraLVDS(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLVDS(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true,
                   false, true, false, true, false) {}

// The frame valid and line valid function selects are not offered here: the last four base
// arguments fix both at 0 and read-only.
TbCameraLVDS::TbCameraLVDS(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aDataValidEnabled,
                           bool aDataValidChangeable, const ULONG& aSerialSelectFunction,
                           bool aDataValidPolarityChangeable, bool aDataValidPolarity,
                           bool aLineValidPolarityChangeable, bool aLineValidPolarity,
                           bool aFrameValidPolarityChangeable, bool aFrameValidPolarity,
                           bool aLineValidEdgeChangeable, bool aLineValidEdgeSensitive,
                           bool aFrameValidEdgeChangeable, bool aFrameValidEdgeSensitive,
                           bool aClockCheckChangeable, bool aClockCheck)
    : TbCameraLink(aGrabber, aLimits, aDataValidEnabled, aDataValidChangeable, aSerialSelectFunction,
                   aDataValidPolarityChangeable, aDataValidPolarity, aLineValidPolarityChangeable,
                   aLineValidPolarity, aFrameValidPolarityChangeable, aFrameValidPolarity,
                   aLineValidEdgeChangeable, aLineValidEdgeSensitive, aFrameValidEdgeChangeable,
                   aFrameValidEdgeSensitive, aClockCheckChangeable, aClockCheck, 0, false, 0, false) {
  // The base constructor can report a failure only through the error info.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(GPIO_OUTPUT_NAME, TB_PARAMETER_BOOL, LONGLONG{0}, LONGLONG{1}, GPIO_OUTPUT_ENABLED, LONGLONG{0});
}

TbCameraLVDS::~TbCameraLVDS() = default;

// Appends four identifiers and keeps what the list already holds.
void TbCameraLVDS::GetSupportedModules(TbCameraRegistry::CameraIDList& aList) {
  for (UCHAR lSub = 0; lSub < LVDS_SUB_MODULES; ++lSub) {
    aList.push_back(TbCameraRegistry::GetCameraID(LVDS_MODULE, lSub));
  }
}

// Names TbCameraInterface because the SetParameter overloads defined here take a name, not an
// identifier.
ULONG TbCameraLVDS::SetGPIOOutputEnabled(bool aValue) {
  return TbCameraInterface::SetParameter(GPIO_OUTPUT_ENABLED, aValue, false);
}

ULONG TbCameraLVDS::GetGPIOOutputEnabled(bool& aValue) const {
  return TbCameraInterface::GetParameter(GPIO_OUTPUT_ENABLED, aValue);
}

ULONG TbCameraLVDS::SetParameter(const TbString& aName, bool aValue) {
  return TbCameraLink::SetParameter(aName, aValue);
}
ULONG TbCameraLVDS::SetParameter(const TbString& aName, UCHAR aValue) {
  return TbCameraLink::SetParameter(aName, aValue);
}
ULONG TbCameraLVDS::GetParameter(const TbString& aName, bool& aValue) const {
  return TbCameraLink::GetParameter(aName, aValue);
}
ULONG TbCameraLVDS::GetParameter(const TbString& aName, UCHAR& aValue) const {
  return TbCameraLink::GetParameter(aName, aValue);
}
