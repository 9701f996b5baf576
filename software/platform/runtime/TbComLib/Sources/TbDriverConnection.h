// What the grabber-driver and filter-driver links share: opening the driver instance of the
// entry's adapter, connecting the handle to the device, the time-out request, and a failed
// request's status turned into the device's error record (the driver link's status table).
#pragma once

#include "LinkDrv.h"
#include "TbDeviceLink.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"

// Opens the instance whose adapter is aSettings.mAdapter (the driver's first instance for the
// default adapter) and connects it to the device by its address and, when known, its MAC, and
// to the settings' multicast group.
ULONG TbOpenDriverConnection(LinkDrv& aDriver, bool aFilter, const TbLinkSettings& aSettings,
                             const TbErrorInterface& aError);
// One synchronous control request; a failure is recorded in aError ("aWhat => " and the
// status text) and its result code returned.
ULONG TbDriverRequest(LinkDrv& aDriver, ULONG aCode, const void* aInput, ULONG aInputSize,
                      void* aOutput, ULONG aOutputSize, ULONG* aBytes,
                      const TbErrorInterface& aError, const char* aWhat);
// The result code of a driver status (ERROR_SUCCESS: 0), with its text appended to aText.
ULONG TbDriverResult(ULONG aStatus, TbString& aText);
// The five time-out words, IOCTL_TIMEOUT_UNCHANGED where nothing is to change.
ULONG TbSetDriverTimeouts(LinkDrv& aDriver, const IoctlSetTimeoutInput& aTimeouts,
                          const TbErrorInterface& aError);
// A time-out in milliseconds as word aWord (0 answer ... 4 interrupt wait) of that request:
// 0 where the word takes no 0 becomes the driver's default, a value past the word's range
// its nearest end (IOCTL_TIMEOUT_MAXIMUM above).
LONG TbTimeoutWord(int aWord, ULONG aMilliseconds);
