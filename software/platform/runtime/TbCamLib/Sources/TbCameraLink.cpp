/*
 * Adds the Camera Link signal settings to the camera base as ordinary repository parameters. The
 * constructor registers ten of them from a table through AddSignal, each under an identifier
 * counted from TB_CAMERA_LINK_FIRST, and marks those the model cannot change as read-only. The
 * typed setters and getters address the same entries by identifier, the overloads at the end by
 * name. No value is kept in this class itself, so both ways see the same state.
 */
#include "TbCameraLink.h"

#include "TbGrabber.h"
#include "TbResultCodes.h"

namespace {

// Offsets of the signal settings from TB_CAMERA_LINK_FIRST.
enum : ULONG {
  // Counts from 0, so this signal has the identifier TB_CAMERA_LINK_FIRST itself and the last one
  // lies 9 above it. Inserting or moving an entry shifts the identifiers of those after it; a new
  // signal belongs at the end.
  DATA_VALID_ENABLED,
  SERIAL_SELECT_FUNCTION,
  DATA_VALID_POLARITY,
  LINE_VALID_POLARITY,
  FRAME_VALID_POLARITY,
  LINE_VALID_EDGE,
  FRAME_VALID_EDGE,
  CLOCK_CHECK,
  FRAME_VALID_FUNCTION,
  LINE_VALID_FUNCTION,
};

// The device modules with a Camera Link interface: module 1, sub-modules 0 to 3.
constexpr UCHAR CAMERA_LINK_MODULE = 1;
constexpr UCHAR CAMERA_LINK_SUB_MODULES = 4;

// Wide limits for a camera constructed without a description of its model. What is not set here
// keeps the default of TbCameraLimits: decimation stays fixed at 1, and a gain quantity of 0 means
// that no gain or offset channels are created.
TbCameraLimits PlainLimits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = TbGrabber::SIZE_X_MAX;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = TbGrabber::SIZE_Y_MAX;
  lLimits.mMaxOffsetX = TbGrabber::SIZE_X_MAX;
  lLimits.mMaxOffsetY = TbGrabber::SIZE_Y_MAX;
  // Marks all five modes as supported, which makes mode 0 the default in AddStandardParameters.
  for (ULONG& lMode : lLimits.mSupportedSyncModes) lMode = 1;
  lLimits.mMaxExposureTime = 0xFFFFFFFF;
  lLimits.mMaxFrameRate = 1000.0;
  lLimits.ClearPixelTypes();
  // As the only entry, this type also becomes the default of the PixelType parameter.
  lLimits.AddPixelTypeInfo("Grayscale 8, 1 taps", 0x10001, 1);
  return lLimits;
}

}  // namespace

// Registration and access both form the identifier with this macro, so the two cannot drift apart.
#define TB_SIGNAL(aOffset) (TB_CAMERA_LINK_FIRST + (aOffset))

// Starts with data valid disabled, the serial select function at 1 and the other settings at 0.
// All signals are changeable, including the two function selects, which TbCameraLVDS locks.
TbCameraLink::TbCameraLink(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, PlainLimits(), false, true, 1, true, false, true, false, true, false,
                   true, false, true, false, true, false, 0, true, 0, true) {}

// The base constructor adds the standard parameters first; the signals follow. Failures do not
// throw here but stay in the error info, so a derived constructor has to test it, as TbCameraLVDS
// does.
TbCameraLink::TbCameraLink(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aDataValidEnabled,
                           bool aDataValidChangeable, const ULONG& aSerialSelectFunction,
                           bool aDataValidPolarityChangeable, bool aDataValidPolarity,
                           bool aLineValidPolarityChangeable, bool aLineValidPolarity,
                           bool aFrameValidPolarityChangeable, bool aFrameValidPolarity,
                           bool aLineValidEdgeChangeable, bool aLineValidEdgeSensitive,
                           bool aFrameValidEdgeChangeable, bool aFrameValidEdgeSensitive,
                           bool aClockCheckChangeable, bool aClockCheck, UCHAR aFrameValidFunction,
                           bool aFrameValidFunctionChangeable, UCHAR aLineValidFunction,
                           bool aLineValidFunctionChangeable)
    : TbCameraInterface(aGrabber, aLimits) {
  // With a null grabber the base has no standard parameters, and no signals are added to it
  // either.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  // The minimum is 0 for each signal, so the table holds only the maximum: 1 for the switches and
  // the serial select function, 3 for the function selects. The serial select function has no
  // changeable argument and can be changed on every model.
  const struct {
    const char* mName;
    ULONG mOffset;
    ULONG mType;
    LONGLONG mMaximum;
    LONGLONG mValue;
    bool mChangeable;
  } lSignals[] = {
      {"DataValidEnabled", DATA_VALID_ENABLED, TB_PARAMETER_BOOL, 1, aDataValidEnabled, aDataValidChangeable},
      {"SerialSelectFunction", SERIAL_SELECT_FUNCTION, TB_PARAMETER_ULONG, 1, aSerialSelectFunction, true},
      {"DataValidPolarity", DATA_VALID_POLARITY, TB_PARAMETER_BOOL, 1, aDataValidPolarity, aDataValidPolarityChangeable},
      {"LineValidPolarity", LINE_VALID_POLARITY, TB_PARAMETER_BOOL, 1, aLineValidPolarity, aLineValidPolarityChangeable},
      {"FrameValidPolarity", FRAME_VALID_POLARITY, TB_PARAMETER_BOOL, 1, aFrameValidPolarity,
       aFrameValidPolarityChangeable},
      {"LineValidEdgeSensitive", LINE_VALID_EDGE, TB_PARAMETER_BOOL, 1, aLineValidEdgeSensitive, aLineValidEdgeChangeable},
      {"FrameValidEdgeSensitive", FRAME_VALID_EDGE, TB_PARAMETER_BOOL, 1, aFrameValidEdgeSensitive,
       aFrameValidEdgeChangeable},
      {"ClockPresenceCheck", CLOCK_CHECK, TB_PARAMETER_BOOL, 1, aClockCheck, aClockCheckChangeable},
      {"FrameValidFunctionSelect", FRAME_VALID_FUNCTION, TB_PARAMETER_UCHAR, 3, aFrameValidFunction,
       aFrameValidFunctionChangeable},
      {"LineValidFunctionSelect", LINE_VALID_FUNCTION, TB_PARAMETER_UCHAR, 3, aLineValidFunction,
       aLineValidFunctionChangeable},
  };
  for (const auto& lSignal : lSignals) {
    // The first failure ends the registration, and the signals after it in the table do not exist
    // in this camera.
    if (AddSignal(lSignal.mName, lSignal.mOffset, lSignal.mType, lSignal.mMaximum, lSignal.mValue,
                  lSignal.mChangeable) != TB_RESULT_OK) {
      return;
    }
  }
}

TbCameraLink::~TbCameraLink() = default;

// Registers one signal and returns the result of the last step it reached. A failed AddParameter
// skips the attributes, since there is no parameter to carry them.
ULONG TbCameraLink::AddSignal(const char* aName, ULONG aOffset, ULONG aType, LONGLONG aMaximum,
                              LONGLONG aValue, bool aChangeable) {
  const ULONG lIdentifier = TB_SIGNAL(aOffset);
  ULONG lResult = AddParameter(aName, aType, LONGLONG{0}, aMaximum, lIdentifier, aValue);
  if (lResult == TB_RESULT_OK && !aChangeable) {
    // The start value has already gone in with AddParameter, so a read-only signal still shows the
    // setting the model asked for. The flag is added to the present attributes so that the others
    // are kept.
    lResult = SetAttributes(lIdentifier, GetAttributes(lIdentifier) | TB_ATTRIBUTE_READ_ONLY);
  }
  return lResult;
}

// Appends the identifiers of sub-modules 0 to 3 and does not clear the list, so lists from several
// camera classes can be gathered in one.
void TbCameraLink::GetSupportedModules(TbCameraRegistry::CameraIDList& aList) {
  for (UCHAR lSub = 0; lSub < CAMERA_LINK_SUB_MODULES; ++lSub) {
    aList.push_back(TbCameraRegistry::GetCameraID(CAMERA_LINK_MODULE, lSub));
  }
}

// This and the following setters name TbCameraInterface because the SetParameter overloads defined
// in this class take a name, not an identifier. The result of the repository is returned
// unchanged, and it is the caller's only sign of a refused value.
ULONG TbCameraLink::SetDataValidEnabled(bool aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(DATA_VALID_ENABLED), aValue, false);
}
ULONG TbCameraLink::GetDataValidEnabled(bool& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(DATA_VALID_ENABLED), aValue);
}
// Registered with the range 0 to 1 although the type is ULONG.
ULONG TbCameraLink::SetSerialSelectFunction(ULONG aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(SERIAL_SELECT_FUNCTION), aValue, false);
}
ULONG TbCameraLink::GetSerialSelectFunction(ULONG& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(SERIAL_SELECT_FUNCTION), aValue);
}
ULONG TbCameraLink::SetDataValidPolarity(bool aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(DATA_VALID_POLARITY), aValue, false);
}
ULONG TbCameraLink::GetDataValidPolarity(bool& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(DATA_VALID_POLARITY), aValue);
}
ULONG TbCameraLink::SetLineValidPolarity(bool aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(LINE_VALID_POLARITY), aValue, false);
}
ULONG TbCameraLink::GetLineValidPolarity(bool& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(LINE_VALID_POLARITY), aValue);
}
ULONG TbCameraLink::SetFrameValidPolarity(bool aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(FRAME_VALID_POLARITY), aValue, false);
}
ULONG TbCameraLink::GetFrameValidPolarity(bool& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(FRAME_VALID_POLARITY), aValue);
}
ULONG TbCameraLink::SetLineValidEdgeSensitive(bool aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(LINE_VALID_EDGE), aValue, false);
}
ULONG TbCameraLink::GetLineValidEdgeSensitive(bool& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(LINE_VALID_EDGE), aValue);
}
ULONG TbCameraLink::SetFrameValidEdgeSensitive(bool aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(FRAME_VALID_EDGE), aValue, false);
}
ULONG TbCameraLink::GetFrameValidEdgeSensitive(bool& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(FRAME_VALID_EDGE), aValue);
}
// Registered with the range 0 to 3. In a TbCameraLVDS this signal and the line valid one are
// read-only at 0.
ULONG TbCameraLink::SetFrameValidFunctionSelect(UCHAR aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(FRAME_VALID_FUNCTION), aValue, false);
}
ULONG TbCameraLink::GetFrameValidFunctionSelect(UCHAR& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(FRAME_VALID_FUNCTION), aValue);
}
ULONG TbCameraLink::SetLineValidFunctionSelect(UCHAR aValue) {
  return TbCameraInterface::SetParameter(TB_SIGNAL(LINE_VALID_FUNCTION), aValue, false);
}
ULONG TbCameraLink::GetLineValidFunctionSelect(UCHAR& aValue) const {
  return TbCameraInterface::GetParameter(TB_SIGNAL(LINE_VALID_FUNCTION), aValue);
}

// Takes the connection state of the grabber as the answer and returns TB_RESULT_OK in either case;
// the second argument has no influence.
ULONG TbCameraLink::GetClockPresence(bool& aPresent, bool) const {
  aPresent = GetGrabber().IsConnected();
  return TB_RESULT_OK;
}

// The signal names are repository entries like any other, so one path serves them and every
// name a model hands on.
ULONG TbCameraLink::SetParameter(const TbString& aName, bool aValue) {
  // The value type selects the overload: bool suits the switches, while the UCHAR version suits
  // the function selects.
  return TbCameraInterface::SetParameter(aName, aValue, false);
}
ULONG TbCameraLink::SetParameter(const TbString& aName, UCHAR aValue) {
  return TbCameraInterface::SetParameter(aName, aValue, false);
}
ULONG TbCameraLink::GetParameter(const TbString& aName, bool& aValue) const {
  return TbCameraInterface::GetParameter(aName, aValue);
}
ULONG TbCameraLink::GetParameter(const TbString& aName, UCHAR& aValue) const {
  return TbCameraInterface::GetParameter(aName, aValue);
}
