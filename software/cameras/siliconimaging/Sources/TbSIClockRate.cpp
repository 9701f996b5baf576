/*
 * Stores a clock rate only if it lies within the shared limits, both ends included; otherwise the
 * old value stays and the camera's error info is set.
 */
#include "TbSIClockRate.h"

#include <sstream>

#include "TbResultCodes.h"
#include "Win32Error.h"

namespace tbsi {

ULONG StoreClockRate(const TbErrorInterface& aCamera, float& aMember, float aRate) {
  // The negated test also refuses NaN, for which both comparisons are false.
  if (!(aRate >= MIN_CLOCK_RATE && aRate <= MAX_CLOCK_RATE)) {
    std::ostringstream lMessage;
    lMessage << "Invalid clock rate, must be between " << MIN_CLOCK_RATE << " and " << MAX_CLOCK_RATE << ".";
    return aCamera.SetErrorInfo(lMessage.str().c_str(), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__,
                                GetLastError());
  }
  aMember = aRate;
  return TB_RESULT_OK;
}

}  // namespace tbsi
