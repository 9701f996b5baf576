#include "FilterStatus.h"

#include "TbDriverStatus.h"
#include "TbResultCodes.h"

namespace vidletfilter {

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

}  // namespace vidletfilter
