// The camera elements of a settings file, for every model the camera plug-ins register: the
// first byte picks the model, the rest is the file. A camera that loads its element saves it,
// a fresh camera of the model loads what was saved, and saving that again gives the same file.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCameraModels.h"
#include "FuzzScratchFile.h"
#include "TbBuildPath.h"
#include "TbXMLDocument.h"

namespace {

// The camera's element saved into the document of aPath; the file written.
std::string Save(const TbCameraInterface& aCamera, const std::string& aPath) {
  TbXMLDocument lDocument(aPath.c_str());
  if (lDocument.LoadDocument() != 0) std::abort();
  if (aCamera.SaveToXML(lDocument) != 0) std::abort();
  if (lDocument.WriteToFile() != 0) std::abort();
  return FuzzReadFile(aPath);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzLoadCameraPlugIns(TB_FUZZ_PLUGIN_ROOT);
  // TB_FUZZ_WRITE_SEEDS=<folder>: one seed per model, its element as a fresh camera saves it.
  if (const char* lFolder = std::getenv("TB_FUZZ_WRITE_SEEDS")) {
    FuzzCameraModels lModels;
    for (std::size_t i = 0; i < lModels.mNames.size(); ++i) {
      const std::string lPath = std::string(lFolder) + "/model" + std::to_string(i);
      TbXMLDocument lDocument(lPath.c_str());
      std::unique_ptr<TbCameraInterface> lCamera = lModels.Create(lModels.mNames[i]);
      if (lDocument.CreateDocument("Capture_Bench", 1, 0) != 0 || lCamera->SaveToXML(lDocument) != 0 ||
          lDocument.WriteToFile() != 0) {
        std::abort();
      }
      const std::string lText = FuzzReadFile(lPath);
      const char lIndex = static_cast<char>(i);
      FuzzWriteFile(lPath, (std::string(1, lIndex) + lText).data(), lText.size() + 1);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static FuzzCameraModels* sModels = new FuzzCameraModels;
  if (aSize == 0) return 0;
  const TbString& lModel = sModels->mNames[aData[0] % sModels->mNames.size()];
  const std::string& lPath = FuzzScratchPath(0);
  if (!FuzzWriteFile(lPath, aData + 1, aSize - 1)) return 0;
  TbXMLDocument lDocument(lPath.c_str());
  if (lDocument.LoadDocument() != 0) return 0;
  std::unique_ptr<TbCameraInterface> lCamera = sModels->Create(lModel);
  if (lCamera->LoadFromXML(lDocument) != 0) return 0;
  const std::string lFirst = Save(*lCamera, lPath);
  TbXMLDocument lAgain(lPath.c_str());
  if (lAgain.LoadDocument() != 0) std::abort();
  std::unique_ptr<TbCameraInterface> lReloaded = sModels->Create(lModel);
  if (lReloaded->LoadFromXML(lAgain) != 0) std::abort();  // what a camera saves it loads back
  if (Save(*lReloaded, lPath) != lFirst) std::abort();
  return 0;
}
