// Brings one registry value into its range; false when it was outside.
#pragma once

#include <algorithm>

template <typename T>
bool ClampValue(T& aValue, T aMinimum, T aMaximum) {
  T lClamped = std::clamp(aValue, aMinimum, aMaximum);
  bool lInRange = lClamped == aValue;
  aValue = lClamped;
  return lInRange;
}
