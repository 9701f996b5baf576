/*
 * Simulates the SI-640 through the shared Silicon Imaging camera; TakeWrite refuses malformed
 * writes and values below a register's lower limit, and hands the rest to the base class.
 */
#include "VidletSI640Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletSI640Model::NAME,
                                             [] { return std::make_unique<VidletSI640Model>(); });

struct Minimum {
  unsigned mRegister;
  unsigned mValue;
};
// Lower ends of the ranges whose upper ends stand in the register table: register 0x09 runs from 2
// to 502. A register missing here may go down to 0.
constexpr Minimum MINIMA[] = {{0x01, 1}, {0x02, 1}, {0x03, 1}, {0x04, 1}, {0x06, 1}, {0x09, 2},
                              {0x2b, 1}, {0x2c, 1}, {0x2d, 1}, {0x2e, 1}};

}  // namespace

// The register list of the SI-640's manual.
VidletSI640Model::VidletSI640Model()
    : VidletSiliconImagingCamera(2, 4,
                                 {{0x01, 481, 1},    {0x02, 649, 9},    {0x03, 481, 481}, {0x04, 649, 649},
                                  {0x05, 255, 0},    {0x06, 255, 1},    {0x07, 0xff, 0},  {0x08, 255, 0},
                                  {0x09, 502, 479},  {0x0a, 0xff, 0},   {0x15, 0xff, 0x0a}, {0x17, 15, 6},
                                  {0x2b, 18, 3},     {0x2c, 18, 3},     {0x2d, 18, 3},    {0x2e, 18, 3},
                                  {0x35, 1, 1}},
                                 Answer::BlankLine, false) {}

bool VidletSI640Model::TakeWrite(const std::string& aDigits) {
  // Must come before the parsing, which relies on two register digits followed by four value
  // digits.
  if (aDigits.size() != 6 || aDigits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned lNumber = static_cast<unsigned>(std::stoul(aDigits.substr(0, 2), nullptr, 16));
  const unsigned lValue = static_cast<unsigned>(std::stoul(aDigits.substr(2), nullptr, 16));
  for (const Minimum& lMinimum : MINIMA) {
    // 090001 is refused, 090002 goes on.
    if (lMinimum.mRegister == lNumber && lValue < lMinimum.mValue) return false;
  }
  return VidletSiliconImagingCamera::TakeWrite(aDigits);
}

}  // namespace tbhardware
