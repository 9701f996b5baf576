// What the library knows about device, module and sub-module numbers.
//
// The table is this library's own: device 255 is a Vidlet; module 1 is a Camera Link module
// (sub-module 0 "Base", 32 MB of image memory, what the device stand-in reports), module 255 a
// PC playing the device with the engine library (sub-module 0, no image memory).
#pragma once

#include "TbString.h"
#include "Win32Types.h"

class TbDeviceList {
 public:
  // 0 with the device's, the module's and the sub-module's texts and the RAM size in MB when
  // the three numbers are known; 25 otherwise, the outputs untouched.
  static ULONG GetInformation(UCHAR aDevice, UCHAR aModule, UCHAR aSubModule,
                              TbString& aDeviceText, TbString& aModuleText,
                              TbString& aSubModuleText, ULONG& aRamMegabytes);
};
