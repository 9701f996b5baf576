/*
 * Translates the three type bytes of a device into display texts and a RAM size from a fixed
 * table; an unlisted combination gives TB_RESULT_NOT_FOUND and leaves the outputs untouched.
 */
#include "TbDeviceList.h"

#include "TbResultCodes.h"

namespace {

struct Known {
  UCHAR mDevice, mModule, mSubModule;
  const char* mDeviceText;
  const char* mModuleText;
  const char* mSubModuleText;
  ULONG mRamMegabytes;
};

constexpr Known kKnown[] = {
    {255, 1, 0, "Vidlet", "Camera Link", "Base", 32},
    {255, 255, 0, "Vidlet", "Software engine", "", 0},
};

}  // namespace

ULONG TbDeviceList::GetInformation(UCHAR aDevice, UCHAR aModule, UCHAR aSubModule,
                                   TbString& aDeviceText, TbString& aModuleText,
                                   TbString& aSubModuleText, ULONG& aRamMegabytes) {
  for (const Known& lKnown : kKnown) {
    // All three bytes have to match: 255, 255, 0 finds the software engine with 0 MB, 255, 1, 1
    // finds nothing.
    if (lKnown.mDevice == aDevice && lKnown.mModule == aModule &&
        lKnown.mSubModule == aSubModule) {
      aDeviceText = lKnown.mDeviceText;
      aModuleText = lKnown.mModuleText;
      aSubModuleText = lKnown.mSubModuleText;
      aRamMegabytes = lKnown.mRamMegabytes;
      return TB_RESULT_OK;
    }
  }
  return TB_RESULT_NOT_FOUND;
}
