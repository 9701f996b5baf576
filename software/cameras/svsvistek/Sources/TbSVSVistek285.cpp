/*
 * Drives six models with one class: a model differs from the others by its registered name and by
 * the limits LimitsOf builds for it. A creator static binds the name to a factory, which builds
 * limits and camera; the constructor sets starting values and lets ReadBack replace them with what
 * the camera answers. Later control runs the other way: InternalUpdate has LocalUpdate send
 * offset, gain, exposure counter and mode, then runs the frame's own update. The exposure
 * parameter passes as the camera's counter in both directions, without conversion. A multicast
 * slave neither reads nor sends these settings.
 */
#include "TbSVSVistek285.h"

#include <cstring>

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "TbSVSVistekProtocol.h"
#include "TbSVSVistekVendor.h"
#include "TbStartingLimits.h"

namespace {

using tbsvsvistek::CHANNEL;

// Only appends: a caller that wants no other formats in the list has to clear it first.
void AddGrey(TbCameraLimits& aLimits) {
  aLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  aLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  aLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
}

// The colour models' nine formats: two mosaics in three forms, then the grey ones.
void AddNine(TbCameraLimits& aLimits) {
  // The mosaics go in before the grey formats; the constructor starts a camera on the entry at
  // index 0, so the order of these calls matters.
  aLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10 bits, 1 taps"), 0x20014, 1);
  aLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10 bits, Normalized, 1 taps"), 0x120014, 1);
  aLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10 bits, Packed, 1 taps"), 0x420014, 1);
  aLimits.AddPixelTypeInfo(TbString("Bayer GRBG 10 bits, 1 taps"), 0x20011, 1);
  aLimits.AddPixelTypeInfo(TbString("Bayer GRBG 10 bits, Normalized, 1 taps"), 0x120011, 1);
  aLimits.AddPixelTypeInfo(TbString("Bayer GRBG 10 bits, Packed, 1 taps"), 0x420011, 1);
  AddGrey(aLimits);
}

// The 285's limits, the base of all six.
TbCameraLimits Limits285() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1360;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1024;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1360;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1024;
  // Minimum and maximum are both 1, which leaves no other decimation block to choose.
  lLimits.mMinDecimationBlockX = lLimits.mMaxDecimationBlockX = 1;
  lLimits.mMinDecimationBlockY = lLimits.mMaxDecimationBlockY = 1;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 511;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  lLimits.mMinExposureTime = 61;
  // Integer division: 63817 / 61 gives 1046. The constructor starts at half of it, 523, and
  // ReadBack falls back to a quarter, 261.
  lLimits.mMaxExposureTime = 63817 / 61;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.ClearPixelTypes();
  AddGrey(lLimits);
  return lLimits;
}

// Replaces the size range and the largest offsets; the smallest offsets stay at the 0 that
// Limits285 set.
void SetWindow(TbCameraLimits& aLimits, ULONG aMinX, ULONG aMaxX, ULONG aMinY, ULONG aMaxY, ULONG aOffsetX,
               ULONG aOffsetY) {
  aLimits.mMinSizeX = aMinX;
  aLimits.mMaxSizeX = aMaxX;
  aLimits.mMinSizeY = aMinY;
  aLimits.mMaxSizeY = aMaxY;
  aLimits.mMaxOffsetX = aOffsetX;
  aLimits.mMaxOffsetY = aOffsetY;
}

// The maximum is a counter value that callers work out by integer division, such as 40000 / 38 =
// 1052 for the 085. The smallest frame rate stays at the 285's 1.0.
void SetExposure(TbCameraLimits& aLimits, ULONG aMinimum, ULONG aMaximum, double aMaxFrameRate) {
  aLimits.mMinExposureTime = aMinimum;
  aLimits.mMaxExposureTime = aMaximum;
  aLimits.mMaxFrameRate = aMaxFrameRate;
}

}  // namespace

// Starts from the 285's limits and overwrites what differs, so a name that matches no branch, "SVS
// Vistek 285" included, gets the 285's limits without any error. The comparison is exact, case and
// spaces included.
TbCameraLimits TbSVSVistek285::LimitsOf(const char* aModel) {
  TbCameraLimits lLimits = Limits285();
  const auto lIs = [aModel](const char* aName) { return std::strcmp(aModel, aName) == 0; };
  if (lIs("SVS Vistek 282")) {
    // No SetExposure here: the 282 keeps the 285's exposure and frame rate ranges.
    SetWindow(lLimits, 4, 2580, 1, 1944, 2576, 1943);
    lLimits.ClearPixelTypes();
    // AddNine cannot serve here: the same format names carry other codes on this model, 0x220014
    // instead of 0x20014 for the plain RGGB form.
    lLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10 bits, 1 taps"), 0x220014, 1);
    lLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10 bits, Normalized, 1 taps"), 0x320014, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Interlaced, 1 taps"), 0x210002, 1);
  } else if (lIs("SVS Vistek 084CFCL")) {
    SetWindow(lLimits, 0, 640, 0, 480, 640, 480);
    SetExposure(lLimits, 21, 10600 / 21, 94.0);
    lLimits.ClearPixelTypes();
    AddNine(lLimits);
  } else if (lIs("SVS Vistek 085")) {
    SetWindow(lLimits, 4, 1280, 1, 1024, 1274, 1023);
    SetExposure(lLimits, 38, 40000 / 38, 25.0);
    lLimits.ClearPixelTypes();
    AddNine(lLimits);
  } else if (lIs("SVS Vistek 204MFCL") || lIs("SVS Vistek 204CFCL")) {
    SetWindow(lLimits, 4, 1024, 1, 768, 1020, 767);
    SetExposure(lLimits, 30, 23000 / 30, 42.0);
    // The two 204 models share window and exposure; only the CFCL swaps the grey formats for the
    // nine, while the MFCL keeps the three from Limits285.
    if (lIs("SVS Vistek 204CFCL")) {
      lLimits.ClearPixelTypes();
      AddNine(lLimits);
    }
  }
  return lLimits;
}

namespace {

// The factory captures the pointer, not the text, so aModel must outlive the creator; the string
// literals passed below do.
TbModelCreator<>::Make MakerOf(const char* aModel) {
  return [aModel](TbGrabber* aGrabber) -> TbCameraInterface* {
    const TbString lModel(aModel);
    const TbCameraLimits lLimits = TbSVSVistek285::LimitsOf(aModel);
    return new (__FILE__, __LINE__) TbSVSVistek285(aGrabber, lLimits, lModel);
  };
}

// The registration order of the plug-in: the six of this family, then the 4020.
const TbModelCreator<> s285Creator("SVS Vistek 285", SVS_VISTEK_VENDOR_NAME, MakerOf("SVS Vistek 285"));
// The name stands twice in a creator: once for the registration and once for the factory. Both
// must agree with the spelling in LimitsOf, or the model comes up with the 285's limits. Statics
// of one file are built from top to bottom, so moving a line changes the order.
const TbModelCreator<> s282Creator("SVS Vistek 282", SVS_VISTEK_VENDOR_NAME, MakerOf("SVS Vistek 282"));
const TbModelCreator<> s084Creator("SVS Vistek 084CFCL", SVS_VISTEK_VENDOR_NAME, MakerOf("SVS Vistek 084CFCL"));
const TbModelCreator<> s085Creator("SVS Vistek 085", SVS_VISTEK_VENDOR_NAME, MakerOf("SVS Vistek 085"));
const TbModelCreator<> s204MFCLCreator("SVS Vistek 204MFCL", SVS_VISTEK_VENDOR_NAME, MakerOf("SVS Vistek 204MFCL"));
const TbModelCreator<> s204CFCLCreator("SVS Vistek 204CFCL", SVS_VISTEK_VENDOR_NAME, MakerOf("SVS Vistek 204CFCL"));

}  // namespace

TbSVSVistek285::TbSVSVistek285(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModel)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mCameraModel(aModel) {
  // A failed base constructor keeps its error for the creator to see; going on would reach
  // ClearErrorInfo below and wipe it.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  const TbCameraLimits& lLimits = GetLimits();
  SetModelFlag(true);
  DescribeGain(sGain, TbString("Gain"), 0, 319);
  DescribeOffset(sOffset, TbString("Offset"), 0, 1023);
  // These values go in before the read-back, so a camera that does not answer still starts with a
  // complete set taken from its limits.
  SetImageType(1);
  SetPixelType(lLimits.GetPixelTypeID(0));
  SetTapQuantity(lLimits.mMinTapQuantity);
  SetSizeX(lLimits.mMaxSizeX);
  SetSizeY(lLimits.mMaxSizeY);
  SetExposureTime(lLimits.mMaxExposureTime / 2);
  SetGain(sGain, lLimits.mMinGain);
  SetOffset(sOffset, lLimits.mMinOffset);
  if (!GetGrabber().IsMulticastSlave()) ReadBack();
  // Drops errors left by the setters or the read-back: a silent camera does not make the creation
  // fail.
  ClearErrorInfo();
}

TbSVSVistek285::~TbSVSVistek285() = default;

// What the camera reports, each field in turn; a field that is missing or not hexadecimal takes
// its missing-field value. Nothing received keeps the values set before.
void TbSVSVistek285::ReadBack() {
  // The constructor calls this before any update has run, so the port must be set up here first.
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(tbsvsvistek::PORT, TbString(tbsvsvistek::LINE));
  const TbCameraLimits& lLimits = GetLimits();
  TbString lReply;
  if (tbsvsvistek::ReadBack(lDevice, 'C', lReply)) {
    USHORT lValue = 0;
    // The fields are hexadecimal: "Gain1: 030" gives gain 48. lValue is shared by the fields and
    // is used only where ReadHexField returned true, since a failure leaves the previous field's
    // number in it.
    SetGain(sGain, tbsvsvistek::ReadHexField(lReply, "Gain1", lValue) ? LONG{lValue} : lLimits.mMinGain);
    SetOffset(sOffset, tbsvsvistek::ReadHexField(lReply, "Offset1", lValue) ? LONG{lValue} : lLimits.mMinOffset);
    // The counter is stored as it comes, matching LocalUpdate, which sends it back unchanged.
    SetExposureTime(tbsvsvistek::ReadHexField(lReply, "Expocounter", lValue) ? ULONG{lValue}
                                                                               : lLimits.mMaxExposureTime / 4);
    // Without a "CamMode" field both the mode and the binning stay as they were.
    if (tbsvsvistek::ReadHexField(lReply, "CamMode", lValue)) {
      SetSynchronizationMode(tbsvsvistek::SynchronizationModeOf(lValue));
      SetBinningX(1);
      SetBinningY(1);
    }
    SetFrameRate(tbsvsvistek::ReadHexField(lReply, "Frames/s", lValue) ? static_cast<double>(lValue) : lLimits.mMaxFrameRate);
  }
  // Asked independently of the "C" reply. If the field is missing, mSerialNumber is left as it
  // was.
  if (tbsvsvistek::ReadBack(lDevice, 'I', lReply)) {
    tbsvsvistek::GetReplyField(lReply, TbString("Serial no."), mSerialNumber);
  }
}

// Sends the four settings from the current parameters; an exposure of 523 goes out as "T020B". The
// frame rate is read back but not sent. The flag has no effect.
ULONG TbSVSVistek285::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  SHORT lOffset = 0;
  SHORT lGain = 0;
  ULONG lExposure = 0;
  ULONG lMode = 0;
  GetOffset(sOffset, lOffset);
  GetGain(sGain, lGain);
  GetExposureTime(lExposure);
  GetSynchronizationMode(lMode);
  // The last argument is false, so a failure is recorded with 0 in place of the system error.
  return tbsvsvistek::SendConfiguration(*this, lOffset, lGain, lExposure, tbsvsvistek::ModeByteOf(lMode), false);
}

// The grabber is programmed with zero offsets, while the offset parameters keep the user's.
ULONG TbSVSVistek285::InternalUpdate(bool aFlag) const {
  // The update is const, but the base update reads the offsets from this object, so they are
  // changed for its duration and put back.
  auto* lSelf = const_cast<TbSVSVistek285*>(this);
  USHORT lOffsetX = 0;
  USHORT lOffsetY = 0;
  GetOffsetX(lOffsetX);
  GetOffsetY(lOffsetY);
  lSelf->SetOffsetX(0);
  lSelf->SetOffsetY(0);
  ULONG lResult = LocalUpdate(aFlag);
  // Skipped when the camera refused its settings; the first failure is what the caller gets.
  if (lResult == TB_RESULT_OK) lResult = TbCameraLink::InternalUpdate(aFlag);
  // Reached after success and failure alike. An early return above would leave the user's offsets
  // at 0.
  lSelf->SetOffsetX(lOffsetX);
  lSelf->SetOffsetY(lOffsetY);
  return lResult;
}

// Returns the result of the send only. The parameters stay as they are, and no settings are sent
// again until the next update.
ULONG TbSVSVistek285::ResetCamera() { return tbsvsvistek::SendReset(GetGrabber().GetDevice()); }

ULONG TbSVSVistek285::GetVendor(TbString& aVendor) {
  aVendor = SVS_VISTEK_VENDOR_TEXT;
  return TB_RESULT_OK;
}

ULONG TbSVSVistek285::GetCameraModel(TbString& aModel) {
  aModel = mCameraModel;
  return TB_RESULT_OK;
}

ULONG TbSVSVistek285::GetProductID(TbString& aProductID) {
  aProductID = "";
  return TB_RESULT_OK;
}

// Hands out the text read at creation without asking the camera again, and returns OK even when
// none was read.
ULONG TbSVSVistek285::GetSerialNumber(TbString& aSerialNumber) {
  aSerialNumber = mSerialNumber;
  return TB_RESULT_OK;
}
