/*
 * Translates between MIL's channel constants and the device's channel indices through one table,
 * in which a value's position is its index.
 */
#include "TbMilChannels.h"

#include <array>

namespace tbmil {

namespace {

// By device channel 0 to 23 (channel 0 also answers 0x20000000).
constexpr std::array<ULONG, 24> kValues = {
    MIL_DEFAULT, 0x40000000, 0x80000000, 0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x00200000,
    0x00010000,  0x00020000, 0x00040000, 0x00080000, 0x00001000, 0x00002000, 0x00004000, 0x00008000,
    0x00000100,  0x00000200, 0x00000400, 0x00000800, 0x00000010, 0x00000020, 0x00000040, 0x00000080};

}  // namespace

std::optional<ULONG> ChannelIndexOf(ULONG aMilChannel) {
  // One way only: 0x20000000 becomes index 0, but index 0 turns back into MIL_DEFAULT.
  if (aMilChannel == 0x20000000) return 0;
  for (ULONG lIndex = 0; lIndex < kValues.size(); ++lIndex) {
    if (kValues[lIndex] == aMilChannel) return lIndex;
  }
  return std::nullopt;
}

std::optional<ULONG> MilChannelOf(ULONG aIndex) {
  // Index 23 still has a value, 24 has none.
  if (aIndex >= kValues.size()) return std::nullopt;
  return kValues[aIndex];
}

}  // namespace tbmil
