// Parses arbitrary bytes as a registry file; what parses must write back and parse again to
// the same content.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Win32RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  std::string_view lText(reinterpret_cast<const char*>(aData), aSize);
  tbplatform::RegistryContent lContent;
  if (!tbplatform::ParseRegistryFile(lText, lContent)) return 0;
  std::string lWritten = tbplatform::FormatRegistryFile(lContent);
  tbplatform::RegistryContent lAgain;
  if (!tbplatform::ParseRegistryFile(lWritten, lAgain)) std::abort();
  if (tbplatform::FormatRegistryFile(lAgain) != lWritten) std::abort();
  return 0;
}
