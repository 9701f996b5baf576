// The device list of a configuration file: arbitrary bytes loaded as the document and read as
// the list. What loads is saved, loaded again and saved again: both saves are the same file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzScratchFile.h"
#include "TbConfig.h"
#include "TbXMLDocument.h"

namespace {

// Saves aConfig's list into the document of aPath and returns the file written.
std::string Save(const TbConfig& aConfig, const std::string& aPath) {
  TbXMLDocument lDocument(aPath.c_str());
  if (lDocument.LoadDocument() != 0) std::abort();
  if (aConfig.SaveToXML(lDocument, false) != 0) std::abort();
  if (lDocument.WriteToFile() != 0) std::abort();
  return FuzzReadFile(aPath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const std::string& lPath = FuzzScratchPath(0);
  if (!FuzzWriteFile(lPath, aData, aSize)) return 0;
  TbXMLDocument lDocument(lPath.c_str());
  if (lDocument.LoadDocument() != 0) return 0;
  TbConfig lConfig;
  if (lConfig.LoadFromXML(lDocument) != 0) return 0;
  ULONG lValue = 0;
  char lText[256];
  for (ULONG i = 0; i < lConfig.GetCount(); ++i) {
    lConfig.SetCurrentIndex(static_cast<LONG>(i));
    lConfig.GetPacketSize(&lValue);
    lConfig.GetAccessMode(&lValue);
    lConfig.GetAddress(lText, sizeof(lText));
    lConfig.GetName(lText, sizeof(lText));
  }
  const std::string lFirst = Save(lConfig, lPath);
  TbXMLDocument lAgain(lPath.c_str());
  if (lAgain.LoadDocument() != 0) std::abort();
  TbConfig lReloaded;
  if (lReloaded.LoadFromXML(lAgain) != 0) std::abort();  // what we save must load back
  if (lReloaded.GetCount() != lConfig.GetCount()) std::abort();
  if (Save(lReloaded, lPath) != lFirst) std::abort();
  return 0;
}
