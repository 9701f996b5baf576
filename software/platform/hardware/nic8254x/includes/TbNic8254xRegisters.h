// Register offsets and bits of the Intel 8254x family that the controller model implements
// and the adapter layer programs. Offsets are bytes into the register window.
#pragma once

#include "Win32Types.h"

namespace nic8254x {

inline constexpr ULONG CTRL = 0x0000;
inline constexpr ULONG STATUS = 0x0008;
inline constexpr ULONG EERD = 0x0014;
inline constexpr ULONG MDIC = 0x0020;
inline constexpr ULONG FCAL = 0x0028;
inline constexpr ULONG FCAH = 0x002C;
inline constexpr ULONG FCT = 0x0030;
inline constexpr ULONG ICR = 0x00C0;
inline constexpr ULONG ICS = 0x00C8;
inline constexpr ULONG IMS = 0x00D0;
inline constexpr ULONG IMC = 0x00D8;
inline constexpr ULONG RCTL = 0x0100;
inline constexpr ULONG FCTTV = 0x0170;
inline constexpr ULONG TCTL = 0x0400;
inline constexpr ULONG TIPG = 0x0410;
inline constexpr ULONG AIT = 0x0458;
inline constexpr ULONG PBA = 0x1000;
inline constexpr ULONG FCRTL = 0x2160;
inline constexpr ULONG FCRTH = 0x2168;
inline constexpr ULONG RDBAL = 0x2800;
inline constexpr ULONG RDBAH = 0x2804;
inline constexpr ULONG RDLEN = 0x2808;
inline constexpr ULONG RDH = 0x2810;
// Head and tail equal means that no descriptor is free, so one always stays unused: a ring of 4
// with RDH 0 and RDT 3 offers 3.
inline constexpr ULONG RDT = 0x2818;
inline constexpr ULONG RDTR = 0x2820;
inline constexpr ULONG RXDCTL = 0x2828;
inline constexpr ULONG RSRPD = 0x2C00;
inline constexpr ULONG TDBAL = 0x3800;
inline constexpr ULONG TDBAH = 0x3804;
inline constexpr ULONG TDLEN = 0x3808;
inline constexpr ULONG TDH = 0x3810;
inline constexpr ULONG TDT = 0x3818;
inline constexpr ULONG TXDCTL = 0x3828;
inline constexpr ULONG MPC = 0x4010;   // missed packets (clear on read)
inline constexpr ULONG GPRC = 0x4074;  // good packets received (clear on read)
inline constexpr ULONG GPTC = 0x4080;  // good packets transmitted (clear on read)
// A 12-bit hash picks the bit: its upper 7 bits choose the register and its low 5 bits the
// position, so hash 0x90 (144) is bit 16 of register 4, at 0x5210.
inline constexpr ULONG MTA = 0x5200;   // 128 registers
inline constexpr ULONG RAL0 = 0x5400;  // RAL n at 0x5400 + 8n, RAH n 4 bytes later
// Address bytes 4 and 5 sit in the low half, low byte first, beside RAH_AV. A station ending in
// 44:55 reads 0x80005544.
inline constexpr ULONG RAH0 = 0x5404;
inline constexpr ULONG RECEIVE_ADDRESSES = 16;
inline constexpr ULONG WINDOW_SIZE = 0x20000;

// CTRL
inline constexpr ULONG CTRL_FD = 1u << 0;
inline constexpr ULONG CTRL_ASDE = 1u << 5;
inline constexpr ULONG CTRL_SLU = 1u << 6;
inline constexpr ULONG CTRL_RST = 1u << 26;
inline constexpr ULONG CTRL_RFCE = 1u << 27;
inline constexpr ULONG CTRL_TFCE = 1u << 28;
// The literal must be unsigned, since bit 31 does not fit a positive int.
inline constexpr ULONG CTRL_PHY_RST = 1u << 31;
// STATUS
inline constexpr ULONG STATUS_FD = 1u << 0;
inline constexpr ULONG STATUS_LU = 1u << 1;
// A value of a two-bit field (bits 6 and 7), not a flag of its own.
inline constexpr ULONG STATUS_SPEED_1000 = 2u << 6;
// MDIC
inline constexpr ULONG MDIC_OP_WRITE = 1u << 26;
// Operation codes share one field, so use exactly one: ORing read and write gives 3, which is
// neither. The data takes the low 16 bits, the PHY register starts at bit 16 and the PHY address
// at bit 21.
inline constexpr ULONG MDIC_OP_READ = 2u << 26;
// Writing an operation starts it; poll for this bit before using the data or MDIC_ERROR.
inline constexpr ULONG MDIC_READY = 1u << 28;
inline constexpr ULONG MDIC_ERROR = 1u << 30;
// Interrupt causes
inline constexpr ULONG ICR_TXDW = 1u << 0;
inline constexpr ULONG ICR_TXQE = 1u << 1;
inline constexpr ULONG ICR_LSC = 1u << 2;
inline constexpr ULONG ICR_RXDMT0 = 1u << 4;
inline constexpr ULONG ICR_RXO = 1u << 6;
inline constexpr ULONG ICR_RXT0 = 1u << 7;
inline constexpr ULONG ICR_SRPD = 1u << 16;
// RCTL
inline constexpr ULONG RCTL_EN = 1u << 1;
inline constexpr ULONG RCTL_UPE = 1u << 3;
inline constexpr ULONG RCTL_MPE = 1u << 4;
inline constexpr ULONG RCTL_LPE = 1u << 5;
inline constexpr ULONG RCTL_BAM = 1u << 15;
inline constexpr ULONG RCTL_BSEX = 1u << 25;
// Without this bit the 4 CRC bytes are stored and counted too, so a 100-byte frame reports length
// 104.
inline constexpr ULONG RCTL_SECRC = 1u << 26;
// TCTL
inline constexpr ULONG TCTL_EN = 1u << 1;
inline constexpr ULONG TCTL_PSP = 1u << 3;
// RAH
inline constexpr ULONG RAH_AV = 1u << 31;
// EERD
inline constexpr ULONG EERD_START = 1u << 0;
// The word address goes in from bit 8 and the data comes back in the upper 16 bits, so word 2 is
// requested with 0x201.
inline constexpr ULONG EERD_DONE = 1u << 4;

// Legacy descriptors (16 bytes, little-endian).
inline constexpr ULONG DESCRIPTOR_SIZE = 16;
inline constexpr UCHAR RXD_STAT_DD = 0x01;
// Set only on the last descriptor of a frame; earlier ones of a spanning frame carry DD alone.
inline constexpr UCHAR RXD_STAT_EOP = 0x02;
inline constexpr UCHAR RXD_STAT_VP = 0x08;
inline constexpr UCHAR TXD_CMD_EOP = 0x01;
inline constexpr UCHAR TXD_CMD_IFCS = 0x02;
inline constexpr UCHAR TXD_CMD_RS = 0x08;
inline constexpr UCHAR TXD_STAT_DD = 0x01;

}  // namespace nic8254x
