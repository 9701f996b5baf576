// The QX41, QX47 and QX49: their name table and their six creators, each model plain and with
// even parity on the camera's serial line.
#include "TbVolmoQX41.h"

#include "TbModelCreator.h"
#include "TbPhotonFocusModels.h"
#include "TbResultCodes.h"
#include "TbVolmoVendor.h"

// The base class gets this array with no keys beside the names, so an entry is told apart by its
// position alone. Keep the order; an entry left out at the end would become a null pointer without
// a compile error.
const char* const gVolmoQX41Names[PF_NAME_COUNT] = {
    "VolmoQX41_LinePause", "VolmoQX41_HighGainActive", "VolmoQX41_LUTEnabled", "VolmoQX41_ClockSource",
    "VolmoQX41_ClockInvert", "VolmoQX41_Skim", "VolmoQX41_ConstantFrameRate", "VolmoQX41_LinLog",
    "VolmoQX41_LinLog2L", "VolmoQX41_LinLog2H", "VolmoQX41_LinLog2F", "VolmoQX41_LUT",
    "active", "non_volatile", "quantity", "lut", "entry", "index",
    "VolmoQX41_ActiveLUT", "VolmoQX41_non_volatile_lut", "Volmo_QX41", "LinLog"};

namespace {

// The lambda copies its arguments because it outlives this call. Of aModel it copies just the
// pointer, so the text must live as long as the creator; the string literals below do.
TbModelCreator<>::Make MakeQX(const char* aModel, UCHAR aTaps, double aMaxFrameRate, bool aEvenParity) {
  return [=](TbGrabber* aGrabber) -> TbCameraInterface* {
    return new (__FILE__, __LINE__) TbVolmoQX41(aGrabber, tbphotonfocus::MVD1024Limits(aTaps, aMaxFrameRate),
                                                TbString(aModel), aEvenParity);
  };
}

// The parity twins differ in their registered name and the last argument; the camera itself gets
// the same model name in both.
const TbModelCreator<> sQX41Creator("Volmo QX41", VOLMO_VENDOR_NAME, MakeQX("Volmo QX41", 1, 20000.0, false));
const TbModelCreator<> sQX41EvenCreator("Volmo QX41 - Even Parity", VOLMO_VENDOR_NAME,
                                        MakeQX("Volmo QX41", 1, 20000.0, true));
const TbModelCreator<> sQX47Creator("Volmo QX47", VOLMO_VENDOR_NAME, MakeQX("Volmo QX47", 2, 37000.0, false));
const TbModelCreator<> sQX47EvenCreator("Volmo QX47 - Even Parity", VOLMO_VENDOR_NAME,
                                        MakeQX("Volmo QX47", 2, 37000.0, true));
const TbModelCreator<> sQX49Creator("Volmo QX49", VOLMO_VENDOR_NAME, MakeQX("Volmo QX49", 2, 57000.0, false));
const TbModelCreator<> sQX49EvenCreator("Volmo QX49 - Even Parity", VOLMO_VENDOR_NAME,
                                        MakeQX("Volmo QX49", 2, 57000.0, true));

}  // namespace

TbVolmoQX41::TbVolmoQX41(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelName,
                         bool aEvenParity)
    : TbPhotonFocusCamera(aGrabber, aLimits, aModelName, gVolmoQX41Names, aEvenParity) {
  // An error recorded while the base was built is left in place, so that whoever created the
  // camera can still see it.
  if (GetErrorInfo(nullptr) == TB_RESULT_OK) ClearErrorInfo();
}

TbVolmoQX41::~TbVolmoQX41() = default;
