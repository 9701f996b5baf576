// The TMC-6700CL's setters, getters and by-name accessors: setters check and store, nothing
// is sent until the next update.
#include "TbCameraSetting.h"
#include "TbPulnixKeys.h"
#include "TbPulnixTMC6700.h"
#include "TbResultCodes.h"

namespace {

// Checks and stores the colour camera's settings, reads them back, and offers the same access by
// parameter name. The by-name setters go through the typed setters, so a value meets the same
// range check whichever way it arrives. A refused value leaves the setting unchanged and returns
// TB_RESULT_INVALID_ARGUMENT with a text recorded on the camera. Accepted values wait in the
// members until LocalUpdate packs them into registers. Names that are not this model's go on to
// TbCameraLink.
constexpr float MATRIX_MIN = -4.0f;
// The limits are those of a signed byte in steps of 1/32: -128 / 32 = -4.0 and 127 / 32 = 3.96875.
// Anything beyond them would wrap in MatrixByte.
constexpr float MATRIX_MAX = 3.96875f;

}  // namespace

// A macro, so that __FILE__ and __LINE__ name the place that refused. It calls the object's own
// SetErrorInfo and therefore works only inside member functions; StoreAtMost has to go through
// aCamera.
#define TB_PULNIX_REFUSE(aText) SetErrorInfo((aText), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0)

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

namespace {

// A setting whose range starts at 0: refused above aMax with aText, else stored.
template <typename T>
ULONG StoreAtMost(const TbErrorInterface& aCamera, T& aSetting, std::type_identity_t<T> aValue,
                  std::type_identity_t<T> aMax, const char* aText) {
  // T is deduced from aSetting alone, because type_identity_t keeps the other arguments out of
  // deduction; a plain 9 can thus be the maximum of a UCHAR setting. There is no test for values
  // below 0, so T should be an unsigned type.
  if (aValue > aMax) return aCamera.SetErrorInfo(aText, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  return StoreSetting(aSetting, aValue);
}

}  // namespace

// Banks count from 1, so 0 is refused as well. The camera stays on its present bank until the next
// update selects the new one.
ULONG TbPulnixTMC6700::SetRAMBank(UCHAR aValue) {
  if (aValue < 1 || aValue > 4) return TB_PULNIX_REFUSE("Invalid RAM Bank index, value should be from 1 to 4.");
  return StoreSetting(mRAMBank, aValue);
}
ULONG TbPulnixTMC6700::GetRAMBank(UCHAR& aValue) const { return ReadSetting(mRAMBank, aValue); }
ULONG TbPulnixTMC6700::SetShutterMode(bool aValue) { return StoreSetting(mShutterMode, aValue); }
ULONG TbPulnixTMC6700::GetShutterMode(bool& aValue) const { return ReadSetting(mShutterMode, aValue); }
// The dial fills four bits of the shutter register, but only positions 0 to 9 are accepted. In
// synchronization mode 2 the update sends 9 in its place and this value is kept.
ULONG TbPulnixTMC6700::SetShutterDial(UCHAR aValue) {
  return StoreAtMost(*this, mShutterDial, aValue, 9, "Invalid shutter dial value, must be between 0 and 9.");
}
ULONG TbPulnixTMC6700::GetShutterDial(UCHAR& aValue) const { return ReadSetting(mShutterDial, aValue); }

namespace {

constexpr const char* MANUAL_INDEX_TEXT = "Invalid manual shutter preset index, must be between 1 and 9.";
constexpr const char* MANUAL_VALUE_TEXT = "Invalid manual shutter preset value, must be between 0 and 1048.";
constexpr const char* ASYNC_INDEX_TEXT = "Invalid async shutter preset index, must be between 1 and 8.";
constexpr const char* ASYNC_VALUE_TEXT = "Invalid async shutter preset value, must be between 0 and 1048.";

}  // namespace

// The index is checked before the value.
ULONG TbPulnixTMC6700::SetPreset(USHORT* aPresets, ULONG aCount, UCHAR aIndex, USHORT aValue, const char* aIndexText,
                                 const char* aValueText) {
  // Must come first: aIndex - 1 is used as an array index below, and an index of 0 or one above
  // aCount would reach outside the presets.
  if (aIndex < 1 || aIndex > aCount) return TB_PULNIX_REFUSE(aIndexText);
  return StoreAtMost(*this, aPresets[aIndex - 1], aValue, PRESET_MAX, aValueText);
}
ULONG TbPulnixTMC6700::GetPreset(const USHORT* aPresets, ULONG aCount, UCHAR aIndex, USHORT& aValue,
                                 const char* aIndexText) const {
  // On refusal aValue is left untouched, so callers must look at the result before using it.
  if (aIndex < 1 || aIndex > aCount) return TB_PULNIX_REFUSE(aIndexText);
  return ReadSetting(aPresets[aIndex - 1], aValue);
}
// Preset 1 is stored in element 0 and preset 9 in element 8. The count passed must be that of the
// array, since SetPreset receives a bare pointer.
ULONG TbPulnixTMC6700::SetManualShutterPreset(UCHAR aIndex, USHORT aValue) {
  return SetPreset(mManualShutterPreset, MANUAL_PRESETS, aIndex, aValue, MANUAL_INDEX_TEXT, MANUAL_VALUE_TEXT);
}
ULONG TbPulnixTMC6700::GetManualShutterPreset(UCHAR aIndex, USHORT& aValue) const {
  return GetPreset(mManualShutterPreset, MANUAL_PRESETS, aIndex, aValue, MANUAL_INDEX_TEXT);
}
ULONG TbPulnixTMC6700::SetAsyncShutterPreset(UCHAR aIndex, USHORT aValue) {
  return SetPreset(mAsyncShutterPreset, ASYNC_PRESETS, aIndex, aValue, ASYNC_INDEX_TEXT, ASYNC_VALUE_TEXT);
}
ULONG TbPulnixTMC6700::GetAsyncShutterPreset(UCHAR aIndex, USHORT& aValue) const {
  return GetPreset(mAsyncShutterPreset, ASYNC_PRESETS, aIndex, aValue, ASYNC_INDEX_TEXT);
}
// Separate from the nine presets, with registers of its own, but held to the same PRESET_MAX.
ULONG TbPulnixTMC6700::SetManualDirectShutter(USHORT aValue) {
  return StoreAtMost(*this, mManualDirectShutter, aValue, PRESET_MAX,
                     "Invalid manual direct value, must be between 0 and 1048.");
}
ULONG TbPulnixTMC6700::GetManualDirectShutter(USHORT& aValue) const {
  return ReadSetting(mManualDirectShutter, aValue);
}
ULONG TbPulnixTMC6700::SetAsyncDirectShutter(USHORT aValue) {
  return StoreAtMost(*this, mAsyncDirectShutter, aValue, PRESET_MAX,
                     "Invalid async direct value, must be between 0 and 1048.");
}
ULONG TbPulnixTMC6700::GetAsyncDirectShutter(USHORT& aValue) const { return ReadSetting(mAsyncDirectShutter, aValue); }
ULONG TbPulnixTMC6700::SetGammaCorrection(bool aValue) { return StoreSetting(mGammaCorrection, aValue); }
ULONG TbPulnixTMC6700::GetGammaCorrection(bool& aValue) const { return ReadSetting(mGammaCorrection, aValue); }
// The limit of 3 is what two bits can hold. LocalUpdate masks with 0x03, so a larger value would
// be sent as a different mode: 5 would become 1.
ULONG TbPulnixTMC6700::SetEdgeEnhMode(UCHAR aValue) {
  return StoreAtMost(*this, mEdgeEnhMode, aValue, 3, "Invalid edge enhancement mode, must be from 0 to 3.");
}
ULONG TbPulnixTMC6700::GetEdgeEnhMode(UCHAR& aValue) const { return ReadSetting(mEdgeEnhMode, aValue); }
ULONG TbPulnixTMC6700::SetEdgeEnhLevel(UCHAR aValue) {
  return StoreAtMost(*this, mEdgeEnhLevel, aValue, 3, "Invalid edge enhancement level, must be from 0 to 3.");
}
ULONG TbPulnixTMC6700::GetEdgeEnhLevel(UCHAR& aValue) const { return ReadSetting(mEdgeEnhLevel, aValue); }
ULONG TbPulnixTMC6700::SetExternalWhiteBalance(bool aValue) { return StoreSetting(mExternalWhiteBalance, aValue); }
ULONG TbPulnixTMC6700::GetExternalWhiteBalance(bool& aValue) const {
  return ReadSetting(mExternalWhiteBalance, aValue);
}
// Needs no range check, as every UCHAR value fits the register; the update only mirrors its bits.
ULONG TbPulnixTMC6700::SetADCReferenceTop(UCHAR aValue) { return StoreSetting(mADCReferenceTop, aValue); }
ULONG TbPulnixTMC6700::GetADCReferenceTop(UCHAR& aValue) const { return ReadSetting(mADCReferenceTop, aValue); }

ULONG TbPulnixTMC6700::SetColorMatrix(const float (&aMatrix)[MATRIX_SIZE]) {
  // All nine coefficients are checked before the first is stored, so a refused matrix leaves the
  // old one complete.
  for (const float lCoefficient : aMatrix) {
    // A NaN is refused with the values out of range.
    if (!(lCoefficient >= MATRIX_MIN && lCoefficient <= MATRIX_MAX)) {
      return TB_PULNIX_REFUSE("Invalid color matrix parameter, must be between -4.0 and +3.96875");
    }
  }
  for (ULONG lAt = 0; lAt < MATRIX_SIZE; ++lAt) mColorMatrix[lAt] = aMatrix[lAt];
  return TB_RESULT_OK;
}

// Arguments run row by row, in the order of mColorMatrix and of the registers from REG_MATRIX_RR
// downwards. Changing the order here would swap coefficients in the camera.
ULONG TbPulnixTMC6700::SetColorMatrix(float aRR, float aRG, float aRB, float aGR, float aGG, float aGB, float aBR,
                                      float aBG, float aBB) {
  const float lMatrix[MATRIX_SIZE] = {aRR, aRG, aRB, aGR, aGG, aGB, aBR, aBG, aBB};
  return SetColorMatrix(lMatrix);
}

ULONG TbPulnixTMC6700::GetColorMatrix(float& aRR, float& aRG, float& aRB, float& aGR, float& aGG, float& aGB,
                                      float& aBR, float& aBG, float& aBB) const {
  // The outputs are gathered as pointers in the same row order as the setter's arguments, so one
  // loop can fill them from mColorMatrix.
  float* const lOut[MATRIX_SIZE] = {&aRR, &aRG, &aRB, &aGR, &aGG, &aGB, &aBR, &aBG, &aBB};
  for (ULONG lAt = 0; lAt < MATRIX_SIZE; ++lAt) *lOut[lAt] = mColorMatrix[lAt];
  return TB_RESULT_OK;
}

// The overload is picked by the value's type before the name is looked at, so a key of another
// type, such as sKeyGammaCorrection, is not found here and goes to the base class.
ULONG TbPulnixTMC6700::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyRAMBank) return SetRAMBank(aValue);
  if (aName == sKeyShutterDial) return SetShutterDial(aValue);
  if (aName == sKeyEdgeEnhancementMode) return SetEdgeEnhMode(aValue);
  if (aName == sKeyEdgeEnhancementLevel) return SetEdgeEnhLevel(aValue);
  if (aName == sKeyADCRefTop) return SetADCReferenceTop(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbPulnixTMC6700::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyRAMBank) return GetRAMBank(aValue);
  if (aName == sKeyShutterDial) return GetShutterDial(aValue);
  if (aName == sKeyEdgeEnhancementMode) return GetEdgeEnhMode(aValue);
  if (aName == sKeyEdgeEnhancementLevel) return GetEdgeEnhLevel(aValue);
  if (aName == sKeyADCRefTop) return GetADCReferenceTop(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbPulnixTMC6700::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyDirectShutterMode) return SetShutterMode(aValue);
  if (aName == sKeyGammaCorrection) return SetGammaCorrection(aValue);
  if (aName == sKeyExternalWhiteBalance) return SetExternalWhiteBalance(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbPulnixTMC6700::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyDirectShutterMode) return GetShutterMode(aValue);
  if (aName == sKeyGammaCorrection) return GetGammaCorrection(aValue);
  if (aName == sKeyExternalWhiteBalance) return GetExternalWhiteBalance(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbPulnixTMC6700::SetParameter(const TbString& aName, USHORT aValue) {
  // lPreset is the preset number from 1, as the setter expects, while the key array starts at 0: a
  // match on sKeyManualPresets[0] sets preset 1.
  for (UCHAR lPreset = 1; lPreset <= MANUAL_PRESETS; ++lPreset) {
    if (aName == sKeyManualPresets[lPreset - 1]) return SetManualShutterPreset(lPreset, aValue);
  }
  for (UCHAR lPreset = 1; lPreset <= ASYNC_PRESETS; ++lPreset) {
    if (aName == sKeyAsyncPresets[lPreset - 1]) return SetAsyncShutterPreset(lPreset, aValue);
  }
  if (aName == sKeyManualDirectShutter) return SetManualDirectShutter(aValue);
  if (aName == sKeyAsyncDirectShutter) return SetAsyncDirectShutter(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

ULONG TbPulnixTMC6700::GetParameter(const TbString& aName, USHORT& aValue) const {
  // Walks the keys in the same order as the setter, so a name reads back the preset it wrote.
  for (UCHAR lPreset = 1; lPreset <= MANUAL_PRESETS; ++lPreset) {
    if (aName == sKeyManualPresets[lPreset - 1]) return GetManualShutterPreset(lPreset, aValue);
  }
  for (UCHAR lPreset = 1; lPreset <= ASYNC_PRESETS; ++lPreset) {
    if (aName == sKeyAsyncPresets[lPreset - 1]) return GetAsyncShutterPreset(lPreset, aValue);
  }
  if (aName == sKeyManualDirectShutter) return GetManualDirectShutter(aValue);
  if (aName == sKeyAsyncDirectShutter) return GetAsyncDirectShutter(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbPulnixTMC6700::SetParameter(const TbString& aName, float aValue) {
  for (ULONG lAt = 0; lAt < MATRIX_SIZE; ++lAt) {
    if (aName == sKeyColorMatrix[lAt]) {
      float lMatrix[MATRIX_SIZE];
      // One coefficient is changed in a copy of the whole matrix, which then goes through
      // SetColorMatrix. That gives the single value the range and NaN check, and a refusal leaves
      // mColorMatrix as it was.
      for (ULONG lCopy = 0; lCopy < MATRIX_SIZE; ++lCopy) lMatrix[lCopy] = mColorMatrix[lCopy];
      lMatrix[lAt] = aValue;
      return SetColorMatrix(lMatrix);
    }
  }
  return TbCameraLink::SetParameter(aName, aValue, false);
}

ULONG TbPulnixTMC6700::GetParameter(const TbString& aName, float& aValue) const {
  for (ULONG lAt = 0; lAt < MATRIX_SIZE; ++lAt) {
    // The position of the key is the position of the coefficient, so sKeyColorMatrix has to list
    // its names in the row order of mColorMatrix.
    if (aName == sKeyColorMatrix[lAt]) {
      aValue = mColorMatrix[lAt];
      return TB_RESULT_OK;
    }
  }
  return TbCameraLink::GetParameter(aName, aValue);
}
