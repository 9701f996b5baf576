/*
 * Turns the command line into device settings and converts addresses between text and binary.
 * ParseVidletOptions walks the arguments once, writes each value into the settings as it goes and
 * stops at the first error. IPv4 addresses are kept with the first number in the lowest byte, an
 * order the parser, the formatter and the default MAC all rely on.
 */
#include "VidletSettings.h"

#include <algorithm>
#include <cstdio>

#include "TbAddressText.h"
#include "TbByteOrder.h"

namespace tbhardware {

namespace {

bool ParseNumber(const std::string& aText, ULONG aMaximum, ULONG& aValue) {
  // An empty text would otherwise pass as 0.
  if (aText.empty() || aText.size() > 10) return false;
  ULONG lValue = 0;
  for (char lChar : aText) {
    if (lChar < '0' || lChar > '9') return false;
    lValue = lValue * 10 + static_cast<ULONG>(lChar - '0');
    // Checked after each digit, so with a maximum of 255 the value never grows past 2559 and
    // cannot overflow.
    if (lValue > aMaximum) return false;
  }
  aValue = lValue;
  return true;
}

}  // namespace

bool ParseIPv4(const std::string& aText, ULONG& aAddress) {
  // The system's address reader takes the bracketed form and looks at nothing after the
  // fourth number: the option is held to exactly four numbers and three dots.
  if (aText.empty() || aText.find_first_not_of("0123456789.") != std::string::npos ||
      std::count(aText.begin(), aText.end(), '.') != 3 || aText.back() == '.') {
    return false;
  }
  UCHAR lOctets[4];
  if (!TbReadIPText(("[" + aText + "]").c_str(), lOctets)) return false;
  // First number in the lowest byte: the octets read as a little-endian word.
  aAddress = TbGetLE32(lOctets);
  return true;
}

std::string FormatIPv4(ULONG aAddress) {
  char lText[16];
  std::snprintf(lText, sizeof(lText), "%u.%u.%u.%u", aAddress & 0xFF, (aAddress >> 8) & 0xFF,
                (aAddress >> 16) & 0xFF, aAddress >> 24);
  return lText;
}

bool ParseMAC(const std::string& aText, UCHAR aMAC[6]) {
  // 17 characters are six pairs of digits and five separators; the length check keeps out trailing
  // text.
  return aText.size() == 17 && TbReadMACText(aText.c_str(), aMAC);
}

std::string FormatMAC(const UCHAR aMAC[6]) { return TbFormatAdapterMAC(aMAC).c_str_ascii(); }

void DefaultMAC(ULONG aAddress, UCHAR aMAC[6]) {
  // This value marks the address as locally administered, so it does not claim a vendor's range.
  aMAC[0] = 0x02;
  aMAC[1] = 0x56;
  TbPutLE32(aMAC + 2, aAddress);
}

const char* VidletUsage() {
  return "usage: vidlet-device [--address A.B.C.D] [--module N] [--sub N] [--name TEXT]\n"
         "                     [--mac AA:BB:CC:DD:EE:FF] [--no-set-ip] [--assign-address]\n"
         "  --address    the device's IP address; its ports 20200-20202 are bound there\n"
         "               (default 127.0.0.1)\n"
         "  --module     module number, 0-255 (default 255)\n"
         "  --sub        sub-module number, 0-255 (default 0)\n"
         "  --name       device name in the identify answer, at most 32 characters\n"
         "  --mac        Ethernet address (default 02:56 and the four address numbers)\n"
         "  --no-set-ip  do not listen on UDP port 68 for the set-IP answer\n"
         "  --assign-address\n"
         "               put an address taken from a set-IP answer on the interface of the\n"
         "               device's address (in a network namespace of its own; needs root)\n";
}

bool ParseVidletOptions(const std::vector<std::string>& aArguments, VidletSettings& aSettings,
                        std::string& aError) {
  // An empty error with a false result means that help was asked for, so the caller must tell the
  // two apart by aError. After a failure the settings may already hold the options read before it.
  aError.clear();
  for (std::size_t lIndex = 0; lIndex < aArguments.size(); ++lIndex) {
    const std::string& lOption = aArguments[lIndex];
    if (lOption == "--help" || lOption == "-h") return false;
    if (lOption == "--no-set-ip") {
      aSettings.mListenSetIP = false;
      continue;
    }
    if (lOption == "--assign-address") {
      aSettings.mAssignAddress = true;
      continue;
    }
    if (lIndex + 1 >= aArguments.size()) {
      aError = lOption.rfind("--", 0) == 0 ? lOption + " needs a value"
                                           : "unknown option " + lOption;
      return false;
    }
    // The next argument is taken as the value whatever it looks like, so "--name --sub" names the
    // device "--sub". The index moves on here so that the value is not read as an option.
    const std::string& lValue = aArguments[++lIndex];
    // Parsed into a wider variable first, so the range is checked before the cast to one byte.
    ULONG lNumber = 0;
    if (lOption == "--address") {
      if (!ParseIPv4(lValue, aSettings.mAddress)) {
        aError = "--address should be in the form a.b.c.d, each number up to 255: " + lValue;
        return false;
      }
    } else if (lOption == "--module" || lOption == "--sub") {
      if (!ParseNumber(lValue, 255, lNumber)) {
        aError = lOption + " should be a number from 0 to 255: " + lValue;
        return false;
      }
      (lOption == "--module" ? aSettings.mModuleID : aSettings.mSubID) =
          static_cast<UCHAR>(lNumber);
    } else if (lOption == "--name") {
      if (lValue.size() > 32) {
        aError = "--name holds at most 32 characters";
        return false;
      }
      aSettings.mName = lValue;
    } else if (lOption == "--mac") {
      if (!ParseMAC(lValue, aSettings.mMAC)) {
        aError = "--mac should be in the form AA:BB:CC:DD:EE:FF: " + lValue;
        return false;
      }
      aSettings.mHasMAC = true;
    } else {
      aError = "unknown option " + lOption;
      return false;
    }
  }
  // Done after the loop, because --address may come anywhere in the arguments and the default MAC
  // needs its final value.
  if (!aSettings.mHasMAC) DefaultMAC(aSettings.mAddress, aSettings.mMAC);
  return true;
}

}  // namespace tbhardware
