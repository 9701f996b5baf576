// Colour correction for conversions and the display: one lookup table per colour channel.
//
// A filter of bit size b (8 to 16; smaller sizes are served as 8, larger as 16) has 2^b entries
// per table, each a value of b bits; a new filter maps every entry to itself. Conversions index a
// table with a channel value scaled to b bits and scale the entry back. The 8-bit getters view a
// table as 256 entries of 8 bits (index i reads entry i << (b - 8), shifted down by b - 8).
// Setting an entry above 2^b - 1 stores 2^b - 1; an index outside the table gives 18.
// SetMultipliers fills entry i with gain x i + offset, rounded and limited to 0 .. 2^b - 1;
// offsets are taken as signed 16-bit values (0xFFFF is -1); a gain that is not a finite number
// gives 18 and changes nothing.
#pragma once

#include <vector>

#include "TbObject.h"
#include "Win32Types.h"

class TbRGBFilter : public TbObject {
 public:
  enum Channel { RED = 0, GREEN = 1, BLUE = 2 };

  explicit TbRGBFilter(ULONG aBitSize = 8);
  virtual ~TbRGBFilter();

  ULONG GetBitSize() const { return mBitSize; }
  ULONG GetEntryCount() const { return static_cast<ULONG>(mTables[0].size()); }

  UCHAR GetRedValue8(ULONG aIndex) const { return GetValue8(RED, aIndex); }
  UCHAR GetGreenValue8(ULONG aIndex) const { return GetValue8(GREEN, aIndex); }
  UCHAR GetBlueValue8(ULONG aIndex) const { return GetValue8(BLUE, aIndex); }
  USHORT GetRedValue16(ULONG aIndex) const { return GetValue16(RED, aIndex); }
  USHORT GetGreenValue16(ULONG aIndex) const { return GetValue16(GREEN, aIndex); }
  USHORT GetBlueValue16(ULONG aIndex) const { return GetValue16(BLUE, aIndex); }
  ULONG SetRedValue(ULONG aIndex, USHORT aValue) { return SetValue(RED, aIndex, aValue); }
  ULONG SetGreenValue(ULONG aIndex, USHORT aValue) { return SetValue(GREEN, aIndex, aValue); }
  ULONG SetBlueValue(ULONG aIndex, USHORT aValue) { return SetValue(BLUE, aIndex, aValue); }
  ULONG SetMultipliers(double aRedGain, double aGreenGain, double aBlueGain, USHORT aRedOffset,
                       USHORT aGreenOffset, USHORT aBlueOffset);

  // 0 for an index outside the table.
  UCHAR GetValue8(Channel aChannel, ULONG aIndex) const;
  USHORT GetValue16(Channel aChannel, ULONG aIndex) const;
  ULONG SetValue(Channel aChannel, ULONG aIndex, USHORT aValue);
  // The whole table of a channel, GetEntryCount entries.
  const USHORT* GetTable(Channel aChannel) const { return mTables[aChannel].data(); }

 private:
  ULONG mBitSize;
  std::vector<USHORT> mTables[3];
};
