#include "TbLUTText.h"

#include <boost/spirit/home/x3.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tbphotonfocus {

namespace {

namespace x3 = boost::spirit::x3;

// A code: one or more hexadecimal digits that fit 32 bits; codes are separated by white
// space (blank, tab, CR, LF, VT, FF).
const x3::uint_parser<uint32_t, 16, 1, -1> sCode{};
const auto sText = *(x3::omit[*x3::space] >> sCode);

constexpr uint32_t MAX_CODE = 0xFF;
constexpr int LINE_CODES = 16;

}  // namespace

std::string FormatLUT(const UCHAR* aData) {
  std::string lText;
  lText.reserve(LUT_CODES * 3 + LUT_CODES / LINE_CODES);
  for (int lAt = 0; lAt < LUT_CODES; ++lAt) {
    char lByte[4];
    std::snprintf(lByte, sizeof lByte, "%02X", aData[lAt]);
    if (lAt % LINE_CODES != 0) lText += ' ';
    lText += lByte;
    if (lAt % LINE_CODES == LINE_CODES - 1) lText += "\r\n";
  }
  return lText;
}

bool ParseLUT(const std::string& aText, UCHAR* aData) {
  std::vector<uint32_t> lCodes;
  auto lAt = aText.begin();
  x3::parse(lAt, aText.end(), sText, lCodes);  // where reading stopped does not matter
  if (lCodes.size() != static_cast<size_t>(LUT_CODES)) return false;
  for (uint32_t lCode : lCodes) {
    if (lCode > MAX_CODE) return false;
  }
  for (int lIndex = 0; lIndex < LUT_CODES; ++lIndex) aData[lIndex] = static_cast<UCHAR>(lCodes[lIndex]);
  return true;
}

}  // namespace tbphotonfocus
