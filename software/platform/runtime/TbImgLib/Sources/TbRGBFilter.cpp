/*
 * Keeps one lookup table per colour channel, each with 2^mBitSize entries that start as identity.
 * SetValue changes single entries, while SetMultipliers rewrites all three tables.
 */
#include "TbRGBFilter.h"

#include <algorithm>
#include <cmath>

#include "TbResultCodes.h"

TbRGBFilter::TbRGBFilter(ULONG aBitSize) : mBitSize(std::clamp<ULONG>(aBitSize, 8, 16)) {
  for (auto& lTable : mTables) {
    lTable.resize(1u << mBitSize);
    for (size_t lIndex = 0; lIndex < lTable.size(); ++lIndex) {
      lTable[lIndex] = static_cast<USHORT>(lIndex);
    }
  }
}

TbRGBFilter::~TbRGBFilter() = default;

UCHAR TbRGBFilter::GetValue8(Channel aChannel, ULONG aIndex) const {
  if (aIndex > 255) return 0;
  // Spreads 8-bit indices over a deeper table: at 12 bits, index 255 reads entry 4080 and drops 4
  // bits of the result.
  const ULONG lShift = mBitSize - 8;
  return static_cast<UCHAR>(mTables[aChannel][aIndex << lShift] >> lShift);
}

USHORT TbRGBFilter::GetValue16(Channel aChannel, ULONG aIndex) const {
  if (aIndex >= GetEntryCount()) return 0;
  return mTables[aChannel][aIndex];
}

ULONG TbRGBFilter::SetValue(Channel aChannel, ULONG aIndex, USHORT aValue) {
  if (aIndex >= GetEntryCount()) return TB_RESULT_INVALID_ARGUMENT;
  // TbApplyFilter shifts entries back up to 16 bits, so none may exceed the filter's depth.
  mTables[aChannel][aIndex] = std::min<USHORT>(aValue, static_cast<USHORT>(GetEntryCount() - 1));
  return TB_RESULT_OK;
}

ULONG TbRGBFilter::SetMultipliers(double aRedGain, double aGreenGain, double aBlueGain,
                                  USHORT aRedOffset, USHORT aGreenOffset, USHORT aBlueOffset) {
  const double lGains[3] = {aRedGain, aGreenGain, aBlueGain};
  const USHORT lOffsets[3] = {aRedOffset, aGreenOffset, aBlueOffset};
  // All gains are checked before any table is touched, so a refusal leaves the filter unchanged.
  for (const double lGain : lGains) {
    if (!std::isfinite(lGain)) return TB_RESULT_INVALID_ARGUMENT;
  }
  const double lMaximum = GetEntryCount() - 1;
  for (int lChannel = 0; lChannel < 3; ++lChannel) {
    // Offsets are read as signed, in table units: 0xFFF6 means -10.
    const double lOffset = static_cast<SHORT>(lOffsets[lChannel]);
    std::vector<USHORT>& lTable = mTables[lChannel];
    for (size_t lIndex = 0; lIndex < lTable.size(); ++lIndex) {
      // With 8 bits, gain 1.5 and offset -10, entry 100 becomes 140, entry 200 is held at 255 and
      // entry 5 at 0.
      const double lValue = std::round(lGains[lChannel] * static_cast<double>(lIndex) + lOffset);
      lTable[lIndex] = static_cast<USHORT>(std::clamp(lValue, 0.0, lMaximum));
    }
  }
  return TB_RESULT_OK;
}
