/*
 * Answers one-letter settings commands and the report request of a line-scan camera, in a
 * monochrome and a colour form. Static registration objects tie each model name to a factory that
 * picks the form. The constructor fills a table of range and value by letter, OnFrame checks
 * commands against it, and ReportLocked prints it in a fixed order. The public accessors take
 * mLock, which is not recursive, so code already holding it must use ReportLocked instead of
 * Report.
 */
#include "VidletAviivaCamera.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sM2(VidletAviivaCamera::AVIIVA_M2, [] {
  return std::make_unique<VidletAviivaCamera>(false);
});
const VidletCameraRegistration sC2(VidletAviivaCamera::AVIIVA_C2, [] {
  return std::make_unique<VidletAviivaCamera>(true);
});

const char ACKNOWLEDGE[] = ">OK\r";
const char REFUSAL[] = "?\r";
// The report's order: the colour mode stands before the output format.
const char REPORT_ORDER[] = "EGABOPYSHTIM";

}  // namespace

VidletAviivaCamera::VidletAviivaCamera(bool aColour)
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})), mColour(aColour) {
  SetCameraLine(VidletLineOf(LINE));
  // Each entry holds the minimum, the maximum and the starting value, in that order; both limits
  // are themselves accepted.
  mSettings['E'] = {0, 1, 1};
  mSettings['G'] = {0, 851, 100};
  mSettings['A'] = {0, 851, 200};
  mSettings['B'] = {0, 851, 200};
  mSettings['O'] = {0, 15, 4};
  mSettings['P'] = {0, 15, 4};
  // Without this entry the monochrome form refuses the letter and leaves it out of its report,
  // with no further test of the colour flag.
  if (aColour) mSettings['Y'] = {0, 1, 1};
  mSettings['S'] = {0, 2, 2};
  mSettings['H'] = {0, 10, 3};
  mSettings['T'] = {0, 1, 0};
  mSettings['I'] = {5, 13000, 100};
  mSettings['M'] = {1, 4, 1};
}

long VidletAviivaCamera::Value(char aLetter) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aLetter);
  return lAt == mSettings.end() ? -1 : lAt->second.mValue;
}

void VidletAviivaCamera::Preset(char aLetter, long aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aLetter);
  if (lAt != mSettings.end()) lAt->second.mValue = aValue;
}

std::string VidletAviivaCamera::Report() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return ReportLocked();
}

std::string VidletAviivaCamera::ReportLocked() const {
  std::string lReport = mColour ? "Aviiva C2 CL colour line scan camera, firmware 2.1\r"
                             : "Aviiva M2 CL line scan camera, firmware 2.1\r";
  // The map would give the letters alphabetically, so this string sets the order. A letter without
  // a setting is passed over, as Y is on the monochrome form.
  for (const char* lLetter = REPORT_ORDER; *lLetter != '\0'; ++lLetter) {
    const auto lAt = mSettings.find(*lLetter);
    if (lAt != mSettings.end()) lReport += std::string(1, *lLetter) + "=" + std::to_string(lAt->second.mValue) + "\r";
  }
  return lReport + ACKNOWLEDGE;
}

void VidletAviivaCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletAviivaCamera::RefusalOf(const VidletBytes&) const {
  return VidletBytes(REFUSAL, REFUSAL + sizeof REFUSAL - 1);
}

void VidletAviivaCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const std::string lText(aFrame.begin(), aFrame.end() - 1);
  if (lText == "!=3") {
    const std::string lReport = ReportLocked();
    aReply.push_back({VidletBytes(lReport.begin(), lReport.end()), mDelayMs});
    return;
  }
  bool lTaken = false;
  // The shortest command that can set something has three characters: a letter, the equals sign
  // and one digit. "G=" and "G1" therefore fail here, before any lookup.
  if (lText.size() >= 3 && lText[1] == '=') {
    const auto lAt = mSettings.find(lText[0]);
    const std::string lNumber = lText.substr(2);
    // Nine digits at most keep stol within a 32-bit long, so it cannot throw. A minus sign is not
    // a digit, so negative numbers are refused.
    const bool lDigits = !lNumber.empty() && lNumber.size() <= 9 &&
                         lNumber.find_first_not_of("0123456789") == std::string::npos;
    if (lAt != mSettings.end() && lDigits) {
      const long lValue = std::stol(lNumber);
      // With the range 0 to 851, "G=851" is stored, while "G=852" leaves the old value in place
      // and falls through to the refusal.
      if (lValue >= lAt->second.mMinimum && lValue <= lAt->second.mMaximum) {
        lAt->second.mValue = lValue;
        lTaken = true;
      }
    }
  }
  const VidletBytes lAnswer = lTaken ? VidletBytes(ACKNOWLEDGE, ACKNOWLEDGE + sizeof ACKNOWLEDGE - 1) : RefusalOf(aFrame);
  aReply.push_back({lAnswer, mDelayMs});
}

}  // namespace tbhardware
