// A camera's own setting, kept in the camera object until the next update: its setter stores
// the value once it has passed the setter's checks, its getter hands it out; both give 0.
#pragma once

#include <type_traits>

#include "TbResultCodes.h"
#include "Win32Types.h"

namespace tbcamlib {

template <typename T>
ULONG StoreSetting(T& aSetting, std::type_identity_t<T> aValue) {
  aSetting = aValue;
  return TB_RESULT_OK;
}

template <typename T>
ULONG ReadSetting(const T& aSetting, T& aValue) {
  aValue = aSetting;
  return TB_RESULT_OK;
}

}  // namespace tbcamlib
