/*
 * Loads and stores the application's settings through the profile functions of CWinApp. One table
 * pairs each stored name with a pointer to the member that holds the value, and both Read and
 * Write walk it, so a setting is added to the storage in one place. The constructor takes the
 * connection defaults from TbConfig. Read passes each member's present value as the fallback, so
 * an entry absent from the profile leaves its member as it was.
 */
#include "TbAppSettings.h"

#include <variant>

#include "MfcWinApp.h"
#include "TbConfig.h"

namespace {

using Field = std::variant<bool TbAppSettings::*, ULONG TbAppSettings::*, UCHAR TbAppSettings::*>;

// A variant of member pointers lets one table cover three field types; a member of another type
// needs a new alternative in Field.
struct Setting {
  const char* mName;
  Field mField;
};

// Names byte for byte as the settings have always been stored.
const Setting kSettings[] = {
    {"ShowOotionsOnStartup", &TbAppSettings::mShowOptionsOnStartup},
    {"DetectOnStartup", &TbAppSettings::mDetectOnStartup},
    {"SelectCameraAfterDetect", &TbAppSettings::mSelectCameraAfterDetect},
    {"ConnectAfterCameraSelection", &TbAppSettings::mConnectAfterCameraSelection},
    {"AcquisitionAfterConnect", &TbAppSettings::mAcquisitionAfterConnect},
    {"ReuseLastSettings", &TbAppSettings::mReuseLastSettings},
    {"DefaultCommandRetryCount", &TbAppSettings::mDefaultCommandRetryCount},
    {"DefaultAnswerTimeout", &TbAppSettings::mDefaultAnswerTimeout},
    {"DefaultFirstPacketTimeout", &TbAppSettings::mDefaultFirstPacketTimeout},
    {"DefaultPacketTimeout", &TbAppSettings::mDefaultPacketTimeout},
    {"DefaultRequestTimeout", &TbAppSettings::mDefaultRequestTimeout},
    {"DefaultPacketSize", &TbAppSettings::mDefaultPacketSize},
    {"SaveAdapterAsIndex", &TbAppSettings::mSaveAdapterAsIndex},
    {"IgnoreConnectivity", &TbAppSettings::mIgnoreConnectivity},
    {TB_SETTING_MEDIUM_MODE, &TbAppSettings::mMediumMode},
    {"RGB Mode", &TbAppSettings::mRGBMode},
    {"Buffer Queue Size", &TbAppSettings::mBufferQueueSize},
    {"Buffer Queue Mode", &TbAppSettings::mBufferQueueMode},
    {"High Memory First ID", &TbAppSettings::mHighMemoryFirstID},
    {"High Memory Last ID", &TbAppSettings::mHighMemoryLastID},
    {"High Memory Manager", &TbAppSettings::mHighMemoryManager},
    {"High Memory Manager Delete Buffers", &TbAppSettings::mHighMemoryManagerDeleteBuffers},
    {"Simple Memory Manager Max Count", &TbAppSettings::mSimpleMemoryManagerMaxCount},
};

}  // namespace

TbAppSettings::TbAppSettings()
    : mDefaultCommandRetryCount(TbConfig::DEFAULT_COMMAND_RETRY_COUNT),
      mDefaultAnswerTimeout(TbConfig::DEFAULT_ANSWER_TIMEOUT),
      mDefaultFirstPacketTimeout(TbConfig::DEFAULT_FIRST_PACKET_TIMEOUT),
      mDefaultPacketTimeout(TbConfig::DEFAULT_PACKET_TIMEOUT),
      mDefaultRequestTimeout(TbConfig::DEFAULT_REQUEST_TIMEOUT),
      mDefaultPacketSize(TbConfig::DEFAULT_PACKET_SIZE_DRV) {}

void TbAppSettings::Read(CWinApp& aApp) {
  for (const Setting& lSetting : kSettings) {
    std::visit(
        [&](auto aField) {
          using Value = std::remove_reference_t<decltype(this->*aField)>;
          // The cast below undoes the conversion to int: a 32-bit ULONG of 0xFFFFFFFF travels as
          // -1 and comes back unchanged.
          const UINT lValue = aApp.GetProfileInt("", lSetting.mName, static_cast<int>(this->*aField));
          if constexpr (std::is_same_v<Value, bool>) {
            this->*aField = lValue != 0;
          } else {
            this->*aField = static_cast<Value>(lValue);
          }
        },
        lSetting.mField);
  }
  // The profile may hold another number, so it is reduced to 0 or 1 here: a stored 5 becomes 1.
  mRGBMode = mRGBMode != 0 ? 1 : 0;
}

void TbAppSettings::Write(CWinApp& aApp, bool aWriteMediumMode) const {
  for (const Setting& lSetting : kSettings) {
    // The medium mode is written only on request; otherwise its stored entry stays as it was. The
    // type test has to come first, since std::get throws when the variant holds another kind of
    // pointer.
    if (!aWriteMediumMode && std::holds_alternative<bool TbAppSettings::*>(lSetting.mField) &&
        std::get<bool TbAppSettings::*>(lSetting.mField) == &TbAppSettings::mMediumMode) {
      continue;
    }
    std::visit([&](auto aField) { aApp.WriteProfileInt("", lSetting.mName, static_cast<int>(this->*aField)); },
               lSetting.mField);
  }
}
