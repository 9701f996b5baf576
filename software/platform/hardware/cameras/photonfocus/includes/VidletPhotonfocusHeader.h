// The check word that every Photonfocus camera keeps over its description header: CRC-32 of
// IEEE 802.3 seeded with 0x0A260872, bits 5-20 kept. Shared by the camera models.
#pragma once

#include "Win32Types.h"

namespace tbhardware {

USHORT VidletPhotonfocusCheckWord(const UCHAR* aBytes, ULONG aSize);

}  // namespace tbhardware
