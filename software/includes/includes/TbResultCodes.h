// Result codes: the outcome of nearly every operation of the system. 0 is success.
// The numbers cross every interface (drivers' status mapping, outside libraries) and never change.
#pragma once

#include "Win32Types.h"

// Plain ULONG constants number the outcomes from 0 to 40 without gap or duplicate, so one
// comparison with TB_RESULT_LAST tells a defined code from an undefined one: 40 passes, 41 does
// not. The templates in wrapper.h pass 17, 18, 24 and 28 as bare literals, which a search for
// these names does not find.
inline constexpr ULONG TB_RESULT_OK = 0;
inline constexpr ULONG TB_RESULT_ABORTED = 1;
inline constexpr ULONG TB_RESULT_ARGUMENT_TOO_LONG = 2;
inline constexpr ULONG TB_RESULT_BAD_ADDRESS = 3;
inline constexpr ULONG TB_RESULT_BUFFER_TOO_SMALL = 4;
inline constexpr ULONG TB_RESULT_CANNOT_CREATE_EVENT = 5;
inline constexpr ULONG TB_RESULT_CANNOT_OPEN_FILE = 6;
inline constexpr ULONG TB_RESULT_CANNOT_SET_EVENT = 7;
inline constexpr ULONG TB_RESULT_CONSTRUCTOR_FAILED = 8;
inline constexpr ULONG TB_RESULT_CORRUPTED_FILE = 9;
inline constexpr ULONG TB_RESULT_D3D_ERROR = 10;
inline constexpr ULONG TB_RESULT_DD_ERROR = 11;
inline constexpr ULONG TB_RESULT_DEVICE_ERROR = 12;
inline constexpr ULONG TB_RESULT_DEVICE_RESET = 13;
inline constexpr ULONG TB_RESULT_DRIVER_ERROR = 14;
inline constexpr ULONG TB_RESULT_EMPTY_SEQUENCE = 15;
inline constexpr ULONG TB_RESULT_FILE_ERROR = 16;
// TbTakePartner reports this as 17 when the partner's GetPrivateHandle call fails; a call that
// succeeds with handle 0 gives 18 instead.
inline constexpr ULONG TB_RESULT_INTERNAL_ERROR = 17;
inline constexpr ULONG TB_RESULT_INVALID_ARGUMENT = 18;
inline constexpr ULONG TB_RESULT_NETWORK_ERROR = 19;
inline constexpr ULONG TB_RESULT_NO_AVAILABLE_DATA = 20;
inline constexpr ULONG TB_RESULT_NO_MORE_ITEM = 21;
inline constexpr ULONG TB_RESULT_NO_SELECTED_ITEM = 22;
inline constexpr ULONG TB_RESULT_NOT_CONNECTED = 23;
// Wrapper reports this as 24 for a NULL object in Attach, and for handle 0 with a non-zero delete
// flag in SetHandle.
inline constexpr ULONG TB_RESULT_NOT_ENOUGH_MEMORY = 24;
inline constexpr ULONG TB_RESULT_NOT_FOUND = 25;
inline constexpr ULONG TB_RESULT_NOT_SUPPORTED = 26;
inline constexpr ULONG TB_RESULT_OVERFLOW = 27;
// TbTakePartner tests for a NULL argument first, so an empty holder given NULL yields 18, not this
// 28.
inline constexpr ULONG TB_RESULT_STATE_ERROR = 28;
inline constexpr ULONG TB_RESULT_THREAD_ERROR = 29;
inline constexpr ULONG TB_RESULT_TIMEOUT = 30;
inline constexpr ULONG TB_RESULT_UNDERFLOW = 31;
inline constexpr ULONG TB_RESULT_UNEXPECTED_ERROR = 32;
inline constexpr ULONG TB_RESULT_UNEXPECTED_EXCEPTION = 33;
inline constexpr ULONG TB_RESULT_UNKNOWN_ERROR = 34;
inline constexpr ULONG TB_RESULT_UNSUPPORTED_CONVERSION = 35;
inline constexpr ULONG TB_RESULT_OPERATION_PENDING = 36;
inline constexpr ULONG TB_RESULT_IMAGE_ERROR = 37;
inline constexpr ULONG TB_RESULT_CORRUPTED_IMAGE = 38;
inline constexpr ULONG TB_RESULT_MISSING_PACKETS = 39;
// TB_RESULT_LAST names this constant directly, so a code added as 41 stays outside the defined
// range until that alias is moved to it.
inline constexpr ULONG TB_RESULT_NETWORK_LINK_DOWN = 40;

// The highest defined code; every code above it is undefined.
inline constexpr ULONG TB_RESULT_LAST = TB_RESULT_NETWORK_LINK_DOWN;
