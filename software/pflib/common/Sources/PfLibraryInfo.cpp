// Version, notice and result texts, the port list, the progress callback and the table choice:
// the same in every camera library.
#include <cstdio>

#include "PfCore.h"
#include "pfserial.h"

namespace {

constexpr int VERSION_MAJOR = 0;
constexpr int VERSION_MINOR = 57;

struct ResultText {
  int mCode;
  const char* mText;
};

// Searched from top to bottom by code, so the order of rows carries no meaning, but a code entered
// twice would show only its first text.
const ResultText kResultTexts[] = {
    {0, "No Error."},
    {1, "Bad value which was corrected by camera software.\nPlease reread the value."},
    {2, "Invalid header - Camera EEPROM might be corrupt or uninitialized"},
    {32, "Command not supported by this camera"},
    {-2, "General Error"},
    {-1023, "Generic communication failure"},
    {-1022, "Command not acknowledged. Check parity?"},
    {-1021, "Invalid register"},
    {-1020, "Invalid camera return code"},
    {-1019, "Com port busy or not initialized"},
    {-1018, "Communication timeout!"},
    {-990, "FATAL: Timeout on EEPROM access (busy) !"},
    {-958, "Camwrapper: could not load DLL"},
    {-957, "Camwrapper: could not find symbol in DLL"},
    {-926, "Unknown camera property"},
    {-925, "Property is ReadOnly!"},
    {-923, "Property value type mismatch!"},
    {-922, "Property handler missing! (NULL)"},
    {-921, "Invalid Value. Please check range!"},
    {-894, "Unknown Camera model\nPlease contact the camera maker's support"},
    {-893, "Unsupported Camera model\nPlease upgrade your DLL!"},
    {-892, "Header invalid - can not initialize"},
    {-891, "Unknown EEPROM size - bad size value ?"},
    {-890, "Memory allocation error"},
    {-862, "User has cancelled action"},
    {-861, "Unknown case"},
    {-860, "Function or command unsupported"},
};

}  // namespace

int PfBuiltInFeedback(int) { return 0; }

const char* pfGetVersion() {
  static char sText[64];
  // With 0 and 57 the text starts "0.57beta build "; the date and time are those of compiling this
  // source, not of building the whole library.
  std::snprintf(sText, sizeof sText, "%01d.%.2d%s build %s", VERSION_MAJOR, VERSION_MINOR, "beta",
                __DATE__ " " __TIME__);
  return sText;
}

void pfGetVersionMajorMinor(int* aMajor, int* aMinor) {
  if (aMajor != nullptr) *aMajor = VERSION_MAJOR;
  if (aMinor != nullptr) *aMinor = VERSION_MINOR;
}

const char* pfGetCopyright() {
  return "Photonfocus camera library\n"
         "Copyright (c) the camera maker.\n"
         "All rights reserved.\n";
}

const char* pfGetErrorString(int aCode) {
  for (const ResultText& lText : kResultTexts) {
    if (lText.mCode == aCode) return lText.mText;
  }
  static char sUnknown[32];
  // The cast shows a negative code as its 32-bit pattern: INT32_MIN gives "Unknown Error
  // 0x80000000".
  std::snprintf(sUnknown, sizeof sUnknown, "Unknown Error 0x%08x", static_cast<unsigned>(aCode));
  return sUnknown;
}

const char* pfPortList() { return PortList(nullptr); }

PfFeedback pfSetFeedback(PfHandle aHandle, PfFeedback aCallback) {
  if (aHandle == nullptr) return nullptr;
  PfCommonRecord* lRecord = PfCommonOf(aHandle);
  const PfFeedback lBefore = lRecord->mFeedback;
  // Null puts the built-in callback back, so this call never leaves the record without one to
  // call.
  lRecord->mFeedback = aCallback != nullptr ? aCallback : PfBuiltInFeedback;
  return lBefore;
}

int pfSelectLUT(PfHandle aHandle, int aTable) {
  PfValue lValue{};
  lValue.mValue.mInt = aTable;
  lValue.mType = PF_TYPE_ANY;
  // Every result other than PF_OK, positive codes included, becomes PF_NOT_SUPPORTED, so the
  // reason is lost to the caller.
  return pfSetProperty(aHandle, "ActiveLUT", &lValue) == PF_OK ? PF_OK : PF_NOT_SUPPORTED;
}
