// Classic BPF programs for packet sockets on Ethernet-framed interfaces (loopback included).
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <vector>

// Whole, unfragmented IPv4 UDP datagrams from aSourceAddress (network order) port
// aSourcePort to port aDestinationPort (ports in host order); every other frame is dropped.
std::vector<sock_filter> TbUdpStreamFilter(std::uint32_t aSourceAddress, std::uint16_t aSourcePort,
                                           std::uint16_t aDestinationPort);
// A program that takes nothing: a socket that must stay bound but whose traffic is read
// elsewhere drops it at once instead of queueing it.
std::vector<sock_filter> TbDropAllFilter();
