#include "TbPacketFilter.h"

#include <arpa/inet.h>

namespace {

constexpr std::uint32_t kEthernetHeader = 14;
constexpr std::uint32_t kTakeWhole = 0x40000;

sock_filter Statement(std::uint16_t aCode, std::uint32_t aValue) { return sock_filter{aCode, 0, 0, aValue}; }
sock_filter Jump(std::uint16_t aCode, std::uint32_t aValue, std::uint8_t aTrue, std::uint8_t aFalse) {
  return sock_filter{aCode, aTrue, aFalse, aValue};
}

}  // namespace

std::vector<sock_filter> TbUdpStreamFilter(std::uint32_t aSourceAddress, std::uint16_t aSourcePort,
                                           std::uint16_t aDestinationPort) {
  // Each test jumps to the drop at the end when it fails: the offset counts the statements
  // still to come before it.
  std::vector<sock_filter> lProgram = {
      Statement(BPF_LD | BPF_H | BPF_ABS, 12),                          // EtherType
      Jump(BPF_JMP | BPF_JEQ | BPF_K, 0x0800, 0, 10),
      Statement(BPF_LD | BPF_B | BPF_ABS, kEthernetHeader + 9),         // protocol
      Jump(BPF_JMP | BPF_JEQ | BPF_K, 17, 0, 8),
      Statement(BPF_LD | BPF_H | BPF_ABS, kEthernetHeader + 6),         // flags and fragment offset
      Jump(BPF_JMP | BPF_JSET | BPF_K, 0x3FFF, 6, 0),
      Statement(BPF_LD | BPF_W | BPF_ABS, kEthernetHeader + 12),        // source address
      Jump(BPF_JMP | BPF_JEQ | BPF_K, ntohl(aSourceAddress), 0, 4),
      Statement(BPF_LDX | BPF_B | BPF_MSH, kEthernetHeader),            // IP header length
      Statement(BPF_LD | BPF_W | BPF_IND, kEthernetHeader),             // both UDP ports
      Jump(BPF_JMP | BPF_JEQ | BPF_K, (static_cast<std::uint32_t>(aSourcePort) << 16) | aDestinationPort, 0, 1),
      Statement(BPF_RET | BPF_K, kTakeWhole),
      Statement(BPF_RET | BPF_K, 0),
  };
  return lProgram;
}

std::vector<sock_filter> TbDropAllFilter() { return {Statement(BPF_RET | BPF_K, 0)}; }
