/*
 * Simulates two cameras with one class, the constructor's flag choosing the register table and the
 * registered name. TakeWrite adds lower limits and even or odd rules to what the shared camera
 * does, and passes on only writes that meet them.
 */
#include "VidletSI1300Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sSI1300(VidletSI1300Model::NAME_SI1300,
                                       [] { return std::make_unique<VidletSI1300Model>(false); });
const VidletCameraRegistration sSI3300(VidletSI1300Model::NAME_SI3300,
                                       [] { return std::make_unique<VidletSI1300Model>(true); });

// The limits follow the sensor size: 0x3ff and 0x4ff are 1023 and 1279, 0x5ff and 0x7ff are 1535
// and 2047. Both cameras share the first nine registers and differ in the two added at the end.
std::vector<VidletSiliconImagingCamera::RegisterSpec> RegistersOf(bool aIsSI3300) {
  const unsigned lLastRow = aIsSI3300 ? 0x5ff : 0x3ff;
  const unsigned lLastColumn = aIsSI3300 ? 0x7ff : 0x4ff;
  std::vector<VidletSiliconImagingCamera::RegisterSpec> lRegisters = {
      {0x01, lLastRow, 0x0014},  {0x02, lLastColumn, 0x000c}, {0x03, lLastRow, lLastRow},
      {0x04, lLastColumn, lLastColumn}, {0x09, 0xffff, 0x0271},
      {0x2b, 103, 8},            {0x2c, 103, 8},              {0x2d, 103, 8}, {0x2e, 103, 8}};
  if (aIsSI3300) {
    lRegisters.push_back({0x22, 0x22, 0});
    lRegisters.push_back({0x23, 0x22, 0});
  } else {
    lRegisters.push_back({0x1e, 0x013c, 0});
    lRegisters.push_back({0x20, 0x0119, 0x0101});
  }
  return lRegisters;
}

}  // namespace

// The register list of the SI-1300's and SI-3300's manuals.
VidletSI1300Model::VidletSI1300Model(bool aIsSI3300)
    : VidletSiliconImagingCamera(2, 4, RegistersOf(aIsSI3300), Answer::Prompt, false),
      mMinima{{0x03, 3}, {0x04, 1}, {0x2b, 8}, {0x2c, 8}, {0x2d, 8}, {0x2e, 8}} {}

bool VidletSI1300Model::TakeWrite(const std::string& aDigits) {
  // Exactly two register digits and four value digits, checked first because stoul throws on text
  // without digits.
  if (aDigits.size() != 6 || aDigits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned lNumber = static_cast<unsigned>(std::stoul(aDigits.substr(0, 2), nullptr, 16));
  const unsigned lValue = static_cast<unsigned>(std::stoul(aDigits.substr(2), nullptr, 16));
  const auto lMinimum = mMinima.find(lNumber);
  if (lMinimum != mMinima.end() && lValue < lMinimum->second) return false;
  // Registers 1 and 2 take even values only, 3 and 4 odd ones: 020011 is refused since 0x11 is 17,
  // while 040011 passes this check.
  if ((lNumber == 0x01 || lNumber == 0x02) && lValue % 2 != 0) return false;
  if ((lNumber == 0x03 || lNumber == 0x04) && lValue % 2 == 0) return false;
  return VidletSiliconImagingCamera::TakeWrite(aDigits);
}

}  // namespace tbhardware
