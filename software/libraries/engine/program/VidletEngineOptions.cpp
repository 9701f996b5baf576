/*
 * Turns the command line into a VidletEngineOptions in one pass over name and value pairs, then
 * checks what depends on several options together. The two local parsers check a single value and
 * leave their output alone when they refuse it. The first error ends the pass with false and a
 * text in aError; options read before it stay set. A repeated option overrides the earlier one,
 * except --allow-host, which collects.
 */
#include "VidletEngineOptions.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

namespace {

bool ParseNumber(const std::string& aText, ULONG aMinimum, ULONG aMaximum, ULONG& aValue) {
  if (aText.empty()) return false;
  char* lEnd = nullptr;
  const unsigned long long lValue = std::strtoull(aText.c_str(), &lEnd, 10);
  // The end pointer must reach the terminator, so "12x" is refused. The sign is tested separately
  // because strtoull accepts a minus and wraps the value. A number too large for it comes back as
  // the largest value and fails the maximum.
  if (*lEnd != '\0' || aText[0] == '-' || lValue < aMinimum || lValue > aMaximum) return false;
  aValue = static_cast<ULONG>(lValue);
  return true;
}

bool ParseAddress(const std::string& aText, ULONG& aAddress) {
  in_addr lAddress{};
  if (inet_pton(AF_INET, aText.c_str(), &lAddress) != 1) return false;
  std::memcpy(&aAddress, &lAddress, 4);  // network order: first number in the lowest byte
  return true;
}

}  // namespace

bool ParseVidletEngineOptions(const std::vector<std::string>& aArguments, VidletEngineOptions& aOptions,
                              std::string& aError) {
  for (std::size_t i = 0; i < aArguments.size(); ++i) {
    const std::string& lName = aArguments[i];
    // Takes no value and does not stop the pass, so a later bad option is still reported. Directly
    // after another option, "--help" is taken as that option's value.
    if (lName == "--help") {
      aOptions.mHelp = true;
      continue;
    }
    if (i + 1 >= aArguments.size()) {
      // The last argument has no partner: a leading "--" is reported as a missing value, even if
      // the name is unknown, and other text as an unknown option.
      aError = lName.rfind("--", 0) == 0 ? lName + " needs a value" : "unknown option " + lName;
      return false;
    }
    const std::string& lValue = aArguments[++i];
    ULONG lNumber = 0;
    bool lGood = true;
    if (lName == "--interface") {
      aOptions.mInterface = lValue;
    } else if (lName == "--address") {
      // Parsed only to check the form; the text itself is kept, as that is what gets written to
      // GrabNic's settings.
      lGood = ParseAddress(lValue, lNumber);
      aOptions.mAddress = lValue;
    } else if (lName == "--width") {
      lGood = ParseNumber(lValue, 1, 0xFFFF, aOptions.mWidth);
    } else if (lName == "--height") {
      lGood = ParseNumber(lValue, 1, 0xFFFF, aOptions.mHeight);
    } else if (lName == "--bytes-per-pixel") {
      lGood = ParseNumber(lValue, 1, 4, aOptions.mBytesPerPixel);
    } else if (lName == "--images") {
      aOptions.mImages = lValue;
    } else if (lName == "--bandwidth") {
      lGood = ParseNumber(lValue, 1, 120000000, aOptions.mBandwidth);
    } else if (lName == "--module") {
      // Goes through lNumber because the field is one byte wide; the range check makes the
      // narrowing lossless.
      lGood = ParseNumber(lValue, 0, 255, lNumber);
      aOptions.mModuleID = static_cast<UCHAR>(lNumber);
    } else if (lName == "--allow-host") {
      lGood = ParseAddress(lValue, lNumber);
      aOptions.mControlHosts.push_back(lNumber);
    } else {
      aError = "unknown option " + lName;
      return false;
    }
    if (!lGood) {
      aError = "invalid value \"" + lValue + "\" for " + lName;
      return false;
    }
  }
  // Help needs neither an interface nor a usable image size.
  if (aOptions.mHelp) return true;
  if (aOptions.mInterface.empty()) {
    aError = "--interface is needed";
    return false;
  }
  // The 1ull factor makes the product 64 bits wide, as 65535 x 65535 x 4 does not fit in 32.
  const unsigned long long lSize =
      1ull * aOptions.mWidth * aOptions.mHeight * aOptions.mBytesPerPixel;
  // 640 x 480 x 1 is 307200, or 9600 times 32, and passes; 10 x 10 x 1 leaves 4 and is refused
  // here, before the grabber would refuse it.
  if (lSize % 32 != 0) {
    aError = "the image size (width x height x bytes per pixel) must be a multiple of 32";
    return false;
  }
  return true;
}

const char* VidletEngineUsage() {
  return "usage: vidlet-engine --interface IF [options]\n"
         "  The PC as a video source: GrabNic on the interface, the software engine on it,\n"
         "  one image to whoever triggers, as a Vidlet sends it.\n"
         "  --address A          the adapter's address (else GrabNic's setting, 192.168.2.1)\n"
         "  --width W --height H --bytes-per-pixel B   the image (640 x 480 x 1)\n"
         "  --images DIR         raw images of exactly that size, in name order, over and over\n"
         "                       (else a test pattern)\n"
         "  --bandwidth B        bytes per second, at most 120000000\n"
         "  --module N           the module number the identify answer reports\n"
         "  --allow-host A       a host besides the controlling one that may write and trigger\n"
         "                       (repeatable)\n";
}
