// MIL's channel values and the device's channel indices, both ways.
#pragma once

#include <optional>

#include "Win32Types.h"

namespace tbmil {

inline constexpr ULONG MIL_DEFAULT = 0x10000000;

// The device channel of a MIL channel value; none for a value MIL does not give a channel.
std::optional<ULONG> ChannelIndexOf(ULONG aMilChannel);
// The MIL value of a device channel (0 answers MIL_DEFAULT); none past channel 23.
std::optional<ULONG> MilChannelOf(ULONG aIndex);

}  // namespace tbmil
