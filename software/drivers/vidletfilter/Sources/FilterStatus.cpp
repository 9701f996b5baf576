/*
 * Maps receive results to driver statuses with a byte count, and driver statuses to their names as
 * static strings.
 */
#include "FilterStatus.h"

#include <iterator>

#include "KernelIo.h"

#include "TbDriverStatus.h"
#include "TbResultCodes.h"

namespace vidletfilter {

// Only TB_RESULT_OK passes the byte count on; failures report 0. A result not listed becomes
// TB_STATUS_UNEXPECTED_ERROR.
RequestOutcome StatusFromResult(ULONG aResult, ULONG aByteCount) {
  switch (aResult) {
    case TB_RESULT_OK: return {TB_STATUS_SUCCESS, aByteCount};
    case TB_RESULT_ABORTED: return {TB_STATUS_ABORTED, 0};
    case TB_RESULT_DEVICE_ERROR: return {TB_STATUS_MISSING_PACKETS, 0};
    case TB_RESULT_INTERNAL_ERROR: return {TB_STATUS_INTERNAL_ERROR, 0};
    case TB_RESULT_OVERFLOW: return {TB_STATUS_NO_MORE_CONTEXT, 0};
    case TB_RESULT_TIMEOUT: return {TB_STATUS_TIMEOUT, 0};
    default: return {TB_STATUS_UNEXPECTED_ERROR, 0};
  }
}

const char* StatusText(ULONG aStatus) {
  // The position in this table is the low half of the status code, so a name inserted in the
  // middle would shift all those after it.
  static const char* const kNames[] = {
      "TB_STATUS_SUCCESS",        "TB_STATUS_BUFFER_TOO_SMALL", "TB_STATUS_MISSING_PACKETS",
      "TB_STATUS_DEVICE_RESET",   "TB_STATUS_INTERNAL_ERROR",   "TB_STATUS_INVALID_ARGUMENT",
      "TB_STATUS_NOT_ENOUGH_MEMORY", "TB_STATUS_NOT_IMPLEMENTED", "TB_STATUS_TIMEOUT",
      "TB_STATUS_UNEXPECTED_ERROR", "TB_STATUS_ABORTED",        "TB_STATUS_ALREADY_IN_USE",
      "TB_STATUS_INVALID_PARAMETER", "TB_STATUS_NO_DEVICE",     "TB_STATUS_NO_MORE_CONTEXT",
      "TB_STATUS_NO_IP_ADDRESS",  "TB_STATUS_NOT_CONNECTED",    "TB_STATUS_DEVICE_ERROR",
      "TB_STATUS_NETWORK_ERROR",  "TB_STATUS_OVERFLOW",         "TB_STATUS_IMAGE_ERROR",
      "TB_STATUS_CORRUPTED_IMAGE", "TB_STATUS_LINK_DOWN"};
  if (aStatus == TB_STATUS_SUCCESS) return kNames[0];
  if (aStatus == static_cast<ULONG>(STATUS_PENDING)) return "STATUS_PENDING";
  if (aStatus == static_cast<ULONG>(STATUS_SUCCESS)) return "STATUS_SUCCESS";
  // 0xE8010008 gives index 8, TB_STATUS_TIMEOUT. 0xE8010017 gives 23, one past the last name, and
  // is unknown. A low half of 0 is refused because only the first test returns kNames[0].
  if ((aStatus & 0xFFFF0000u) == 0xE8010000u && (aStatus & 0xFFFFu) < std::size(kNames) && (aStatus & 0xFFFFu) != 0)
    return kNames[aStatus & 0xFFFFu];
  return "Unknown status";
}

}  // namespace vidletfilter
