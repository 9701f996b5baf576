// TbCamIndigo loaded at run time: its three models on modules 12 and 13 (the Phoenix on 12
// only), its vendor number.
#include <set>
#include <string>

#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletUnitOptions.h"

namespace {

class IndigoPlugInTest : public CameraPlugInTest {
 protected:
  IndigoPlugInTest() : CameraPlugInTest("TbCamIndigo.so", 72) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  // No serial peer of its own: an Indigo camera has no serial control.
  tbhardware::VidletEchoPeer mCamera;

  // Collects the names of the models the registry offers for a module; a set drops a repeated
  // name, so the counts below are 0 or 1.
  std::set<std::string> ModelsOn(TbCameraRegistry& aRegistry, UCHAR aModule) {
    std::set<std::string> lNames;
    const ULONG lID = TbCameraRegistry::GetCameraID(aModule, 0);
    // FindCamera starts the walk and FindNextCamera moves it on with the same ID, while GetName
    // reads the entry reached. Any result other than TB_RESULT_OK ends it, so a module without
    // models gives an empty set.
    for (ULONG lResult = aRegistry.FindCamera(lID); lResult == TB_RESULT_OK; lResult = aRegistry.FindNextCamera(lID)) {
      TbString lName;
      aRegistry.GetName(lName);
      lNames.insert(lName.c_str_ascii());
    }
    return lNames;
  }
};

TEST_F(IndigoPlugInTest, ModelsByModuleAndVendorNumber) {
  TbCameraRegistry lRegistry;
  ASSERT_EQ(lRegistry.FindCamera(TbString("Indigo Systems Camera")), 0u) << ErrorText(lRegistry);
  const std::set<std::string> lOn12 = ModelsOn(lRegistry, 12);
  const std::set<std::string> lOn13 = ModelsOn(lRegistry, 13);
  for (const char* lModel : {"Indigo Systems Camera", "Indigo Systems Omega", "Indigo Systems Phoenix"}) {
    EXPECT_EQ(lOn12.count(lModel), 1u) << lModel;
  }
  EXPECT_EQ(lOn13.count("Indigo Systems Camera"), 1u);
  EXPECT_EQ(lOn13.count("Indigo Systems Omega"), 1u);
  EXPECT_EQ(lOn13.count("Indigo Systems Phoenix"), 0u);
  // Checked before the next line calls through the pointer.
  ASSERT_NE(VendorExport(), nullptr);
  EXPECT_EQ(VendorExport()(), 19u);
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Indigo Systems Camera");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  // The camera's code lives in the loaded library, so the object has to go before the library is
  // expected to be unloaded.
  lCamera.reset();
  ExpectUnloaded(lRegistry, "Indigo Systems Camera");
}

}  // namespace
