/*
 * Simulates the SI-1920 through the shared Silicon Imaging camera, adding lower limits and an
 * even-value rule in TakeWrite before the base class handles the write.
 */
#include "VidletSI1920Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletSI1920Model::NAME,
                                             [] { return std::make_unique<VidletSI1920Model>(); });

struct Minimum {
  unsigned mRegister;
  unsigned mValue;
};
// Together with the register table this leaves 0xeb only 240 to 246. Registers not listed need no
// entry, as an unsigned value cannot fall below 0.
constexpr Minimum MINIMA[] = {{0xeb, 240}, {0xa0, 1}, {0xcb, 2}};

}  // namespace

// The register list of the SI-1920's manual.
VidletSI1920Model::VidletSI1920Model()
    : VidletSiliconImagingCamera(
          2, 4,
          {{0x70, 0xff, 0xc0},  {0x71, 0xff, 0x20},  {0xfe, 0xff, 0x84},  {0x88, 0xff, 0},    {0xeb, 246, 240},
           {0xb8, 15, 4},       {0xb0, 1023, 0},     {0xf4, 0xff, 0x30},  {0xec, 0xff, 0},    {0x6c, 0xff, 0},
           {0xbc, 511, 60},     {0x3e, 511, 60},     {0x3c, 511, 60},     {0xbe, 511, 60},    {0x73, 255, 128},
           {0xd8, 0x78, 0},     {0xd9, 0x78, 0x78},  {0xda, 0x79, 0},     {0xdb, 0x79, 0x79}, {0x80, 1079, 0},
           {0xa0, 1023, 15},    {0xcb, 255, 28}},
          Answer::BlankLine, true) {}

bool VidletSI1920Model::TakeWrite(const std::string& aDigits) {
  // Two digits of register and four of value; checking them first keeps stoul from throwing.
  if (aDigits.size() != 6 || aDigits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned lNumber = static_cast<unsigned>(std::stoul(aDigits.substr(0, 2), nullptr, 16));
  const unsigned lValue = static_cast<unsigned>(std::stoul(aDigits.substr(2), nullptr, 16));
  for (const Minimum& lMinimum : MINIMA) {
    if (lMinimum.mRegister == lNumber && lValue < lMinimum.mValue) return false;
  }
  // Only 0xd8 and 0xd9 must be even: d80011 (17) is refused, d80010 (16) goes on to the base
  // class.
  if ((lNumber == 0xd8 || lNumber == 0xd9) && lValue % 2 != 0) return false;
  return VidletSiliconImagingCamera::TakeWrite(aDigits);
}

}  // namespace tbhardware
