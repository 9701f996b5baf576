// The control interface of the two receive drivers: control codes and how a caller finds a
// driver instance. The statuses are in TbDriverStatus.h, the request records in TbDriverRecords.h.
#pragma once

#include "TbDriverStatus.h"
#include "Win32Guid.h"
#include "Win32Types.h"

// Device type 0x22, any access, function from 0x800; buffered unless stated.
inline constexpr ULONG TB_METHOD_BUFFERED = 0;
inline constexpr ULONG TB_METHOD_OUT_DIRECT = 2;
constexpr ULONG TbControlCode(ULONG aFunction, ULONG aMethod = TB_METHOD_BUFFERED) {
  return 0x220000u | (aFunction << 2) | aMethod;
}
constexpr ULONG TbControlFunction(ULONG aCode) { return (aCode >> 2) & 0xFFFu; }

inline constexpr ULONG IOCTL_PACKET = TbControlCode(0x800);
inline constexpr ULONG IOCTL_RESET_DRIVER = TbControlCode(0x801);
inline constexpr ULONG IOCTL_RESET_RING = TbControlCode(0x802);
inline constexpr ULONG IOCTL_READ = TbControlCode(0x803);
inline constexpr ULONG IOCTL_RESET_ACK = TbControlCode(0x804);
inline constexpr ULONG IOCTL_READ_TO_HIGH_MEM = TbControlCode(0x805);
inline constexpr ULONG IOCTL_CONNECT = TbControlCode(0x806);
inline constexpr ULONG IOCTL_DETECT = TbControlCode(0x807);
inline constexpr ULONG IOCTL_DETECT_FLUSH = TbControlCode(0x808);
inline constexpr ULONG IOCTL_SET_TIMEOUT = TbControlCode(0x809);
inline constexpr ULONG IOCTL_READ_DATA3 = TbControlCode(0x80A);
inline constexpr ULONG IOCTL_PACKET_IRQ = TbControlCode(0x80B);
inline constexpr ULONG IOCTL_BOOTP = TbControlCode(0x80C);
inline constexpr ULONG IOCTL_PACKET_DATA = TbControlCode(0x80D);
// The output buffer of this one is the image memory itself.
inline constexpr ULONG IOCTL_READ_DATA = TbControlCode(0x80F, TB_METHOD_OUT_DIRECT);
inline constexpr ULONG IOCTL_OUTPUT_CHANNEL = TbControlCode(0x810);
inline constexpr ULONG IOCTL_GET_ICMP_PACKET = TbControlCode(0x811);
inline constexpr ULONG IOCTL_OPEN_UDP_PORT = TbControlCode(0x812);
inline constexpr ULONG IOCTL_RECEIVE_FROM = TbControlCode(0x813);
inline constexpr ULONG IOCTL_SEND_TO = TbControlCode(0x814);
inline constexpr ULONG IOCTL_DEVICE_INFO = TbControlCode(0x815);
inline constexpr ULONG IOCTL_READ_DATA2 = TbControlCode(0x819);
inline constexpr ULONG IOCTL_ENGINE_CONNECT = TbControlCode(0x81A);
inline constexpr ULONG IOCTL_ENGINE_PACKET_RECEIVE = TbControlCode(0x81B);
inline constexpr ULONG IOCTL_ENGINE_PACKET_SEND = TbControlCode(0x81C);
inline constexpr ULONG IOCTL_ENGINE_SEND_DATA = TbControlCode(0x81D);
inline constexpr ULONG IOCTL_ENGINE_ABORT = TbControlCode(0x81E);
inline constexpr ULONG IOCTL_RECEIVER_ABORT = TbControlCode(0x81F);
inline constexpr ULONG IOCTL_FAST_SERIAL_MODE = TbControlCode(0x820);
inline constexpr ULONG IOCTL_ENGINE_SET_MAX_BANDWIDTH = TbControlCode(0x821);
// Reads consecutive adapter registers from 0x2000 up to the end of the register window; the
// statistics registers in that range clear when read, so a dump resets their counts.
inline constexpr ULONG IOCTL_DUMP_REGISTERS = TbControlCode(0x822);
inline constexpr ULONG IOCTL_PACKET_BROADCAST = TbControlCode(0x825);

static_assert(IOCTL_PACKET == 0x222000 && IOCTL_READ_DATA == 0x22203E);
static_assert(IOCTL_READ_DATA2 == 0x222064 && IOCTL_PACKET_BROADCAST == 0x222094);


// Every started grabber-driver adapter registers one interface of this class; the adapter
// index is the interface's position in the enumeration.
inline constexpr GUID GUID_GRABNIC_DEVICE_INTERFACE = {
    0x68C401CF, 0x7965, 0x4FC1, {0xA2, 0xE8, 0x71, 0x54, 0x43, 0xF6, 0xD4, 0x75}};

// The grabber driver's device objects (no symbolic link): "\Device\GrabNicDevice<unit>".
inline constexpr const char* TB_GRABNIC_DEVICE_NAME_FORMAT = "\\Device\\GrabNicDevice%u";
// The filter driver's control devices, one per bound adapter, numbers 0 to 9.
inline constexpr const char* TB_FILTER_DEVICE_NAME_FORMAT = "\\Device\\nLoop%d";
inline constexpr const char* TB_FILTER_LINK_NAME_FORMAT = "\\DosDevices\\nLoop%d";
inline constexpr const char* TB_FILTER_USER_NAME_FORMAT = "\\\\.\\nLoop%d";
inline constexpr int TB_FILTER_DEVICE_COUNT = 10;

// The bindings, string values of the drivers' service keys
// (HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\<driver>\Parameters): the Linux
// interface the grabber driver takes, and the interfaces the filter binds to (separated by
// commas or spaces).
inline constexpr const char* TB_GRABNIC_SERVICE_NAME = "GrabNic";
inline constexpr const char* TB_GRABNIC_BINDING_VALUE = "Interface";
inline constexpr const char* TB_FILTER_SERVICE_NAME = "VidletFilter";
inline constexpr const char* TB_FILTER_BINDING_VALUE = "Interfaces";
