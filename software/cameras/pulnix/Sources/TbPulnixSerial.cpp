/*
 * Collects serial answers that arrive in pieces, and turns a device failure into an error on the
 * camera.
 */
#include "TbPulnixSerial.h"

#include "TbDevice.h"
#include "TbErrorInterface.h"
#include "TbPulnixVendor.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace tbpulnix {

// Success means at least one byte came, so callers must compare aReceived with what they need. A
// timeout merely uses up a try; other device errors end the loop at once.
ULONG ReceiveJoined(TbDevice& aDevice, UCHAR* aBuffer, UINT aCount, UINT& aReceived, ULONG aTries, DWORD aSleepMs) {
  aReceived = 0;
  for (ULONG lTry = 0; lTry < aTries && aReceived < aCount; ++lTry) {
    Sleep(aSleepMs);
    UINT lSize = aCount - aReceived;
    const ULONG lResult = aDevice.ReceiveAnswer(PORT, aBuffer + aReceived, &lSize, 0, 0);
    if (lResult != TB_RESULT_OK && lResult != TB_RESULT_TIMEOUT) return lResult;
    // The reported size is capped at the space left, so aReceived can't pass aCount.
    if (lResult == TB_RESULT_OK) aReceived += lSize < aCount - aReceived ? lSize : aCount - aReceived;
  }
  return aReceived == 0 ? TB_RESULT_TIMEOUT : TB_RESULT_OK;
}

}  // namespace tbpulnix

namespace tbpulnix {

ULONG CopyDeviceError(const TbErrorInterface& aCamera, TbDevice& aDevice, ULONG aCode) {
  const ULONG lCopied = aCamera.SetErrorInfo(aDevice);
  // OK here means the device had no error to copy, so the general text is recorded with the
  // caller's code.
  if (lCopied != TB_RESULT_OK) return lCopied;
  return aCamera.SetErrorInfo("No response from camera", aCode, __FILE__, __LINE__, 0);
}

}  // namespace tbpulnix
