// Loads arbitrary bytes as a document and reads a repository of every parameter type from its
// root, grouped or not (first byte). A refused load must change nothing; an accepted one must
// save and load back to the same values.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TbPersistentRepository.h"
#include "TbXMLDocument.h"

namespace {

const std::string& ScratchPath() {
  static const std::string sPath = [] {
    char lTemplate[] = "/tmp/tb_fuzz_persist_XXXXXX";
    const int lFile = mkstemp(lTemplate);
    if (lFile < 0) std::abort();
    close(lFile);
    return std::string(lTemplate);
  }();
  return sPath;
}

class Everything : public TbPersistentRepository {
 public:
  Everything() : TbPersistentRepository("all", 1) {
    AddParameter("s", TB_PARAMETER_STRING, 1, "x");
    AddParameter("d", TB_PARAMETER_DOUBLE, -10.0, 10.0, 2, 0.5);
    AddParameter("f", TB_PARAMETER_FLOAT, -1e6, 1e6, 3, 0.0);
    AddParameter("b", TB_PARAMETER_BOOL, 4, "");
    AddParameter("e", TB_PARAMETER_ENUM, 5, "");
    AddEnumParameterValue("e", "one");
    AddEnumParameterValue("e", "two");
    for (ULONG lType = TB_PARAMETER_UCHAR; lType <= TB_PARAMETER_ULONG; ++lType) {
      AddParameter(TbString(std::to_string(lType).c_str()), lType, LONGLONG{-300}, LONGLONG{70000},
                   10 + lType, LONGLONG{1});
    }
    AddParameter("i", TB_PARAMETER_INT, LONGLONG{INT64_MIN}, LONGLONG{INT64_MAX}, 30, LONGLONG{0});
  }
  std::string Dump() const {
    std::string lOut;
    for (ULONG lIndex = 0; lIndex < GetParameterCount(); ++lIndex) {
      const ULONG lType = GetParameterTypeByIndex(lIndex);
      if (IsIntegerType(lType)) {
        LONGLONG lValue = 0;
        GetParameterByIndex(lIndex, lValue);
        lOut += std::to_string(lValue);
      } else if (IsFloatingPointType(lType)) {
        double lValue = 0;
        GetParameterByIndex(lIndex, lValue);
        char lText[64];
        std::snprintf(lText, sizeof lText, "%a", lValue);
        lOut += lText;
      } else {
        TbString lValue;
        GetParameterByIndex(lIndex, lValue);
        lOut += lValue.c_str_ascii();
      }
      lOut += '\n';
    }
    return lOut;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  const bool lGrouped = (aData[0] & 1) != 0;
  const std::string& lPath = ScratchPath();
  FILE* lFile = std::fopen(lPath.c_str(), "wb");
  if (lFile == nullptr) return 0;
  std::fwrite(aData + 1, 1, aSize - 1, lFile);
  std::fclose(lFile);

  TbXMLDocument lDocument(lPath.c_str());
  if (lDocument.LoadDocument() != 0) return 0;
  Everything lLoaded;
  lLoaded.GroupParametersInXML(lGrouped);
  const std::string lBefore = lLoaded.Dump();
  if (lLoaded.LoadParametersFromXML(lDocument) != 0) {
    if (lLoaded.Dump() != lBefore) std::abort();  // a refused file changes nothing
    return 0;
  }
  TbXMLDocument lWritten(lPath.c_str());
  if (lWritten.CreateDocument("root", 1, 0) != 0) return 0;
  if (lLoaded.SaveParametersToXML(lWritten) != 0) std::abort();
  if (lWritten.WriteToFile() != 0) return 0;
  TbXMLDocument lAgain(lPath.c_str());
  if (lAgain.LoadDocument() != 0) std::abort();
  Everything lReloaded;
  lReloaded.GroupParametersInXML(lGrouped);
  if (lReloaded.LoadParametersFromXML(lAgain) != 0) std::abort();
  if (lReloaded.Dump() != lLoaded.Dump()) std::abort();  // what we write loads back the same
  return 0;
}
