/*
 * Translates text keys into parameters of grabber extensions and manages the mask of inputs used
 * for automatic switching. A key yields a block and a parameter number, and the block plus the
 * channel gives the extension type to ask the grabber for. The base constructor enters the keys
 * common to both chips, and each derived constructor adds its own. SaveExtensions saves the blocks
 * of the channel to the device. SAAParameterKeys separately lists key names with their value
 * types.
 */
#include "TbVideoSettingsSAA.h"

#include "TbGrabber.h"
#include "TbGrabberExtension.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"

namespace {

// Ties a key to the base number of its extension block and to the parameter's number inside that
// block. The channel is not included; it is added at each access.
struct KeyRow {
  const char* mKey;
  ULONG mBlock;
  ULONG mParameter;
};

// Block numbers lie 0x10 apart, leaving the low digit for the channel: block 0x20 on channel 2 is
// extension 0x22. A channel of 16 or more would run into the next block.
const KeyRow kCommon[] = {
    {"video_source", 0x10, 0},
    {"progressive mode", 0x10, 1},
    {"progressive_output_level", 0x10, 2},
    {"progressive_ire_black_level", 0x10, 3},
    {"automatic_field_detection", 0x10, 4},
    {"field_selection", 0x10, 5},
    {"horizontal_time_constant", 0x10, 6},
    {"vertical_noise_reduction", 0x10, 7},
    {"fast_colour_time_constant", 0x10, 8},
    {"colour_detection_standard", 0x10, 9},
    {"automatic_chroma_detection", 0x10, 10},
    {"auto input switching mask", 0x10, 11},
    {"brightness", 0x20, 0},
    {"contrast", 0x20, 1},
    {"saturation", 0x20, 2},
    {"hue", 0x20, 3},
    {"automatic_gain_control", 0x30, 0},
    {"static_gain_control", 0x30, 1},
    {"static_gain_control1", 0x30, 2},
    {"static_gain_control2", 0x30, 3},
    {"automatic_chroma_gain_control", 0x30, 4},
    {"chroma_gain", 0x30, 5},
};
// The three hsync keys are known to the map but carry NO_PARAMETER, so their lookup succeeds and
// the extension is handed that marker as the parameter number.
const KeyRow k7115[] = {
    {"luma_filter", 0x40, 0},
    {"chroma_trap_comb_filter_bypass", 0x40, 1},
    {"luma_comb_filter", 0x40, 2},
    {"chroma_comb_filter", 0x40, 3},
    {"large_chroma_luma_bandwidth", 0x40, 4},
    {"chroma_luma_bandwidth_adjust", 0x40, 5},
    {"secam_color_killer_level", 0x40, 6},
    {"pal_ntsc_color_killer_level", 0x40, 7},
    {"Vsync", 0x60, 0},
    {"vsync_start", 0x60, 1},
    {"vsync_stop", 0x60, 2},
    {"hsync", 0x60, TbVideoSettingsSAA::NO_PARAMETER},
    {"hsync_start", 0x60, TbVideoSettingsSAA::NO_PARAMETER},
    {"hsync_stop", 0x60, TbVideoSettingsSAA::NO_PARAMETER},
};
const KeyRow k7113[] = {
    {"aperture_factor", 0x50, 0},    {"aperture_bandpass", 0x50, 1},     {"prefilter_active", 0x50, 2},
    {"chroma_trap_bypass", 0x50, 3}, {"chrominance_bandwidth", 0x50, 4}, {"automatic_color_killer", 0x50, 5},
};

// The blocks SaveExtensions goes through. A block introduced by a new key table must be added here
// as well, or its values are passed over when saving.
const ULONG kBlocks[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};

}  // namespace

// Builds the list of key names and value types for one chip, shared keys first. There are 25
// shared entries; the SAA7115 adds 9 for a total of 34, the other chip 6 for 31. The names point
// to string literals, so they stay valid for as long as the program runs. They must be spelled as
// in the key tables to be found by SetParameter and GetParameter.
std::vector<std::pair<const char*, ULONG>> SAAParameterKeys(bool aSAA7115) {
  std::vector<std::pair<const char*, ULONG>> lKeys = {
      {"video_source", TB_PARAMETER_UCHAR},
      {"automatic_gain_control", TB_PARAMETER_BOOL},
      {"static_gain_control", TB_PARAMETER_BOOL},
      {"static_gain_control1", TB_PARAMETER_SHORT},
      {"static_gain_control2", TB_PARAMETER_SHORT},
      {"vertical_noise_reduction", TB_PARAMETER_UCHAR},
      {"automatic_field_detection", TB_PARAMETER_BOOL},
      {"field_selection", TB_PARAMETER_UCHAR},
      {"horizontal_time_constant", TB_PARAMETER_UCHAR},
      {"brightness", TB_PARAMETER_UCHAR},
      {"contrast", TB_PARAMETER_UCHAR},
      {"saturation", TB_PARAMETER_UCHAR},
      {"hue", TB_PARAMETER_UCHAR},
      {"fast_colour_time_constant", TB_PARAMETER_BOOL},
      {"colour_detection_standard", TB_PARAMETER_UCHAR},
      {"automatic_chroma_gain_control", TB_PARAMETER_BOOL},
      {"chroma_gain", TB_PARAMETER_SHORT},
      {"hsync", TB_PARAMETER_BOOL},
      {"hsync_start", TB_PARAMETER_UINT},
      {"hsync_stop", TB_PARAMETER_UINT},
      {"Vsync", TB_PARAMETER_BOOL},
      {"vsync_start", TB_PARAMETER_UINT},
      {"vsync_stop", TB_PARAMETER_UINT},
      {"progressive_output_level", TB_PARAMETER_BOOL},
      {"progressive_ire_black_level", TB_PARAMETER_BOOL},
  };
  if (aSAA7115) {
    for (auto lKey : std::initializer_list<std::pair<const char*, ULONG>>{
             {"luma_filter", TB_PARAMETER_UCHAR},
             {"chroma_trap_comb_filter_bypass", TB_PARAMETER_BOOL},
             {"luma_comb_filter", TB_PARAMETER_BOOL},
             {"chroma_comb_filter", TB_PARAMETER_BOOL},
             {"automatic_chroma_detection", TB_PARAMETER_UCHAR},
             {"large_chroma_luma_bandwidth", TB_PARAMETER_BOOL},
             {"chroma_luma_bandwidth_adjust", TB_PARAMETER_UCHAR},
             {"secam_color_killer_level", TB_PARAMETER_UCHAR},
             {"pal_ntsc_color_killer_level", TB_PARAMETER_UCHAR}}) {
      lKeys.push_back(lKey);
    }
  } else {
    for (auto lKey : std::initializer_list<std::pair<const char*, ULONG>>{{"aperture_factor", TB_PARAMETER_UCHAR},
                                                                          {"aperture_bandpass", TB_PARAMETER_UCHAR},
                                                                          {"prefilter_active", TB_PARAMETER_BOOL},
                                                                          {"chroma_trap_bypass", TB_PARAMETER_BOOL},
                                                                          {"chrominance_bandwidth", TB_PARAMETER_UCHAR},
                                                                          {"automatic_color_killer", TB_PARAMETER_BOOL}}) {
      lKeys.push_back(lKey);
    }
  }
  return lKeys;
}

TbVideoSettingsSAA::TbVideoSettingsSAA(USHORT aChannel, UCHAR aAddress, TbGrabber& aGrabber,
                                       const TbCamVideoDecoderInputList& aInputs)
    : mChannel(aChannel), mGrabber(aGrabber), mAddress(aAddress), mInputs(aInputs) {
  // Runs before the body of a derived constructor, so the chip tables are added on top of these
  // rows.
  for (const KeyRow& lRow : kCommon) AddKey(lRow.mKey, lRow.mBlock, lRow.mParameter);
}

TbVideoSettingsSAA::~TbVideoSettingsSAA() = default;

// Assigns through the map's index operator, so a key entered twice keeps the later block and
// parameter. A chip table could therefore override a common row.
void TbVideoSettingsSAA::AddKey(const char* aKey, ULONG aBlock, ULONG aParameter) {
  mKeys[TbString(aKey)] = ParameterInfo{aBlock, aParameter};
}

TbVideoSettingsSAA7113::TbVideoSettingsSAA7113(USHORT aChannel, UCHAR aAddress, TbGrabber& aGrabber,
                                               const TbCamVideoDecoderInputList& aInputs)
    : TbVideoSettingsSAA(aChannel, aAddress, aGrabber, aInputs) {
  for (const KeyRow& lRow : k7113) AddKey(lRow.mKey, lRow.mBlock, lRow.mParameter);
}

TbVideoSettingsSAA7115::TbVideoSettingsSAA7115(USHORT aChannel, UCHAR aAddress, TbGrabber& aGrabber,
                                               const TbCamVideoDecoderInputList& aInputs)
    : TbVideoSettingsSAA(aChannel, aAddress, aGrabber, aInputs) {
  for (const KeyRow& lRow : k7115) AddKey(lRow.mKey, lRow.mBlock, lRow.mParameter);
}

// Looks up the key, then the extension, and passes the value on. For "contrast" on channel 1 this
// is parameter 1 of extension 0x21. An unknown key and an absent extension both return
// TB_RESULT_NOT_FOUND, but only the unknown key records an error text.
ULONG TbVideoSettingsSAA::SetParameter(const TbString& aKey, LONGLONG aValue) {
  const auto lFound = mKeys.find(aKey);
  if (lFound == mKeys.end()) return SetErrorInfo("Parameter does not exist", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  const ULONG lType = lFound->second.mExtensionID + mChannel;
  if (!mGrabber.HasExtension(lType)) return TB_RESULT_NOT_FOUND;
  TbGrabberExtension& lExtension = mGrabber.GetExtension(lType);
  if (lExtension.SetParameter(lFound->second.mParameterID, aValue, false) != TB_RESULT_OK) {
    return SetErrorInfo(lExtension);
  }
  return TB_RESULT_OK;
}

// Follows the same lookup as SetParameter. If the key or the extension is not found, aValue is
// left untouched, so check the result before using it.
ULONG TbVideoSettingsSAA::GetParameter(const TbString& aKey, LONGLONG& aValue) const {
  const auto lFound = mKeys.find(aKey);
  if (lFound == mKeys.end()) return SetErrorInfo("Parameter does not exist", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  const ULONG lType = lFound->second.mExtensionID + mChannel;
  if (!mGrabber.HasExtension(lType)) return TB_RESULT_NOT_FOUND;
  const TbGrabberExtension& lExtension = mGrabber.GetExtension(lType);
  if (lExtension.GetParameter(lFound->second.mParameterID, aValue) != TB_RESULT_OK) return SetErrorInfo(lExtension);
  return TB_RESULT_OK;
}

// Fills all eight entries, so the caller must supply room for eight. Only an absent status
// extension fails the call, and then the array is not written.
ULONG TbVideoSettingsSAA::GetStatus(UCHAR aValues[8]) const {
  const ULONG lType = BLOCK_STATUS + mChannel;
  if (!mGrabber.HasExtension(lType)) return TB_RESULT_NOT_FOUND;
  const TbGrabberExtension& lStatus = mGrabber.GetExtension(lType);
  for (ULONG lId = 0; lId < 8; ++lId) {
    LONGLONG lValue = 0;
    const ULONG lIndex = lStatus.GetIndex(lId);
    // 0xFFFFFFFF is the index for an id the extension does not have. Such an entry, or one that
    // cannot be read, counts as 0 and the loop goes on; lValue is reset in case the failed read
    // changed it.
    if (lIndex == 0xFFFFFFFF || lStatus.GetParameterByIndex(lIndex, lValue) != TB_RESULT_OK) lValue = 0;
    // Entry 0 keeps its low byte, the others are reduced to 0 or 1. A value of 0x1A5 becomes 0xA5
    // in entry 0, while a 4 in entry 3 becomes 1.
    aValues[lId] = lId == 0 ? static_cast<UCHAR>(lValue & 0xFF) : static_cast<UCHAR>(lValue != 0);
  }
  return TB_RESULT_OK;
}

// Adds or removes one input by reading the mask, changing a single bit and writing it back, so the
// other inputs keep their state. The read and the write are separate calls, with nothing here to
// lock them together.
ULONG TbVideoSettingsSAA::ChangeMask(UCHAR aInput, bool aSet) {
  const ULONG lType = BLOCK_SOURCE + mChannel;
  if (!mGrabber.HasExtension(lType)) return TB_RESULT_NOT_FOUND;
  // The mask holds a bit per input of the list; any other number has no bit.
  if (!mInputs.FindInputByNumber(aInput) || aInput >= 32) {
    return SetErrorInfo("Invalid input, it is not one of the decoder's inputs", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                        __LINE__, 0);
  }
  TbGrabberExtension& lExtension = mGrabber.GetExtension(lType);
  ULONG lMask = 0;
  if (lExtension.GetParameter(PARAMETER_MASK, lMask) != TB_RESULT_OK) return SetErrorInfo(lExtension);
  const ULONG lBit = 1u << aInput;
  // With a mask of 0x05, adding input 3 gives 0x0D and removing input 0 gives 0x04. Adding an
  // input already present, or removing an absent one, changes nothing.
  lMask = aSet ? (lMask | lBit) : (lMask & ~lBit);
  if (lExtension.SetParameter(PARAMETER_MASK, lMask, false) != TB_RESULT_OK) return SetErrorInfo(lExtension);
  return TB_RESULT_OK;
}

ULONG TbVideoSettingsSAA::AddAutoSwitchInput(UCHAR aInput) { return ChangeMask(aInput, true); }

ULONG TbVideoSettingsSAA::RemoveAutoSwitchInput(UCHAR aInput) { return ChangeMask(aInput, false); }

// Writes an empty mask without reading the old one. The argument is ignored, so every input is
// removed whatever number is passed.
ULONG TbVideoSettingsSAA::ClearAutoSwitchInputs(UCHAR) {
  const ULONG lType = BLOCK_SOURCE + mChannel;
  if (!mGrabber.HasExtension(lType)) return TB_RESULT_NOT_FOUND;
  TbGrabberExtension& lExtension = mGrabber.GetExtension(lType);
  return lExtension.SetParameter(PARAMETER_MASK, LONG{0}, false);
}

// Applies the same input check as ChangeMask. aAnswer is set only on success; after an error it
// still holds what the caller put there.
ULONG TbVideoSettingsSAA::IsAutoSwitchInput(UCHAR aInput, bool& aAnswer) const {
  const ULONG lType = BLOCK_SOURCE + mChannel;
  if (!mGrabber.HasExtension(lType)) return TB_RESULT_NOT_FOUND;
  if (!mInputs.FindInputByNumber(aInput) || aInput >= 32) {
    return SetErrorInfo("Invalid input, it is not one of the decoder's inputs", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                        __LINE__, 0);
  }
  const TbGrabberExtension& lExtension = mGrabber.GetExtension(lType);
  ULONG lMask = 0;
  if (lExtension.GetParameter(PARAMETER_MASK, lMask) != TB_RESULT_OK) return SetErrorInfo(lExtension);
  aAnswer = (lMask & (1u << aInput)) != 0;
  return TB_RESULT_OK;
}

// Blocks the grabber does not have are skipped, since the two chips use different ones. The first
// failure ends the loop: blocks before it have been saved, those after it have not been tried.
ULONG TbVideoSettingsSAA::SaveExtensions() {
  for (ULONG lBlock : kBlocks) {
    const ULONG lType = lBlock + mChannel;
    if (!mGrabber.HasExtension(lType)) continue;
    TbGrabberExtension& lExtension = mGrabber.GetExtension(lType);
    if (lExtension.SaveToDevice() != TB_RESULT_OK) return SetErrorInfo(lExtension);
  }
  return TB_RESULT_OK;
}
