// Capture Bench's configuration files as the program reads them: the device list, the camera
// elements its selection lists (by name and type), and the camera of each listed type that a
// device of no name loads. Then the program's save: the list and every loaded camera into the
// same document; that file loads back whole, and saving it again gives the same file.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCameraModels.h"
#include "FuzzScratchFile.h"
#include "TbBuildPath.h"
#include "TbConfig.h"
#include "TbXMLDocument.h"

namespace {

FuzzCameraModels* gModels = nullptr;

// The types of the "camera" elements below the root that name a registered model and the
// empty device name.
std::vector<TbString> ListedCameras(TbXMLDocument& aDocument) {
  std::vector<TbString> lTypes;
  if (aDocument.GotoFirstChild() != 0) return lTypes;
  do {
    TbString lElement, lName, lType;
    if (aDocument.GetName(lElement) != 0 || lElement != "camera") continue;
    if (aDocument.GetAttribute("name", lName) != 0 || aDocument.GetAttribute("type", lType) != 0) continue;
    if (lName.empty() && gModels->Has(lType) && lTypes.size() < 4) lTypes.push_back(lType);
  } while (aDocument.GotoNextElement() == 0);
  aDocument.GotoParentElement();
  return lTypes;
}

struct Loaded {
  TbConfig mConfig;
  bool mHasList = false;
  std::vector<std::unique_ptr<TbCameraInterface>> mCameras;
};

// Loads what the program loads from aPath; false when the document does not load.
bool Load(const std::string& aPath, Loaded& aLoaded) {
  TbXMLDocument lDocument(aPath.c_str());
  if (lDocument.LoadDocument() != 0) return false;
  aLoaded.mHasList = aLoaded.mConfig.LoadFromXML(lDocument) == 0;
  for (const TbString& lType : ListedCameras(lDocument)) {
    std::unique_ptr<TbCameraInterface> lCamera = gModels->Create(lType);
    if (lCamera->LoadFromXML(lDocument) == 0) aLoaded.mCameras.push_back(std::move(lCamera));
  }
  return true;
}

std::string Save(const Loaded& aLoaded, const std::string& aPath) {
  TbXMLDocument lDocument(aPath.c_str());
  if (lDocument.LoadDocument() != 0) std::abort();
  if (aLoaded.mHasList && aLoaded.mConfig.SaveToXML(lDocument, false) != 0) std::abort();
  for (const auto& lCamera : aLoaded.mCameras) {
    if (lCamera->SaveToXML(lDocument) != 0) std::abort();
  }
  if (lDocument.WriteToFile() != 0) std::abort();
  return FuzzReadFile(aPath);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzLoadCameraPlugIns(TB_FUZZ_PLUGIN_ROOT);
  gModels = new FuzzCameraModels;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const std::string& lPath = FuzzScratchPath(0);
  if (!FuzzWriteFile(lPath, aData, aSize)) return 0;
  Loaded lFirst;
  if (!Load(lPath, lFirst) || (!lFirst.mHasList && lFirst.mCameras.empty())) return 0;
  const std::string lSaved = Save(lFirst, lPath);
  Loaded lAgain;
  if (!Load(lPath, lAgain)) std::abort();
  if (lAgain.mHasList != lFirst.mHasList || lAgain.mCameras.size() != lFirst.mCameras.size()) std::abort();
  if (Save(lAgain, lPath) != lSaved) std::abort();
  return 0;
}
