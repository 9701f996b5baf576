// Kernel status values the kit roles of this stand-in return, beyond the basic ones.
#pragma once

#include "KernelTypes.h"

inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001u);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);
inline constexpr NTSTATUS STATUS_OBJECT_TYPE_MISMATCH = static_cast<NTSTATUS>(0xC0000024u);

inline constexpr bool NT_SUCCESS(NTSTATUS aStatus) { return aStatus >= 0; }
