/*
 * Turns command-line arguments into the settings of a simulated unit and then applies them to it.
 * TakeVidletUnitOptions picks out the options it knows, checks each value with the small readers
 * above it, and leaves the other arguments to the caller. VidletUnitPeripherals then configures
 * the unit and owns the echo peer, camera, decoder and I2C chips that it plugs in. The unit has to
 * outlive that object, whose destructor unplugs them again.
 */
#include "VidletUnitOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "VidletCameraRegistry.h"
#include "VidletUnit.h"

namespace tbhardware {

namespace {

// Accepts digits only, without sign or spaces. The limit of 12 characters keeps the sum at
// 999999999999 or less, so the multiplication cannot overflow 64 bits; leading zeros count towards
// it. On failure aValue is unchanged.
bool ReadUnsigned(const std::string& aText, ULONGLONG aMaximum, ULONGLONG& aValue) {
  if (aText.empty() || aText.size() > 12) return false;
  ULONGLONG lValue = 0;
  for (char lChar : aText) {
    if (lChar < '0' || lChar > '9') return false;
    lValue = lValue * 10 + static_cast<ULONGLONG>(lChar - '0');
  }
  if (lValue > aMaximum) return false;
  aValue = lValue;
  return true;
}

bool ReadChance(const std::string& aText, double& aValue) {
  char* lEnd = nullptr;
  const double lValue = std::strtod(aText.c_str(), &lEnd);
  // The end pointer must have reached the terminator, so "0.5x" is refused. Writing the range as a
  // negated condition also refuses NaN, for which both comparisons are false.
  if (aText.empty() || *lEnd != '\0' || !(lValue >= 0.0 && lValue <= 1.0)) return false;
  aValue = lValue;
  return true;
}

// "WxHxB".
bool ReadImage(const std::string& aText, VidletUnitOptions& aOptions) {
  // For "640x480x2" the separators are at 3 and 7, which gives "640", "480" and "2". A third "x"
  // would land in the last piece and fail as a non-digit.
  const size_t lFirst = aText.find('x');
  const size_t lSecond = lFirst == std::string::npos ? lFirst : aText.find('x', lFirst + 1);
  if (lSecond == std::string::npos) return false;
  ULONGLONG lWidth = 0, lHeight = 0, lBytes = 0;
  if (!ReadUnsigned(aText.substr(0, lFirst), 65535, lWidth) ||
      !ReadUnsigned(aText.substr(lFirst + 1, lSecond - lFirst - 1), 65535, lHeight) ||
      !ReadUnsigned(aText.substr(lSecond + 1), 4, lBytes)) {
    return false;
  }
  // Assigned only after all three numbers have been read, so a bad text does not leave a
  // half-changed geometry.
  aOptions.mWidth = static_cast<ULONG>(lWidth);
  aOptions.mHeight = static_cast<ULONG>(lHeight);
  aOptions.mBytesPerPixel = static_cast<ULONG>(lBytes);
  return true;
}

}  // namespace

namespace {

// "7=1,11=0": identifiers 5 to 255 of block 0, each with a value 0 or 1.
bool ReadCameraInputs(const std::string& aText, std::vector<std::pair<UCHAR, LONG>>& aInputs) {
  std::vector<std::pair<UCHAR, LONG>> lInputs;
  size_t lAt = 0;
  // The comparison includes the end of the text on purpose: an empty text, or one ending in a
  // comma, gives one more empty item, which is refused for lack of "=". For "7=1,11=0" the
  // position goes 0, 4, 9 and the loop ends.
  while (lAt <= aText.size()) {
    const size_t lEnd = std::min(aText.find(',', lAt), aText.size());
    const std::string lItem = aText.substr(lAt, lEnd - lAt);
    const size_t lEqual = lItem.find('=');
    ULONGLONG lIdentifier = 0, lValue = 0;
    if (lEqual == std::string::npos || !ReadUnsigned(lItem.substr(0, lEqual), 255, lIdentifier) || lIdentifier <= 4 ||
        !ReadUnsigned(lItem.substr(lEqual + 1), 1, lValue)) {
      return false;
    }
    lInputs.emplace_back(static_cast<UCHAR>(lIdentifier), static_cast<LONG>(lValue));
    lAt = lEnd + 1;
  }
  // Replaces the whole list, and only on success. A second --camera-inputs therefore overrides the
  // first instead of adding to it.
  aInputs = lInputs;
  return true;
}

}  // namespace

// Arguments that are not options of the unit keep their order and are left in aArguments. On
// failure aArguments is untouched, but aOptions may already hold the options read before the bad
// one.
bool TakeVidletUnitOptions(std::vector<std::string>& aArguments, VidletUnitOptions& aOptions,
                           std::string& aError) {
  std::vector<std::string> lRest;
  for (size_t i = 0; i < aArguments.size(); ++i) {
    // A reference into aArguments, which stays valid because the vector is not changed until the
    // loop is over.
    const std::string& lOption = aArguments[i];
    if (lOption == "--serial-echo") {
      aOptions.mSerialEcho = true;
      continue;
    }
    // Each name here needs its own branch below, except --i2c-chip, which is what the final else
    // handles. A name added only here would have its value read as a chip address.
    const bool lTakesValue = lOption == "--image" || lOption == "--bandwidth" ||
                             lOption == "--loss" || lOption == "--duplicate" ||
                             lOption == "--reorder" || lOption == "--drop-image" ||
                             lOption == "--seed" ||
                             lOption == "--i2c-chip" || lOption == "--camera" ||
                             lOption == "--decoder" || lOption == "--camera-inputs" ||
                             lOption == "--group";
    if (!lTakesValue) {
      lRest.push_back(lOption);
      continue;
    }
    if (i + 1 >= aArguments.size()) {
      aError = lOption + " needs a value";
      return false;
    }
    // Takes the next argument whatever it looks like, even another option's name, and moves past
    // it.
    const std::string& lValue = aArguments[++i];
    ULONGLONG lNumber = 0;
    bool lOk = false;
    if (lOption == "--image") {
      lOk = ReadImage(lValue, aOptions);
    } else if (lOption == "--bandwidth") {
      lOk = ReadUnsigned(lValue, 100000000000ull, aOptions.mBandwidth);
    } else if (lOption == "--loss") {
      lOk = ReadChance(lValue, aOptions.mImpairments.mLoss);
    } else if (lOption == "--duplicate") {
      lOk = ReadChance(lValue, aOptions.mImpairments.mDuplicate);
    } else if (lOption == "--reorder") {
      lOk = ReadChance(lValue, aOptions.mImpairments.mReorder);
    } else if (lOption == "--drop-image") {
      lOk = ReadChance(lValue, aOptions.mImageDrop);
    } else if (lOption == "--camera") {
      // Asking for the list is not an error: the flag is set for the caller, and the continue
      // skips the check of lOk, which is still false.
      if (lValue == "list") {
        aOptions.mListCameras = true;
        continue;
      }
      // Returns its own message instead of the general one below, since it can point to the option
      // that prints the valid names.
      if (!VidletCameraRegistry::Has(lValue)) {
        aError = "no camera model " + lValue + " (--camera list prints the models)";
        return false;
      }
      aOptions.mCamera = lValue;
      lOk = true;
    } else if (lOption == "--decoder") {
      if (lValue == "list") {
        aOptions.mListDecoders = true;
        continue;
      }
      if (!VidletDecoderRegistry::Has(lValue)) {
        aError = "no video decoder " + lValue + " (--decoder list prints the decoders)";
        return false;
      }
      aOptions.mDecoder = lValue;
      lOk = true;
    } else if (lOption == "--camera-inputs") {
      lOk = ReadCameraInputs(lValue, aOptions.mCameraInputs);
    } else if (lOption == "--group") {
      // Decimal, or hexadecimal after 0x: the group's two numbers read best in hex.
      if (lValue.size() > 2 && (lValue.compare(0, 2, "0x") == 0 || lValue.compare(0, 2, "0X") == 0)) {
        // Four digits at most keep the number within 16 bits, and checking each digit keeps out
        // the signs and spaces that strtoul would accept. "0x0140" gives 320. A bare "0x" goes to
        // the decimal branch and is refused there.
        const std::string lDigits = lValue.substr(2);
        lOk = lDigits.size() <= 4 && std::all_of(lDigits.begin(), lDigits.end(), [](char aChar) {
                return std::isxdigit(static_cast<unsigned char>(aChar)) != 0;
              });
        if (lOk) lNumber = std::strtoul(lDigits.c_str(), nullptr, 16);
      } else {
        lOk = ReadUnsigned(lValue, 0xFFFF, lNumber);
      }
      aOptions.mGroup = static_cast<USHORT>(lNumber);
    } else if (lOption == "--seed") {
      lOk = ReadUnsigned(lValue, 0xFFFFFFFFull, lNumber);
      aOptions.mImpairments.mSeed = static_cast<ULONG>(lNumber);
    } else {
      lOk = ReadUnsigned(lValue, 0x7F, lNumber);
      // Each use adds a chip, so the option may be repeated; the limit 0x7F is the highest 7-bit
      // I2C address.
      if (lOk) aOptions.mChips.push_back(static_cast<UCHAR>(lNumber));
    }
    if (!lOk) {
      aError = "invalid value for " + lOption + ": " + lValue;
      return false;
    }
  }
  // Checked after the loop, so the conflict is found in whichever order the two options came.
  if (aOptions.mSerialEcho && !aOptions.mCamera.empty()) {
    aError = "--serial-echo and --camera both want serial port 1";
    return false;
  }
  aArguments = lRest;
  return true;
}

const char* VidletUnitUsage() {
  return "  --image WxHxB  image geometry of the grabber module (default 640x480x1)\n"
         "  --bandwidth N  stream bandwidth in bytes per second (default: unlimited)\n"
         "  --loss P, --duplicate P, --reorder P\n"
         "                 probability 0 to 1 that a data packet is lost, sent twice or\n"
         "                 sent after the next one (default 0)\n"
         "  --drop-image P probability 0 to 1 that a whole image is left out: its image ID\n"
         "                 is taken, no packet of it is sent (default 0)\n"
         "  --seed N       seed of the impairment pattern and of the left-out images\n"
         "                 (default 1)\n"
         "  --serial-echo  a peer on serial port 1 that sends back what it receives\n"
         "  --camera NAME  the camera model NAME on serial port 1; --camera list prints\n"
         "                 the models\n"
         "  --i2c-chip N   a register chip at I2C address N (0-127); may repeat\n"
         "  --decoder NAME the video decoder NAME (on the I2C bus, or behind the video\n"
         "                 controller; with --module 2 or 7); --decoder list prints\n"
         "                 the decoders\n"
         "  --camera-inputs ID=V,...\n"
         "                 inputs a camera reports on the module's lines, as parameters ID\n"
         "                 (5-255) of block 0 with the value V (0 or 1): an Indigo camera on\n"
         "                 module 12 or 13 with 7=1,11=1 (present, parallel)\n"
         "  --group N      multicast group N (decimal or 0x...; 0 none, the default): a master\n"
         "                 in transmission mode 1 has channel c sent to\n"
         "                 224.64.(N & 0xFF).(N >> 8), port N + c\n";
}

VidletUnitPeripherals::VidletUnitPeripherals(VidletUnit& aUnit, const VidletUnitOptions& aOptions)
    : mUnit(aUnit) {
  // The result of the image size is kept in mResult rather than thrown; the remaining options are
  // applied even if it was refused.
  mResult = aUnit.GetGrabber().SetImageSize(aOptions.mWidth, aOptions.mHeight,
                                            aOptions.mBytesPerPixel);
  aUnit.GetImageSender().SetBandwidth(aOptions.mBandwidth);
  aUnit.WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, aOptions.mGroup);
  aUnit.GetImageSender().SetImpairments(aOptions.mImpairments);
  // The left-out images use the same seed as the packet impairments, so one --seed value fixes
  // both patterns.
  aUnit.GetImageDrop().Set(aOptions.mImageDrop, aOptions.mImpairments.mSeed);
  if (aOptions.mSerialEcho) aUnit.GetSerialBridge().SetPeer(1, &mEcho);
  if (!aOptions.mCamera.empty()) {
    mCamera = VidletCameraRegistry::Create(aOptions.mCamera);
    // The bridge gets a plain pointer while the camera stays owned here. Port 1 has a single peer,
    // which is why the echo and a camera exclude each other.
    aUnit.GetSerialBridge().SetPeer(1, mCamera.get());
  }
  if (!aOptions.mDecoder.empty()) mDecoder = VidletDecoderRegistry::Fit(aOptions.mDecoder, aUnit);
  for (const auto& [lIdentifier, lValue] : aOptions.mCameraInputs) aUnit.GetGpio().SetCameraInput(lIdentifier, lValue);
  for (UCHAR lAddress : aOptions.mChips) {
    // Held through unique_ptr, so a chip's address stays the same when the vector grows; the bus
    // is given that address.
    mChips.push_back(std::make_unique<VidletI2CChip>());
    aUnit.GetI2CBus().Attach(lAddress, mChips.back().get());
  }
}

VidletUnitPeripherals::~VidletUnitPeripherals() {
  // The bridge and the bus let go of their pointers here, before the echo peer, camera and chips
  // are destroyed as members after this body. The decoder is removed while the unit and its bus
  // are still there.
  mUnit.GetSerialBridge().SetPeer(1, nullptr);
  mDecoder.reset();
  mUnit.GetI2CBus().Clear();
}

}  // namespace tbhardware
