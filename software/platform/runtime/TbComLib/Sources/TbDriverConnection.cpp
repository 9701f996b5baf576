/*
 * Opens a driver handle for one device, connects it, and sends synchronous control requests whose
 * failures become error records. TbOpenDriverConnection opens the instance first and then sends
 * the connect through TbDriverRequest, the path that TbSetDriverTimeouts also takes. TbTimeoutWord
 * is called beforehand to bring milliseconds into the range each time-out word accepts.
 */
#include "TbDriverConnection.h"

#include <cstring>

#include "TbDriverTimeouts.h"
#include "TbErrorInfo.h"
#include "Win32Error.h"

ULONG TbDriverResult(ULONG aStatus, TbString& aText) {
  if (aStatus == ERROR_SUCCESS) return TB_RESULT_OK;
  return LinkDrv::TranslateDriverStatus(aStatus, aText);
}

ULONG TbDriverRequest(LinkDrv& aDriver, ULONG aCode, const void* aInput, ULONG aInputSize,
                      void* aOutput, ULONG aOutputSize, ULONG* aBytes,
                      const TbErrorInterface& aError, const char* aWhat) {
  if (aDriver.IoControl(aCode, aInput, aInputSize, aOutput, aOutputSize, aBytes, nullptr, 0,
                        false)) {
    return TB_RESULT_OK;
  }
  // Read before any text is built, because a later call on this thread could replace the last
  // error.
  const ULONG lStatus = GetLastError();
  TbString lText(aWhat);
  lText += " => ";
  const ULONG lCode = TbDriverResult(lStatus, lText);
  return aError.SetErrorInfo(lText.c_str_ascii(), lCode, __FILE__, __LINE__, lStatus);
}

ULONG TbOpenDriverConnection(LinkDrv& aDriver, bool aFilter, const TbLinkSettings& aSettings,
                             const TbErrorInterface& aError) {
  try {
    if (aSettings.mAdapter.IsValid()) {
      aFilter ? aDriver.OpenFilter(aSettings.mAdapter) : aDriver.Open(aSettings.mAdapter);
    } else {
      aFilter ? aDriver.OpenFilter(0u) : aDriver.Open(0u);
    }
  } catch (const TbErrorInfo& aFailure) {
    // A failed open arrives as an exception and leaves as a result code, like a refused connect
    // below.
    return aError.SetErrorInfo(aFailure);
  }
  IoctlConnectInput lConnect{};
  if (aSettings.mHasDeviceMac) {
    std::memcpy(lConnect.mEthAddress, aSettings.mDeviceMac, 6);
    lConnect.mEthAddressState = IOCTL_CONNECT_ETH_GIVEN;
  } else {
    lConnect.mEthAddressState = IOCTL_CONNECT_ETH_UNKNOWN;
  }
  std::memcpy(lConnect.mIPAddress, &aSettings.mDeviceAddress, 4);
  lConnect.mIPAddressState = IOCTL_CONNECT_IP_GIVEN;
  lConnect.mMulticastGroup = aSettings.mGroup;
  lConnect.mJoinGroup = 1;
  IoctlConnectOutput lShared{};
  const ULONG lResult = TbDriverRequest(aDriver, IOCTL_CONNECT, &lConnect, sizeof(lConnect),
                                        &lShared, sizeof(lShared), nullptr, aError,
                                        "Cannot connect to the device");
  // A handle left open here would make a link's IsOpen report a connection that was never made.
  if (lResult != TB_RESULT_OK) aDriver.Close();
  return lResult;
}

ULONG TbSetDriverTimeouts(LinkDrv& aDriver, const IoctlSetTimeoutInput& aTimeouts,
                          const TbErrorInterface& aError) {
  return TbDriverRequest(aDriver, IOCTL_SET_TIMEOUT, &aTimeouts, sizeof(aTimeouts), nullptr, 0,
                         nullptr, aError, "Cannot set the time-outs");
}

// aWord indexes the rule table directly, so it must be 0 to 4. Zero is tested first, since the
// lower limit would otherwise turn it into mLowest. With limits of 10 and 1000, for example, 3
// becomes 10 and 1000 stays as it is.
LONG TbTimeoutWord(int aWord, ULONG aMilliseconds) {
  const TbTimeoutRule& lRule = TB_TIMEOUT_RULES[aWord];
  if (aMilliseconds == 0 && !lRule.mZeroAllowed) return IOCTL_TIMEOUT_DEFAULT;
  if (aMilliseconds < lRule.mLowest) return static_cast<LONG>(lRule.mLowest);
  // Beyond the word's range the driver keeps its longest.
  if (aMilliseconds > lRule.mHighest) {
    return lRule.mHasMaximum ? IOCTL_TIMEOUT_MAXIMUM : static_cast<LONG>(lRule.mHighest);
  }
  return static_cast<LONG>(aMilliseconds);
}
