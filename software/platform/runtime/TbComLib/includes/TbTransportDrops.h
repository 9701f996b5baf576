// Packets the kernel dropped before a data channel over the host's network stack could read
// them (its socket buffer or receive ring was full), summed over every such channel this
// process opened, since it started. A receiver counts such a packet lost; on a clean stream it
// counts nothing else, which tests on loopback hold it against. Asked of the kernel when
// called: nothing is counted per packet.
#pragma once

#include <cstdint>

std::uint64_t TbGetTransportDrops();
