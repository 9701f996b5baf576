// The PRO/1000 chips the grabber driver runs on, shared by the driver and the installation
// tool, and the PCI vendor IDs both accept: Intel's and our own.
#pragma once

#include "Win32Types.h"

// Maps PCI device IDs of the supported network chips to a description, a family number and two
// flags. A record holds no vendor ID, so a caller has to check the vendor against the two
// constants separately. The family number taken from a matching record can go to
// TbChipIsPciExpress, which answers true for 7 to 9. All data here is inline constexpr, so the
// programs that include it share one definition and nothing has to be set up before use.
struct TbChipRecord {
  ULONG mDeviceId;
  const char* mDescription;
  // The numbers in between run 2 82541, 3 82544, 4 82545, 5 82546 and 6 82547.
  ULONG mFamily;  // 1 82540 ... 7 82571, 8 82572, 9 82573
  // In the table this is 1 for families 6 to 9 and 0 for families 1 to 5.
  UCHAR mSmallPacketBuffer;
  // In the table this is 1 for families 4 and 5 and 0 for the others.
  UCHAR mSecondFlag;
};

inline constexpr USHORT TB_INTEL_VENDOR_ID = 0x8086;
// Our own PCI vendor ID; the installation tool also compares its "%04X" text.
inline constexpr USHORT TB_MAKER_VENDOR_ID = 0x1D5A;
// Must stay the four upper-case hex digits of TB_MAKER_VENDOR_ID, since a text comparison does not
// follow a change of the number.
inline constexpr const char* TB_MAKER_VENDOR_TEXT = "1D5A";

// Must equal the number of rows: one row too many does not compile, while one too few leaves a
// zeroed record with a null description at the end.
inline constexpr ULONG TB_CHIP_COUNT = 39;
// Searched in order; the installation tool shows the same descriptions.
inline constexpr TbChipRecord TB_CHIP_TABLE[TB_CHIP_COUNT] = {
{0x1008, "Intel PRO/1000 Grabber Adapter (82544 EI)", 3, 0, 0},
{0x1009, "Intel PRO/1000 Grabber Adapter (82544 EI)", 3, 0, 0},
{0x100C, "Intel PRO/1000 Grabber Adapter (82544 GC)", 3, 0, 0},
{0x100D, "Intel PRO/1000 Grabber Adapter (82544 GC)", 3, 0, 0},
{0x100E, "Intel PRO/1000 Grabber Adapter (82540 EM)", 1, 0, 0},
{0x100F, "Intel PRO/1000 Grabber Adapter (82545 EM)", 4, 0, 1},
{0x1010, "Intel PRO/1000 Grabber Adapter (82546 EB)", 5, 0, 1},
{0x1011, "Intel PRO/1000 Grabber Adapter (82545 EM)", 4, 0, 1},
{0x1012, "Intel PRO/1000 Grabber Adapter (82546 EB)", 5, 0, 1},
{0x1013, "Intel PRO/1000 Grabber Adapter (82541 EI)", 2, 0, 0},
{0x1014, "Intel PRO/1000 Grabber Adapter (82541 ER)", 2, 0, 0},
{0x1015, "Intel PRO/1000 Grabber Adapter (82540 EM)", 1, 0, 0},
{0x1016, "Intel PRO/1000 Grabber Adapter (82540 EP)", 1, 0, 0},
{0x1018, "Intel PRO/1000 Grabber Adapter (82541 EI)", 2, 0, 0},
{0x1019, "Intel PRO/1000 Grabber Adapter (82547 EI)", 6, 1, 0},
{0x101A, "Intel PRO/1000 Grabber Adapter (82547 EI)", 6, 1, 0},
{0x101D, "Intel PRO/1000 Grabber Adapter (82546 EB)", 5, 0, 1},
{0x101E, "Intel PRO/1000 Grabber Adapter (82540 EP)", 1, 0, 0},
{0x1026, "Intel PRO/1000 Grabber Adapter (82545 GM)", 4, 0, 1},
{0x1027, "Intel PRO/1000 Grabber Adapter (82545 GM)", 4, 0, 1},
{0x1028, "Intel PRO/1000 Grabber Adapter (82545 GM)", 4, 0, 1},
{0x1075, "Intel PRO/1000 Grabber Adapter (82547 GI)", 6, 1, 0},
{0x1076, "Intel PRO/1000 Grabber Adapter (82541 GI)", 2, 0, 0},
{0x1077, "Intel PRO/1000 Grabber Adapter (82541 GI)", 2, 0, 0},
{0x1078, "Intel PRO/1000 Grabber Adapter (82541 ER)", 2, 0, 0},
{0x1079, "Intel PRO/1000 Grabber Adapter (82546 EB)", 5, 0, 1},
{0x107A, "Intel PRO/1000 Grabber Adapter (82546 EB)", 5, 0, 1},
{0x107B, "Intel PRO/1000 Grabber Adapter (82546 EB)", 5, 0, 1},
{0x107C, "Intel PRO/1000 Grabber Adapter (82541 PI)", 2, 0, 0},
{0x108A, "Intel PRO/1000 Grabber Adapter (82546 EB)", 5, 0, 1},
{0x105E, "Intel PRO/1000 Grabber Adapter (82571 EB)", 7, 1, 0},
{0x105F, "Intel PRO/1000 Grabber Adapter (82571 EB)", 7, 1, 0},
{0x1060, "Intel PRO/1000 Grabber Adapter (82571 EB)", 7, 1, 0},
{0x107D, "Intel PRO/1000 Grabber Adapter (82572 EI)", 8, 1, 0},
{0x107E, "Intel PRO/1000 Grabber Adapter (82572 EI)", 8, 1, 0},
{0x107F, "Intel PRO/1000 Grabber Adapter (82572 EI)", 8, 1, 0},
{0x108B, "Intel PRO/1000 Grabber Adapter (82572 E)", 8, 1, 0},
{0x108C, "Intel PRO/1000 Grabber Adapter (82572 E)", 8, 1, 0},
{0x109A, "Intel PRO/1000 Grabber Adapter (82573 L)", 9, 1, 0},
};

// The 82571, 82572 and 82573 families sit on PCI Express.
inline constexpr bool TbChipIsPciExpress(ULONG aFamily) { return aFamily >= 7 && aFamily <= 9; }
