// Loads arbitrary bytes as a document file, walks every element and reads its name, value and
// attributes, then writes it back and loads the written file again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TbXMLDocument.h"

namespace {

const std::string& ScratchPath() {
  static const std::string sPath = [] {
    char lTemplate[] = "/tmp/tb_fuzz_xml_XXXXXX";
    const int lFile = mkstemp(lTemplate);
    if (lFile < 0) std::abort();
    close(lFile);
    return std::string(lTemplate);
  }();
  return sPath;
}

void Walk(TbXMLDocument& aDocument, int aDepth) {
  TbString lText;
  ULONG lNumber = 0;
  aDocument.GetName(lText);
  aDocument.GetValue(lText);
  aDocument.GetValue(lNumber);
  aDocument.GetAttribute("name", lText);
  if (aDepth > 64 || aDocument.GotoFirstChild() != 0) return;
  do {
    Walk(aDocument, aDepth + 1);
  } while (aDocument.GotoNextElement() == 0);
  if (aDocument.GotoParentElement() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const std::string& lPath = ScratchPath();
  FILE* lFile = std::fopen(lPath.c_str(), "wb");
  if (lFile == nullptr) return 0;
  std::fwrite(aData, 1, aSize, lFile);
  std::fclose(lFile);

  TbXMLDocument lDocument(lPath.c_str());
  if (lDocument.LoadDocument() != 0) return 0;
  Walk(lDocument, 0);
  if (lDocument.WriteToFile() != 0) return 0;
  TbXMLDocument lAgain(lPath.c_str());
  if (lAgain.LoadDocument() != 0) std::abort();  // what we write must load back
  return 0;
}
