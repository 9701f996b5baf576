// Every pixel type identifier the system uses, with its sizes.
#pragma once

#include <iterator>
#include <vector>

#include "Win32Types.h"

// One expected row of the size table. mBits and mBytes describe a pixel, except for colour line
// formats, where mBits is one sample's. A packed form rounds mBytes up to whole bytes, so
// mBuffer5x3 cannot be derived from it: 12 bits give mBytes 2, yet a line of 5 takes 60 bits, or 8
// bytes, and three lines take 24, not 30.
struct SizeCase {
  LONGLONG mID;
  USHORT mBits;
  USHORT mBytes;
  ULONG mBuffer5x3;  // bytes of a 5 x 3 image: packed lines end on a byte boundary
};

// Builds the list afresh for each call: first the regular grey identifiers by formula, then the
// irregular rest from a literal table. An identifier added here is picked up by every test that
// loops over the list.
inline std::vector<SizeCase> EveryIdentifier() {
  std::vector<SizeCase> lCases;
  for (LONGLONG lMember = 1; lMember <= 5; ++lMember) {
    // Members 1 to 5 stand for 8, 10, 12, 14 and 16 bits; member 3 gives 8 + 2 x 2 = 12.
    const USHORT lBits = static_cast<USHORT>(8 + 2 * (lMember - 1));
    // None of these flags changes the expected sizes, so the 5 members give 20 rows. Above 8 bits
    // a sample fills two bytes: 15 pixels, 30 bytes.
    for (const LONGLONG lFlags : {0x0, 0x100000, 0x200000, 0x300000}) {
      lCases.push_back({0x10000 + lMember + lFlags, lBits, lBits == 8 ? USHORT{1} : USHORT{2},
                        lBits == 8 ? 15u : 30u});
    }
  }
  const SizeCase lOthers[] = {
      {0x20001, 16, 2, 30},    {0x20002, 24, 3, 45},    {0x20003, 32, 4, 60},
      {0x20004, 48, 6, 90},    {0x20005, 64, 8, 120},   {0x120004, 48, 6, 90},
      {0x120005, 64, 8, 120},  {0x20007, 32, 4, 60},    {0x420002, 24, 3, 45},
      {0x820002, 24, 3, 45},   {0x20010, 8, 1, 15},     {0x20011, 10, 2, 30},
      {0x20012, 12, 2, 30},    {0x20013, 8, 1, 15},     {0x20014, 10, 2, 30},
      {0x20015, 12, 2, 30},    {0x120011, 10, 2, 30},   {0x120012, 12, 2, 30},
      {0x120014, 10, 2, 30},   {0x120015, 12, 2, 30},   {0x220014, 10, 2, 30},
      {0x320014, 10, 2, 30},   {0x410002, 10, 2, 21},   {0x410003, 12, 2, 24},
      {0x420011, 10, 2, 21},   {0x420012, 12, 2, 24},   {0x420014, 10, 2, 21},
      {0x420015, 12, 2, 24},   {0x40001, 16, 2, 30},    {0x40002, 20, 4, 60},
      {0x140001, 16, 2, 30},   {0x140002, 20, 4, 60},   {0x240001, 16, 2, 30},
      {0x240002, 20, 4, 60},   {0x340001, 16, 2, 30},   {0x340002, 20, 4, 60},
      {0x40005, 24, 3, 45},    {0x440005, 24, 3, 45},   {0x80001, 8, 1, 15},
      {0x1010001, 8, 1, 15},   {0x1020010, 8, 1, 15},   {0x1410002, 10, 2, 21},
      {0x1410003, 12, 2, 24},  {0x1420011, 10, 2, 21},  {0x2010001, 8, 1, 15},
      {0x2020010, 8, 1, 15},   {0x2020013, 8, 1, 15},   {0x2410002, 10, 2, 21},
      {0x2420011, 10, 2, 21},  {0x2420014, 10, 2, 21},  {0x4010001, 8, 1, 15},
      {0x4020010, 8, 1, 15},   {0x4020013, 8, 1, 15},   {0x4410002, 10, 2, 21},
      {0x4420011, 10, 2, 21},  {0x4420014, 10, 2, 21},  {0x10010001, 8, 1, 15},
      // Colour line formats: the bit size is one sample's; packed 10 and 12-bit ones are bit
      // streams of 30 and 36 bits per pixel.
      {0x20008, 10, 6, 90},    {0x20009, 10, 8, 120},   {0x2000A, 8, 3, 45},
      {0x2000C, 12, 6, 90},    {0x120008, 10, 6, 90},   {0x12000C, 12, 6, 90},
      {0x420008, 10, 4, 57},   {0x42000A, 8, 3, 45},    {0x42000C, 12, 5, 69},
  };
  lCases.insert(lCases.end(), std::begin(lOthers), std::end(lOthers));
  return lCases;
}
