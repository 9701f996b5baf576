/*
 * Simulates the SI3170, whose writes carry a byte count and low-byte-first data. TakeWrite
 * therefore parses, checks and stores the value itself and does not call the base class.
 */
#include "VidletSI3170Model.h"

#include <cctype>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletSI3170Model::NAME,
                                             [] { return std::make_unique<VidletSI3170Model>(); });

// Empty text counts as not hex.
bool IsHex(const std::string& aText) {
  for (const char lChar : aText) {
    if (!std::isxdigit(static_cast<unsigned char>(lChar))) return false;
  }
  return !aText.empty();
}

}  // namespace

// The register list of the SI3170's manual.
VidletSI3170Model::VidletSI3170Model()
    : VidletSiliconImagingCamera(2, 0,
                                 {{0x81, 0x03, 0x01}, {0xb6, 0x0fff, 0x060c}, {0xb8, 0x0fff, 0x0608},
                                  {0xda, 0x03, 0x01}, {0xdb, 0x03, 0x00}, {0xdc, 0x03, 0x00}, {0xdd, 0x03, 0x00}},
                                 Answer::BlankLine, false),
      mWidths{{0x81, {1, 0}}, {0xb6, {2, 4}}, {0xb8, {2, 4}}, {0xda, {1, 0}},
              {0xdb, {1, 0}}, {0xdc, {1, 0}}, {0xdd, {1, 0}}} {}

// The digits are register, byte count, then the value: b6020c06 writes 0x060c to register 0xb6.
bool VidletSI3170Model::TakeWrite(const std::string& aDigits) {
  if (aDigits.size() < 4 || aDigits.size() % 2 != 0 || !IsHex(aDigits)) return false;
  const unsigned lNumber = static_cast<unsigned>(std::stoul(aDigits.substr(0, 2), nullptr, 16));
  const unsigned lCount = static_cast<unsigned>(std::stoul(aDigits.substr(2, 2), nullptr, 16));
  const auto lWidth = mWidths.find(lNumber);
  // The count must be the register's own width and also match the digits that follow, so two bytes
  // mean eight digits in all.
  if (lWidth == mWidths.end() || lCount != lWidth->second.mBytes || aDigits.size() != 4 + 2 * lCount) return false;
  unsigned lValue = 0;
  for (unsigned lByte = 0; lByte < lCount; ++lByte) {
    lValue |= static_cast<unsigned>(std::stoul(aDigits.substr(4 + 2 * lByte, 2), nullptr, 16)) << (8 * lByte);
  }
  // The lower limit comes from mWidths, the upper from the register list, so a new register has to
  // stand in both.
  if (lValue < lWidth->second.mMinimum || lValue > mMaxima[lNumber]) return false;
  mRegisters[lNumber] = lValue;
  return true;
}

}  // namespace tbhardware
