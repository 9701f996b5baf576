// The Indigo cameras: registration, limits, the camera kind from the grabber's inputs, the
// Omega and Phoenix checks.
#include "TbIndigoCamera.h"

#include "TbCameraRegistry.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbGrabberExtension.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"

namespace {

constexpr const char* VENDOR = "Indigo Systems inc.";
constexpr UCHAR MODULE_SINGLE = 12;
constexpr UCHAR MODULE_DUAL = 13;
constexpr ULONG INPUT_PRESENT = 7;
constexpr ULONG INPUT_11 = 11;
constexpr ULONG INPUT_12 = 12;
constexpr ULONG INPUT_13 = 13;

// The camera IDs a model registers under: module 12, and module 13 as well if aDual is set.
TbCameraRegistry::CameraIDList Modules(bool aDual) {
  TbCameraRegistry::CameraIDList lIDs;
  lIDs.push_back(TbCameraRegistry::GetCameraID(MODULE_SINGLE, 0));
  if (aDual) lIDs.push_back(TbCameraRegistry::GetCameraID(MODULE_DUAL, 0));
  return lIDs;
}

// Nothing refers to these creators by name; constructing them as the module loads is what
// registers the models. VENDOR is constexpr, so it is ready before these initialisers run.
const TbModelCreator<TbCameraLVDS> sGenericCreator(Modules(true), TbString("Indigo Systems Camera"), VENDOR,
                                                   [](TbGrabber* aGrabber) {
                                                     return new (__FILE__, __LINE__)
                                                         TbIndigoCamera(aGrabber, TbIndigoCamera::GenericLimits());
                                                   });
const TbModelCreator<TbCameraLVDS> sOmegaCreator(Modules(true), TbString("Indigo Systems Omega"), VENDOR,
                                                 [](TbGrabber* aGrabber) {
                                                   return new (__FILE__, __LINE__) TbIndigoOmega(aGrabber);
                                                 });
// The Phoenix is a parallel camera, which only module 12 carries.
const TbModelCreator<TbCameraLVDS> sPhoenixCreator(Modules(false), TbString("Indigo Systems Phoenix"), VENDOR,
                                                   [](TbGrabber* aGrabber) {
                                                     return new (__FILE__, __LINE__) TbIndigoPhoenix(aGrabber);
                                                   });

// The limits common to the three models; the arguments are what differs. aPhoenixLabels changes
// only the texts of the pixel types, while their numbers and order stay the same.
TbCameraLimits Limits(ULONG aMaxSizeX, ULONG aMaxSizeY, ULONG aMaxOffsetX, ULONG aMaxOffsetY, bool aPhoenixLabels) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 4;
  lLimits.mMinSizeY = 4;
  lLimits.mMaxSizeX = aMaxSizeX;
  lLimits.mMaxSizeY = aMaxSizeY;
  lLimits.mMinOffsetX = 0;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetX = aMaxOffsetX;
  lLimits.mMaxOffsetY = aMaxOffsetY;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mGainQuantity = 0;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mMinExposureTime = 0;
  lLimits.mMaxExposureTime = 4294967295u;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  // Empties the list first, so that it holds just the types added below.
  lLimits.ClearPixelTypes();
  struct Type {
    LONGLONG mId;
    const char* mLabel;
    const char* mPhoenixLabel;
  };
  const Type lTypes[] = {{0x10001, "Grayscale 8", "Grayscale 8, 1 taps"},
                         {0x10002, "Grayscale 10", "Grayscale 10, 1 taps"},
                         {0x110002, "Grayscale 10 Normalized", "Grayscale 10, Normalized, 1 taps"},
                         {0x410002, "Grayscale 10 Packed", "Grayscale 10, Packed , 1 taps"},
                         {0x10003, "Grayscale 12", "Grayscale 12, 1 taps"},
                         {0x110003, "Grayscale 12 Normalized", "Grayscale 12, Normalized, 1 taps"},
                         {0x410003, "Grayscale 12 Packed", "Grayscale 12, Packed , 1 taps"},
                         {0x10004, "Grayscale 14", "Grayscale 14, 1 taps"},
                         {0x110004, "Grayscale 14 Normalized", "Grayscale 14, Normalized, 1 taps"},
                         {0x10005, "Grayscale 16", "Grayscale 16, 1 taps"}};
  for (const Type& lType : lTypes) {
    lLimits.AddPixelTypeInfo(TbString(aPhoenixLabels ? lType.mPhoenixLabel : lType.mLabel), lType.mId, 1);
  }
  return lLimits;
}

}  // namespace

// The largest X offset is the full width less the minimum width: 16384 - 4 = 16380.
TbCameraLimits TbIndigoCamera::GenericLimits() { return Limits(16384, 16384, 16380, 16383, false); }

TbIndigoCamera::TbIndigoCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits) : TbCameraLVDS(aGrabber, aLimits) {
  // A failure of the base class has to stay readable, so the constructor leaves before
  // ClearErrorInfo could wipe it. Past this point the error is cleared whatever SetImageType
  // recorded.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetImageType(1);
  ClearErrorInfo();
}

TbIndigoCamera::~TbIndigoCamera() = default;

// The module from the device's identification; the inputs from the device's block 0, fetched
// at every call.
TbIndigoCamera::CameraType TbIndigoCamera::GetCameraType(const TbChannel& aChannel) const {
  const ULONG lChannel = aChannel.GetID();
  UCHAR lDeviceId = 0, lModule = 0, lSubId = 0;
  GetGrabber().GetDevice().GetId(&lDeviceId, &lModule, &lSubId, nullptr);
  // Channels are numbered 0 and 1, and module 12 has only channel 0. Both are settled before the
  // extension is fetched.
  if (lChannel > 1) return CAMERA_TYPE_UNKNOWN;
  if (lModule == MODULE_SINGLE && lChannel != 0) return CAMERA_TYPE_UNKNOWN;
  if (!GetGrabber().HasExtension(0)) return CAMERA_TYPE_UNKNOWN;
  TbGrabberExtension lInputs(0);
  if (GetGrabber().GetExtension(lInputs) != TB_RESULT_OK) return CAMERA_TYPE_UNKNOWN;
  // A failed read counts as an input that is not set, so callers get a plain yes or no.
  const auto Input = [&lInputs](ULONG aInput) {
    LONGLONG lValue = 0;
    return lInputs.GetParameter(aInput, lValue) == TB_RESULT_OK && lValue != 0;
  };
  // For inputs the extension may not list: it is asked whether it has the input before the value
  // is read.
  const auto Set = [&lInputs, &Input](ULONG aInput) { return lInputs.HasParameter(aInput) && Input(aInput); };
  if (!Input(INPUT_PRESENT)) return CAMERA_TYPE_UNKNOWN;
  // On module 12 input 11 decides first: with 11 and 12 both set the camera is parallel, and 12 is
  // not looked at. This is the only branch that can give a parallel camera.
  if (lModule == MODULE_SINGLE) {
    if (Set(INPUT_11)) return CAMERA_TYPE_PARALLEL;
    return Set(INPUT_12) ? CAMERA_TYPE_SERIAL_DUAL : CAMERA_TYPE_SERIAL_SINGLE;
  }
  if (lModule == MODULE_DUAL && lChannel == 0) return Set(INPUT_12) ? CAMERA_TYPE_SERIAL_DUAL : CAMERA_TYPE_SERIAL_SINGLE;
  if (lModule == MODULE_DUAL) {
    // For channel 1 of module 13, input 11 tells whether a camera is there at all, and 13 takes
    // the part that 12 has for channel 0. With 7, 11 and 13 set but not 12, channel 0 is single
    // and channel 1 dual.
    if (!Set(INPUT_11)) return CAMERA_TYPE_UNKNOWN;
    return Set(INPUT_13) ? CAMERA_TYPE_SERIAL_DUAL : CAMERA_TYPE_SERIAL_SINGLE;
  }
  return CAMERA_TYPE_UNKNOWN;
}

TbIndigoCamera::CameraType TbIndigoCamera::GetCameraType() const { return GetCameraType(TbChannel(0, TbString())); }

void TbIndigoCamera::RequireCameraType(CameraType aRequired) {
  // The outcome is left in the error information, where whoever created the camera can read it. A
  // match clears it, which also drops anything the setters before it recorded.
  if (GetCameraType() == aRequired) {
    ClearErrorInfo();
  } else {
    SetErrorInfo("Invalid camera detected.", TB_RESULT_NOT_SUPPORTED, __FILE__, __LINE__, 0);
  }
}

TbIndigoOmega::TbIndigoOmega(TbGrabber* aGrabber) : TbIndigoCamera(aGrabber, Limits(164, 129, 160, 128, false)) {
  // The settings and the check are skipped after a base failure, since RequireCameraType would
  // replace or clear that error.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetFrameValidEdgeSensitive(true);
  SetSizeX(164);
  // 128 lines are set although the limits allow 129.
  SetSizeY(128);
  // Has to stay last: it settles the final error state, and a setter called after it could disturb
  // that.
  RequireCameraType(CAMERA_TYPE_SERIAL_SINGLE);
}

TbIndigoOmega::~TbIndigoOmega() = default;

TbIndigoPhoenix::TbIndigoPhoenix(TbGrabber* aGrabber) : TbIndigoCamera(aGrabber, Limits(640, 512, 639, 511, true)) {
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetFrameValidPolarity(true);
  // Starts at half the largest size in each direction, 320 of 640 by 256 of 512.
  SetSizeX(320);
  SetSizeY(256);
  // GetCameraType gives a parallel camera for module 12 only, so on another module this check
  // records the error.
  RequireCameraType(CAMERA_TYPE_PARALLEL);
}

TbIndigoPhoenix::~TbIndigoPhoenix() = default;
