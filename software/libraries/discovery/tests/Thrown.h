// What a call throws: the TbErrorInfo, or an empty record when it throws nothing.
#pragma once

#include "TbErrorInfo.h"

template <typename Call>
TbErrorInfo Thrown(Call aCall) {
  try {
    aCall();
  } catch (const TbErrorInfo& aError) {
    return aError;
  }
  return TbErrorInfo();
}
