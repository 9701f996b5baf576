// The CLinkCam: registration, limits, the byte commands, the identification at construction,
// the update with the grabber's offsets at 0, the single shot.
#include "TbNeuricamCLinkCam.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "TbShortAnswer.h"

// Gain channels count from 1 and must stay consecutive: LocalUpdate loops from sVREFGainIndex to
// sVBGGainIndex and takes 1 off to index its register table.
const USHORT TbNeuricamCLinkCam::sVREFGainIndex = 1;
const USHORT TbNeuricamCLinkCam::sVPRECGainIndex = 2;
const USHORT TbNeuricamCLinkCam::sVCMGainIndex = 3;
const USHORT TbNeuricamCLinkCam::sVBGGainIndex = 4;
bool TbNeuricamCLinkCam::sUse57600 = true;

namespace {

constexpr const char* VENDOR = "NeuriCam S.p.A.";
constexpr ULONG FAST = 57600;
constexpr ULONG SLOW = 9600;

// Each creator hands its rate to the camera it makes: creations on several threads never take
// each other's rate.
const TbModelCreator<> s57600Creator("Neuricam CLinkCam - 57600", VENDOR, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbNeuricamCLinkCam(aGrabber, FAST);
});
const TbModelCreator<> s9600Creator("Neuricam CLinkCam - 9600", VENDOR, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbNeuricamCLinkCam(aGrabber, SLOW);
});

constexpr ULONG PORT = 1;
constexpr UCHAR STOP = 0x00;
constexpr UCHAR IDENTIFY = 0x01;
constexpr UCHAR RESET = 0xBC;
constexpr UCHAR ACQUISITION = 22;
constexpr UINT ID_POLLS = 10;
constexpr DWORD ID_POLL_MS = 25;
// Given by the calls that need an answer or a picture from the camera. ResetCamera and LocalUpdate
// return TB_RESULT_OK on a slave instead, so a normal update there does not fail.
constexpr ULONG NOT_ON_SLAVE = TB_RESULT_NOT_SUPPORTED;
// The normalized, interlaced, packed and tap-layout bits of a pixel type.
constexpr LONGLONG PIXEL_FORM_BITS = 0x0FF00000;

const TbString sKeySingleShot("single_shot");
const TbString sKeySingleShotTrigger("single_shot_trigger");

TbCameraLimits Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 640;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 480;
  lLimits.mMinOffsetX = 0;
  // The largest offsets leave room for the smallest window: 640 - 4 = 636 across and 480 - 1 = 479
  // down.
  lLimits.mMaxOffsetX = 636;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 479;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  // The camera has no black level.
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 4;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 255;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 255;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // Entries 0 and 3 are set, the same two modes that the page offers and that LocalUpdate tells
  // apart.
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 65535;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

}  // namespace

// The static flag is read once, here. Changing it later does not alter the rate of a camera that
// already exists.
TbNeuricamCLinkCam::TbNeuricamCLinkCam(TbGrabber* aGrabber) : TbNeuricamCLinkCam(aGrabber, sUse57600 ? FAST : SLOW) {}

// Any rate other than 57600 becomes 9600. The defaults are stored first, then the camera is reset
// and identified. A constructor has no result, so a failure returns early and leaves its error
// info for the creator to read with GetErrorInfo. A multicast slave skips the contact and keeps
// just the defaults.
TbNeuricamCLinkCam::TbNeuricamCLinkCam(TbGrabber* aGrabber, ULONG aBaudRate)
    : TbCameraLink(aGrabber, Limits(), false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mBaudRate(aBaudRate == FAST ? FAST : SLOW),
      mSingleShot(false),
      mPage(nullptr) {
  AddParameter(sKeySingleShot, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeySingleShotTrigger, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetImageType(1);
  SetSizeX(640);
  SetSizeY(480);
  SetOffsetX(0);
  SetOffsetY(0);
  SetPixelType(0x110002);
  SetGain(sVREFGainIndex, 93);
  SetGain(sVPRECGainIndex, 128);
  SetGain(sVCMGainIndex, 128);
  SetGain(sVBGGainIndex, 93);
  if (!GetGrabber().IsMulticastSlave()) {
    if (ResetCamera() != TB_RESULT_OK) return;
    TbString lId;
    if (GetProductID(lId) != TB_RESULT_OK) return;
    // The identifier arrives as decimal text and is compared as a number: "3" is refused, while
    // "12" passes, which a comparison of the texts would get wrong.
    if (std::strtoul(lId.c_str_ascii(), nullptr, 10) < 4) {
      SetErrorInfo("Invalid camera FPGA ID, must be 4 or higher!", TB_RESULT_NOT_SUPPORTED, __FILE__, __LINE__, 0);
      return;
    }
  }
  // Reached on success or on a slave. It drops anything the setters above may have recorded, so an
  // empty error info means the construction succeeded.
  ClearErrorInfo();
}

// A multicast slave leaves the master's camera alone.
TbNeuricamCLinkCam::~TbNeuricamCLinkCam() {
  if (GetGrabber().IsMulticastSlave()) return;
  const UCHAR lStop = STOP;
  // The result is not looked at, since a destructor has nobody to report it to.
  GetGrabber().GetDevice().SendCommand(PORT, &lStop, 1, 0);
}

// The elements of an initializer_list lie next to each other, so begin() and size() describe one
// buffer, sent as a single command. A device failure is copied into this camera's error info, and
// callers can pass the code on as it is. The method is const because LocalUpdate and
// TriggerSingleShot are.
ULONG TbNeuricamCLinkCam::SendBytes(std::initializer_list<UCHAR> aBytes) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  const ULONG lResult = lDevice.SendCommand(PORT, aBytes.begin(), static_cast<UINT>(aBytes.size()), 0);
  if (lResult != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lResult);
  return TB_RESULT_OK;
}

// The port must have its rate before the first byte goes out. STOP precedes RESET, and a failed
// STOP means that RESET is not sent.
ULONG TbNeuricamCLinkCam::ResetCamera() {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  const ULONG lResult = lDevice.ConfigPort(PORT, TbString(mBaudRate == FAST ? "8N1-57600" : "8N1-9600"));
  if (lResult != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lResult);
  ULONG lSent = SendBytes({STOP});
  if (lSent == TB_RESULT_OK) lSent = SendBytes({RESET});
  return lSent;
}

// The queue is emptied first, so a byte left on the line is never taken for the identifier,
// and the answer is polled for as the camera may take a while.
ULONG TbNeuricamCLinkCam::GetProductID(TbString& aValue) {
  if (GetGrabber().IsMulticastSlave()) {
    return SetErrorInfo("The camera belongs to the multicast master", NOT_ON_SLAVE, __FILE__, __LINE__, 0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ResetAnswerQueue(PORT);
  const ULONG lSent = SendBytes({IDENTIFY});
  if (lSent != TB_RESULT_OK) return lSent;
  UCHAR lAnswer = 0;
  UINT lReceived = 0;
  const ULONG lCode = tbcamlib::PollFirstChunk(lDevice, PORT, &lAnswer, 1, ID_POLLS, ID_POLL_MS, lReceived);
  // A timeout is let through on purpose: it then fails the count check below and is reported as a
  // bad camera answer, not as a device error.
  if (lCode != TB_RESULT_OK && lCode != TB_RESULT_TIMEOUT) return tbcamlib::CopyDeviceError(*this, lDevice, lCode);
  if (lReceived != 1) return SetErrorInfo("Invalid responde from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  // One byte gives at most "255", so three digits and the terminator fit easily.
  char lText[8];
  std::snprintf(lText, sizeof lText, "%u", static_cast<unsigned>(lAnswer));
  aValue = TbString(lText);
  return TB_RESULT_OK;
}

// Writes 4 to the acquisition register at once. It does not check mSingleShot; the page does that
// by enabling its button only while the box is ticked.
ULONG TbNeuricamCLinkCam::TriggerSingleShot() const {
  if (GetGrabber().IsMulticastSlave()) {
    return SetErrorInfo("The camera belongs to the multicast master", NOT_ON_SLAVE, __FILE__, __LINE__, 0);
  }
  return SendBytes({ACQUISITION, 4});
}

// Just stores the choice. The camera learns of it at the next LocalUpdate, which then leaves out
// the second acquisition write.
ULONG TbNeuricamCLinkCam::SetSingleShot(bool aValue) {
  mSingleShot = aValue;
  return TB_RESULT_OK;
}

ULONG TbNeuricamCLinkCam::GetSingleShot(bool& aValue) const {
  aValue = mSingleShot;
  return TB_RESULT_OK;
}

// The trigger parameter works as a command: naming it takes a picture, whatever the value. It has
// no stored state, so GetParameter has no branch for it and passes the name to the base class.
ULONG TbNeuricamCLinkCam::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeySingleShot) return SetSingleShot(aValue);
  if (aName == sKeySingleShotTrigger) return TriggerSingleShot();
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbNeuricamCLinkCam::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeySingleShot) return GetSingleShot(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Sends the pixel mode, the window, the acquisition mode and the gains, in that order. The first
// failed send ends the update, and what was sent before it is not undone.
ULONG TbNeuricamCLinkCam::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  LONGLONG lPixelType = 0;
  ULONG lResult = GetPixelType(lPixelType);
  if (lResult != TB_RESULT_OK) return lResult;
  // Any type but 10-bit grey is sent as 8-bit.
  const UCHAR lMode = (lPixelType & ~PIXEL_FORM_BITS) == 0x10002 ? '8' : '7';
  // Normalized and packed 10-bit types count as 10-bit here: 0x110002 and 0x410002 both reduce to
  // 0x10002 once the form bits are masked off, and give '8'. 0x10001 gives '7'.
  if ((lResult = SendBytes({lMode})) != TB_RESULT_OK) return lResult;
  USHORT lOffsetX = 0, lOffsetY = 0, lSizeX = 0, lSizeY = 0;
  if ((lResult = GetOffsetX(lOffsetX)) != TB_RESULT_OK || (lResult = GetOffsetY(lOffsetY)) != TB_RESULT_OK ||
      (lResult = GetSizeX(lSizeX)) != TB_RESULT_OK || (lResult = GetSizeY(lSizeY)) != TB_RESULT_OK) {
    return lResult;
  }
  // The camera takes start and end positions, not sizes, with the end just past the last pixel. An
  // X offset of 100 with a width of 320 gives 100 and 420.
  const USHORT lWindow[] = {lOffsetX, static_cast<USHORT>(lOffsetX + lSizeX), lOffsetY,
                            static_cast<USHORT>(lOffsetY + lSizeY)};
  // The four values fill registers 13 to 20, two each, low byte first. An X end of 420 is 0x1A4,
  // so register 15 gets 0xA4 and register 16 gets 0x01. The order of lWindow therefore decides
  // which register a value lands in.
  UCHAR lRegister = 13;
  for (USHORT lValue : lWindow) {
    if ((lResult = SendBytes({lRegister, static_cast<UCHAR>(lValue & 0xFF)})) != TB_RESULT_OK) return lResult;
    if ((lResult = SendBytes({static_cast<UCHAR>(lRegister + 1), static_cast<UCHAR>(lValue >> 8)})) != TB_RESULT_OK) {
      return lResult;
    }
    lRegister = static_cast<UCHAR>(lRegister + 2);
  }
  // Value 1 is written in both cases. Without single shot a second write follows, 16 for mode 3
  // and 2 otherwise. With single shot it is left out, and the next write to this register is the 4
  // from TriggerSingleShot.
  if ((lResult = SendBytes({ACQUISITION, 1})) != TB_RESULT_OK) return lResult;
  if (!mSingleShot) {
    ULONG lSync = 0;
    GetSynchronizationMode(lSync);
    if ((lResult = SendBytes({ACQUISITION, static_cast<UCHAR>(lSync == 3 ? 16 : 2)})) != TB_RESULT_OK) return lResult;
  }
  // Indexed by channel - 1: VREF goes to register 8, VPREC to 9, VCM to 10 and VBG to 11. One byte
  // is enough because the limits cap gains at 255.
  const UCHAR lGainRegisters[] = {8, 9, 10, 11};
  for (USHORT lIndex = sVREFGainIndex; lIndex <= sVBGGainIndex; ++lIndex) {
    USHORT lGain = 0;
    GetGain(lIndex, lGain);
    lResult = SendBytes({lGainRegisters[lIndex - 1], static_cast<UCHAR>(lGain & 0xFF)});
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return lResult;
}

// The grabber gets offsets 0, as the camera cuts the window itself; the camera's offsets come
// back whatever the frame's update gave.
ULONG TbNeuricamCLinkCam::InternalUpdate(bool aFlag) const {
  // This must come before the offsets are zeroed, because LocalUpdate computes the camera's window
  // from them. If it fails, the frame's update is not run and the offsets are untouched.
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  // The method is const but has to change the offsets for a moment, hence the cast. The two values
  // are saved first so they can be put back below.
  auto* lSelf = const_cast<TbNeuricamCLinkCam*>(this);
  USHORT lOffsetX = 0, lOffsetY = 0;
  GetOffsetX(lOffsetX);
  GetOffsetY(lOffsetY);
  lSelf->SetOffsetX(0);
  lSelf->SetOffsetY(0);
  const ULONG lBase = TbCameraLink::InternalUpdate(aFlag);
  // Restored before returning, with the base result held in lBase. Otherwise the next update would
  // send a window starting at 0, 0, and a save would lose the user's offsets.
  lSelf->SetOffsetX(lOffsetX);
  lSelf->SetOffsetY(lOffsetY);
  return lBase;
}
