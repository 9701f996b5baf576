// Every control request of the drivers with what the interface fixes about it: the shortest
// input and output the grabber driver accepts (shorter: TB_STATUS_INVALID_ARGUMENT), whether
// the output must be empty, whether the request pends, and whether the filter driver serves it
// (it completes the others with TB_STATUS_NOT_IMPLEMENTED). Codes not listed are unassigned.
#pragma once

#include "TbDriverControl.h"

struct TbControlRequest {
  ULONG mCode;
  const char* mName;
  ULONG mMinimumInput;
  ULONG mMinimumOutput;
  bool mNoOutput;  // the output must be empty
  bool mPends;     // completed later from the driver's work path
  bool mFilter;    // served by the filter driver too
};

inline constexpr TbControlRequest TB_CONTROL_REQUESTS[] = {
    {IOCTL_PACKET, "IOCTL_PACKET", 0, 0, false, false, false},
    {IOCTL_RESET_DRIVER, "IOCTL_RESET_DRIVER", 0, 0, false, true, true},
    {IOCTL_RESET_RING, "IOCTL_RESET_RING", 0, 0, false, true, false},
    {IOCTL_READ, "IOCTL_READ", 0, 0, false, false, false},
    {IOCTL_RESET_ACK, "IOCTL_RESET_ACK", 0, 0, false, false, false},
    {IOCTL_READ_TO_HIGH_MEM, "IOCTL_READ_TO_HIGH_MEM", 16, 0, false, true, false},
    {IOCTL_CONNECT, "IOCTL_CONNECT", 14, 0, false, false, true},
    {IOCTL_DETECT, "IOCTL_DETECT", 0, 0, false, false, true},
    {IOCTL_DETECT_FLUSH, "IOCTL_DETECT_FLUSH", 0, 0, false, false, true},
    {IOCTL_SET_TIMEOUT, "IOCTL_SET_TIMEOUT", 16, 0, false, false, true},
    {IOCTL_READ_DATA3, "IOCTL_READ_DATA3", 288, 0, false, true, true},
    {IOCTL_PACKET_IRQ, "IOCTL_PACKET_IRQ", 0, 0, false, false, false},
    {IOCTL_BOOTP, "IOCTL_BOOTP", 1, 0, false, false, false},
    {IOCTL_PACKET_DATA, "IOCTL_PACKET_DATA", 4, 0, true, false, true},
    {IOCTL_READ_DATA, "IOCTL_READ_DATA", 20, 0, false, true, true},
    {IOCTL_OUTPUT_CHANNEL, "IOCTL_OUTPUT_CHANNEL", 16, 16, false, false, true},
    {IOCTL_GET_ICMP_PACKET, "IOCTL_GET_ICMP_PACKET", 0, 0, false, false, false},
    {IOCTL_OPEN_UDP_PORT, "IOCTL_OPEN_UDP_PORT", 4, 4, false, false, false},
    {IOCTL_RECEIVE_FROM, "IOCTL_RECEIVE_FROM", 2, 17, false, false, false},
    {IOCTL_SEND_TO, "IOCTL_SEND_TO", 17, 0, false, false, false},
    {IOCTL_DEVICE_INFO, "IOCTL_DEVICE_INFO", 0, 6, false, false, true},
    {IOCTL_READ_DATA2, "IOCTL_READ_DATA2", 20, 0, false, true, true},
    {IOCTL_ENGINE_CONNECT, "IOCTL_ENGINE_CONNECT", 32, 0, false, false, false},
    {IOCTL_ENGINE_PACKET_RECEIVE, "IOCTL_ENGINE_PACKET_RECEIVE", 32, 32, false, false, false},
    {IOCTL_ENGINE_PACKET_SEND, "IOCTL_ENGINE_PACKET_SEND", 32, 0, false, false, false},
    {IOCTL_ENGINE_SEND_DATA, "IOCTL_ENGINE_SEND_DATA", 92, 0, false, true, false},
    {IOCTL_ENGINE_ABORT, "IOCTL_ENGINE_ABORT", 0, 0, false, true, false},
    {IOCTL_RECEIVER_ABORT, "IOCTL_RECEIVER_ABORT", 16, 0, false, true, true},
    {IOCTL_FAST_SERIAL_MODE, "IOCTL_FAST_SERIAL_MODE", 16, 0, false, false, false},
    {IOCTL_ENGINE_SET_MAX_BANDWIDTH, "IOCTL_ENGINE_SET_MAX_BANDWIDTH", 16, 0, false, false, false},
    {IOCTL_DUMP_REGISTERS, "IOCTL_DUMP_REGISTERS", 0, 0, false, false, false},
    {IOCTL_PACKET_BROADCAST, "IOCTL_PACKET_BROADCAST", 0, 0, false, false, false},
};

// The request with that code, or null for an unassigned one.
inline const TbControlRequest* TbFindControlRequest(ULONG aCode) {
  for (const TbControlRequest& lRequest : TB_CONTROL_REQUESTS) {
    if (lRequest.mCode == aCode) return &lRequest;
  }
  return nullptr;
}
