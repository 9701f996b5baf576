// The CV-S3200: registration on the video-decoder modules, limits, constructor, setters and
// the camera update.
#include "TbJAICVS3200.h"

#include "TbModelCreator.h"
#include "TbCameraRegistry.h"
#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbJAICVS3200Keys.h"
#include "TbJAICVS3200Protocol.h"
#include "TbJAIVendor.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

using namespace tbjai::s3200;
using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

namespace {

// Controls a camera behind a video decoder, whose settings travel through a separate command
// object, mProtocol. The constructor adds the parameters, creates that object and then reads the
// camera's present settings into the members. Each setter checks its value, stores it and sends it
// at once only if asked; LocalUpdate sends the whole set, and InternalUpdate does so ahead of the
// base class's update. Gain and mirroring are kept by the base class and fetched from there. If
// the base class fails to construct, mProtocol stays null, and sending then reports that nothing
// is connected.
TbCameraLimits CVS3200Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 16383;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16383;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 16383;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 1;
  // Two gains are declared, but ReadCamera and LocalUpdate exchange only the one at GAIN_CHANNEL
  // with the camera. ReadCamera also uses the maximum of 1023 to reject a gain out of range.
  lLimits.mGainQuantity = 2;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 1023;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 0;
  // Only synchronization mode 0 is offered; the loop switches off modes 1 to 4.
  lLimits.mSupportedSyncModes[0] = 1;
  for (int lMode = 1; lMode < 5; ++lMode) lLimits.mSupportedSyncModes[lMode] = 0;
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 3600000;
  lLimits.mMinFrameRate = 0.0001;
  lLimits.mMaxFrameRate = 1000000.0;
  lLimits.mTestPatternCount = 0;
  // The image flip is what the camera's mirror command is read into and written from.
  lLimits.mImageFlipSupported = 1;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.mLimitFlag3 = 0;
  // Must come before the loop below, so that the list holds the twelve types of the table and
  // nothing else.
  lLimits.ClearPixelTypes();
  // The codes are built regularly: an interlaced type adds 0x200000 to its plain one and a
  // normalised type adds 0x100000, so 0x10002 becomes 0x210002, 0x110002 or, with both, 0x310002.
  // The 8-bit types have no normalised form.
  const struct {
    const char* mLabel;
    LONGLONG mType;
  } lTypes[] = {{"Grayscale 8", 0x10001},
                {"Grayscale 8 Interlaced", 0x210001},
                {"Grayscale 10", 0x10002},
                {"Grayscale 10 Interlaced", 0x210002},
                {"Grayscale 10 Normalized", 0x110002},
                {"Grayscale 10 Normalized Interlaced", 0x310002},
                {"YUV 8", 0x40001},
                {"YUV 8 Interlaced", 0x240001},
                {"YUV 10", 0x40002},
                {"YUV 10 Interlaced", 0x240002},
                {"YUV 10 Normalized", 0x140002},
                {"YUV 10 Normalized Interlaced", 0x340002}};
  for (const auto& lType : lTypes) lLimits.AddPixelTypeInfo(TbString(lType.mLabel), lType.mType, 1);
  return lLimits;
}

// Has to stay above the creator, since its function constructs cameras with these limits and
// objects in a file are initialised from top to bottom.
const TbCameraLimits sCVS3200Limits = CVS3200Limits();

// Behind the video decoders: module 2 with sub-modules 0 to 3, modules 8 and 10 with any.
TbCameraRegistry::CameraIDList CVS3200Modules() {
  TbCameraRegistry::CameraIDList lIDs;
  // Both loops include their upper bound: 4 sub-modules of module 2 and 255 each of modules 8 and
  // 10 make 514 IDs.
  for (UCHAR lSub = 0; lSub <= 3; ++lSub) lIDs.push_back(TbCameraRegistry::GetCameraID(2, lSub));
  for (UCHAR lModule : {UCHAR{8}, UCHAR{10}}) {
    for (int lSub = 0; lSub <= 254; ++lSub) lIDs.push_back(TbCameraRegistry::GetCameraID(lModule, static_cast<UCHAR>(lSub)));
  }
  return lIDs;
}

// One set of limits serves this camera, so it is constructed directly, with no gate. The return
// type is spelled out because the function must yield the base class's pointer and not that of the
// new object's class.
const TbModelCreator<TbCameraLink> sJAICVS3200Creator(CVS3200Modules(), TbString("Jai CV-S3200/3300"), JAI_VENDOR_NAME,
                                                      [](TbGrabber* aGrabber) -> TbCameraInterface* {
                                                        return new (__FILE__, __LINE__) TbJAICVS3200(aGrabber);
                                                      });

// A camera whose base failed has no command object.
#define TB_S3200_SEND(aCall) (mProtocol != nullptr ? mProtocol->aCall : TB_RESULT_NOT_CONNECTED)
// A macro so that the file and line recorded are those of the refusing setter.
#define TB_S3200_FAIL(aText) SetErrorInfo((aText), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, GetLastError())

}  // namespace

// mProtocol starts as null so that the early return below leaves a valid object: the destructor
// deletes a null pointer, which does nothing, and the setters can test for it.
TbJAICVS3200::TbJAICVS3200(TbGrabber* aGrabber)
    : TbCameraInterface(aGrabber, sCVS3200Limits),
      mShutterSpeed(SHUTTER_SPEED_IRIS),
      mSensitivity(SENSITIVITY_MAX_8),
      mGainControl(AGC_OFF),
      mGammaCorrection(GAMMA_1_00),
      mIrisLevel(8),
      mLuminance(10),
      mWhiteBalanceMode(WB_AUTO),
      mWhiteBalance(0),
      mBLC(BLC_OFF),
      mProtocol(nullptr),
      mPage(nullptr) {
  // Returning here keeps the base class's error, which ClearErrorInfo at the end would remove.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  for (const TbString* lKey : {&sKeyShutterSpeed, &sKeySensitivity, &sKeyAGC, &sKeyGammaCorrection, &sKeyIrisLevel,
                               &sKeyLuminance, &sKeyWhiteBalanceMode, &sKeyWhiteBalance, &sKeyBLC}) {
    AddParameter(*lKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  }
  // ReadCamera uses mProtocol without testing it, so the object must exist first. A multicast
  // slave gets one too, but does not query the camera.
  mProtocol = new TbJAICVS3200Protocol(&GetGrabber().GetDevice());
  if (!GetGrabber().IsMulticastSlave()) ReadCamera();
  // Unanswered queries don't count as a failed construction; the initial values simply stand.
  ClearErrorInfo();
}

TbJAICVS3200::~TbJAICVS3200() { delete mProtocol; }

// Each answer is taken only when it lies in its setting's set: a value the camera may report
// but the setters refuse would be saved and then refused on loading.
void TbJAICVS3200::ReadCamera() {
  // Lives to the end of the method and so spans all the queries below.
  const tbcamlib::TbCameraSilence::Sequence lSequence(mProtocol->Silence());
  ULONG lValue = 0;
  // The value is unsigned, so the upper bound alone is enough. Answers go straight into the
  // members, past the setters, so a value out of range records no error and leaves the initial
  // one.
  if (mProtocol->ReadShutterSpeed(lValue) == TB_RESULT_OK && lValue <= MAX_SHUTTER_SPEED) {
    mShutterSpeed = static_cast<ShutterSpeed>(lValue);
  }
  if (mProtocol->ReadSensitivity(lValue) == TB_RESULT_OK && lValue <= MAX_SENSITIVITY) {
    mSensitivity = static_cast<Sensitivity>(lValue);
  }
  if (mProtocol->ReadAGC(lValue) == TB_RESULT_OK && lValue <= MAX_AGC) mGainControl = static_cast<GainControl>(lValue);
  USHORT lGain = 0;
  // The gain belongs to the base class, so it goes through SetGain, and its bound comes from the
  // limits and not from a constant of the protocol.
  if (mProtocol->ReadGain(lGain) == TB_RESULT_OK && lGain <= GetLimits().mMaxGain) SetGain(GAIN_CHANNEL, lGain);
  bool lMirror = false;
  if (mProtocol->ReadMirror(lMirror) == TB_RESULT_OK) SetImageFlip(lMirror);
  if (mProtocol->ReadGammaCorrection(lValue) == TB_RESULT_OK && lValue <= MAX_GAMMA) {
    mGammaCorrection = static_cast<GammaCorrection>(lValue);
  }
  UCHAR lByte = 0;
  if (mProtocol->ReadIrisLevel(lByte) == TB_RESULT_OK && lByte <= MAX_LEVEL) mIrisLevel = lByte;
  // Needs no range check, as SetLuminance accepts every byte too.
  if (mProtocol->ReadLuminance(lByte) == TB_RESULT_OK) mLuminance = lByte;
  if (mProtocol->ReadWhiteBalanceMode(lValue) == TB_RESULT_OK && lValue <= MAX_WHITE_BALANCE_MODE) {
    mWhiteBalanceMode = static_cast<WhiteBalanceMode>(lValue);
  }
  if (mProtocol->ReadWhiteBalance(lByte) == TB_RESULT_OK && lByte <= MAX_LEVEL) mWhiteBalance = lByte;
  if (mProtocol->ReadBLC(lValue) == TB_RESULT_OK && lValue <= MAX_BLC) mBLC = static_cast<BackLightCompensation>(lValue);
}

namespace {

// Takes int so that enumerations and bytes alike convert to it. The lower bound matters for an
// enumeration cast from a negative number.
bool InSet(int aValue, int aMaximum) { return aValue >= 0 && aValue <= aMaximum; }

}  // namespace

// The pattern of the setters below: a refused value changes nothing, while an accepted one is
// stored before it is sent. If the write fails or there is no command object, the caller gets that
// result but the new value stays for the next LocalUpdate.
ULONG TbJAICVS3200::SetShutterSpeed(ShutterSpeed aValue, bool aUpdate) {
  if (!InSet(aValue, MAX_SHUTTER_SPEED)) return TB_S3200_FAIL("Invalid shutter speed");
  mShutterSpeed = aValue;
  return aUpdate ? TB_S3200_SEND(WriteShutterSpeed(static_cast<ULONG>(aValue))) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetShutterSpeed(ShutterSpeed& aValue) const { return ReadSetting(mShutterSpeed, aValue); }
ULONG TbJAICVS3200::SetSensitivity(Sensitivity aValue, bool aUpdate) {
  if (!InSet(aValue, MAX_SENSITIVITY)) return TB_S3200_FAIL("Invalid sensitivity");
  mSensitivity = aValue;
  return aUpdate ? TB_S3200_SEND(WriteSensitivity(static_cast<ULONG>(aValue))) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetSensitivity(Sensitivity& aValue) const { return ReadSetting(mSensitivity, aValue); }
ULONG TbJAICVS3200::SetAGC(GainControl aValue, bool aUpdate) {
  if (!InSet(aValue, MAX_AGC)) return TB_S3200_FAIL("Invalid gain control mode");
  mGainControl = aValue;
  return aUpdate ? TB_S3200_SEND(WriteAGC(static_cast<ULONG>(aValue))) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetAGC(GainControl& aValue) const { return ReadSetting(mGainControl, aValue); }
ULONG TbJAICVS3200::SetGammaCorrection(GammaCorrection aValue, bool aUpdate) {
  if (!InSet(aValue, MAX_GAMMA)) return TB_S3200_FAIL("Invalid gamma correction");
  mGammaCorrection = aValue;
  return aUpdate ? TB_S3200_SEND(WriteGammaCorrection(static_cast<ULONG>(aValue))) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetGammaCorrection(GammaCorrection& aValue) const { return ReadSetting(mGammaCorrection, aValue); }
ULONG TbJAICVS3200::SetIrisLevel(UCHAR aValue, bool aUpdate) {
  if (!InSet(aValue, MAX_LEVEL)) return TB_S3200_FAIL("Invalid iris level");
  mIrisLevel = aValue;
  return aUpdate ? TB_S3200_SEND(WriteIrisLevel(aValue)) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetIrisLevel(UCHAR& aValue) const { return ReadSetting(mIrisLevel, aValue); }
// The one setter without a check: the whole range of a UCHAR is allowed.
ULONG TbJAICVS3200::SetLuminance(UCHAR aValue, bool aUpdate) {
  mLuminance = aValue;
  return aUpdate ? TB_S3200_SEND(WriteLuminance(aValue)) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetLuminance(UCHAR& aValue) const { return ReadSetting(mLuminance, aValue); }
ULONG TbJAICVS3200::SetWhiteBalanceMode(WhiteBalanceMode aValue, bool aUpdate) {
  if (!InSet(aValue, MAX_WHITE_BALANCE_MODE)) return TB_S3200_FAIL("Invalid white balance mode");
  mWhiteBalanceMode = aValue;
  return aUpdate ? TB_S3200_SEND(WriteWhiteBalanceMode(static_cast<ULONG>(aValue))) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetWhiteBalanceMode(WhiteBalanceMode& aValue) const {
  return ReadSetting(mWhiteBalanceMode, aValue);
}
// Shares MAX_LEVEL with the iris level, the same bound ReadCamera applies to both.
ULONG TbJAICVS3200::SetWhiteBalance(UCHAR aValue, bool aUpdate) {
  if (!InSet(aValue, MAX_LEVEL)) return TB_S3200_FAIL("Invalid white balance value");
  mWhiteBalance = aValue;
  return aUpdate ? TB_S3200_SEND(WriteWhiteBalance(aValue)) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetWhiteBalance(UCHAR& aValue) const { return ReadSetting(mWhiteBalance, aValue); }
ULONG TbJAICVS3200::SetBLC(BackLightCompensation aValue, bool aUpdate) {
  if (!InSet(aValue, MAX_BLC)) return TB_S3200_FAIL("Invalid backlight compensation");
  mBLC = aValue;
  return aUpdate ? TB_S3200_SEND(WriteBLC(static_cast<ULONG>(aValue))) : TB_RESULT_OK;
}
ULONG TbJAICVS3200::GetBLC(BackLightCompensation& aValue) const { return ReadSetting(mBLC, aValue); }

// The slave test comes first, so a slave reports success even if it has no command object.
// Otherwise the first failing command ends the update, and the settings sent before it remain in
// the camera.
ULONG TbJAICVS3200::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (mProtocol == nullptr) return TB_RESULT_NOT_CONNECTED;
  // Done once before the first command, so that an answer left over from an earlier exchange isn't
  // taken for the answer to this one.
  GetGrabber().GetDevice().ResetAnswerQueue(1);
  ULONG lResult = TB_RESULT_OK;
  if ((lResult = mProtocol->WriteShutterSpeed(static_cast<ULONG>(mShutterSpeed))) != TB_RESULT_OK) return lResult;
  if ((lResult = mProtocol->WriteSensitivity(static_cast<ULONG>(mSensitivity))) != TB_RESULT_OK) return lResult;
  if ((lResult = mProtocol->WriteAGC(static_cast<ULONG>(mGainControl))) != TB_RESULT_OK) return lResult;
  // Gain and mirroring have no member here, so they are fetched from the base class first, and a
  // failure there ends the update just as a failed write does.
  USHORT lGain = 0;
  if ((lResult = GetGain(GAIN_CHANNEL, lGain)) != TB_RESULT_OK) return lResult;
  if ((lResult = mProtocol->WriteGain(lGain)) != TB_RESULT_OK) return lResult;
  bool lMirror = false;
  if ((lResult = GetImageFlip(lMirror)) != TB_RESULT_OK) return lResult;
  if ((lResult = mProtocol->WriteMirror(lMirror)) != TB_RESULT_OK) return lResult;
  if ((lResult = mProtocol->WriteGammaCorrection(static_cast<ULONG>(mGammaCorrection))) != TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = mProtocol->WriteIrisLevel(mIrisLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = mProtocol->WriteLuminance(mLuminance)) != TB_RESULT_OK) return lResult;
  if ((lResult = mProtocol->WriteWhiteBalanceMode(static_cast<ULONG>(mWhiteBalanceMode))) != TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = mProtocol->WriteWhiteBalance(mWhiteBalance)) != TB_RESULT_OK) return lResult;
  return mProtocol->WriteBLC(static_cast<ULONG>(mBLC));
}

// The camera's own settings go first. The last Win32 error is taken as an argument, before the
// helper can make calls that change it.
ULONG TbJAICVS3200::InternalUpdate(bool aFlag) const {
  const ULONG lOwn = LocalUpdate(aFlag);
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbCameraInterface::InternalUpdate(aFlag); });
}
