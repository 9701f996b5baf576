// Statuses with which the drivers complete requests. Success severity, customer bit and
// facility 0x801 for success; the errors count up from 0xE8010001. The numbers cross the
// driver interface and never change.
#pragma once

#include "Win32Types.h"

inline constexpr ULONG TB_STATUS_SUCCESS = 0x28010000u;
inline constexpr ULONG TB_STATUS_BUFFER_TOO_SMALL = 0xE8010001u;
inline constexpr ULONG TB_STATUS_MISSING_PACKETS = 0xE8010002u;
inline constexpr ULONG TB_STATUS_DEVICE_RESET = 0xE8010003u;
inline constexpr ULONG TB_STATUS_INTERNAL_ERROR = 0xE8010004u;
inline constexpr ULONG TB_STATUS_INVALID_ARGUMENT = 0xE8010005u;
inline constexpr ULONG TB_STATUS_NOT_ENOUGH_MEMORY = 0xE8010006u;
inline constexpr ULONG TB_STATUS_NOT_IMPLEMENTED = 0xE8010007u;
inline constexpr ULONG TB_STATUS_TIMEOUT = 0xE8010008u;
inline constexpr ULONG TB_STATUS_UNEXPECTED_ERROR = 0xE8010009u;
inline constexpr ULONG TB_STATUS_ABORTED = 0xE801000Au;
inline constexpr ULONG TB_STATUS_ALREADY_IN_USE = 0xE801000Bu;
inline constexpr ULONG TB_STATUS_INVALID_PARAMETER = 0xE801000Cu;
inline constexpr ULONG TB_STATUS_NO_DEVICE = 0xE801000Du;
inline constexpr ULONG TB_STATUS_NO_MORE_CONTEXT = 0xE801000Eu;
inline constexpr ULONG TB_STATUS_NO_IP_ADDRESS = 0xE801000Fu;
inline constexpr ULONG TB_STATUS_NOT_CONNECTED = 0xE8010010u;
inline constexpr ULONG TB_STATUS_DEVICE_ERROR = 0xE8010011u;
inline constexpr ULONG TB_STATUS_NETWORK_ERROR = 0xE8010012u;
inline constexpr ULONG TB_STATUS_OVERFLOW = 0xE8010013u;
inline constexpr ULONG TB_STATUS_IMAGE_ERROR = 0xE8010014u;
inline constexpr ULONG TB_STATUS_CORRUPTED_IMAGE = 0xE8010015u;
inline constexpr ULONG TB_STATUS_LINK_DOWN = 0xE8010016u;
