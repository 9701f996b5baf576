// The Volmo QX41, QX47 and QX49 on the Photonfocus camera class, against the MV-D1024 camera
// model through pfserial, pfcamwrap and pfcam_mv1024: their own parameter names and element.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbPhotonFocusModels.h"
#include "TbResultCodes.h"
#include "TbVolmoQX41.h"
#include "TbXMLDocument.h"
#include "VidletDeviceDouble.h"
#include "VidletMVD1024Camera.h"
#include "Win32Clock.h"

namespace {

class QX41Test : public ::testing::Test {
 protected:
  void SetUp() override { tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  std::unique_ptr<TbVolmoQX41> Open(const char* aModel, UCHAR aTaps, double aMaxRate) {
    return std::make_unique<TbVolmoQX41>(&mGrabber, tbphotonfocus::MVD1024Limits(aTaps, aMaxRate), TbString(aModel),
                                         false);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletMVD1024Camera mPeer;
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};

TEST_F(QX41Test, ParametersCarryTheirPrefix) {
  auto lCamera = Open("Volmo QX41", 1, 20000.0);
  ASSERT_EQ(lCamera->GetErrorInfo(nullptr), 0u);
  EXPECT_NE(lCamera->GetIndex(TbString("VolmoQX41_LinePause")), TbParameterRepository::DEFAULT_NOT_FOUND);
  EXPECT_EQ(lCamera->GetIndex(TbString("LinePause")), TbParameterRepository::DEFAULT_NOT_FOUND);
  ASSERT_EQ(lCamera->SetLinePause(20), 0u);
  // The plain name is not the line pause: it goes to the repository, which has no such entry.
  EXPECT_NE(lCamera->SetParameter(TbString("LinePause"), static_cast<USHORT>(10)), 0u);
  USHORT lPause = 0;
  lCamera->GetLinePause(lPause);
  EXPECT_EQ(lPause, 20u);
  EXPECT_EQ(lCamera->SetParameter(TbString("VolmoQX41_LinePause"), static_cast<USHORT>(10)), 0u);
  lCamera->GetLinePause(lPause);
  EXPECT_EQ(lPause, 10u);
  TbString lVendor("unchanged");
  EXPECT_EQ(lCamera->GetVendor(lVendor), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lVendor, TbString("unchanged"));
}

// A QX47 keeps its settings in the element all three share, and finds them there again.
TEST_F(QX41Test, SettingsGoToTheSharedElement) {
  auto lCamera = Open("Volmo QX47", 2, 37000.0);
  ASSERT_EQ(lCamera->SetLinePause(33), 0u);
  ASSERT_EQ(lCamera->SetLinLog2H(4464), 0u);
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "qx47-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument(TbString("root"), 1, 1), 0u);
  ASSERT_EQ(lCamera->SaveToXML(lDocument), 0u);
  ASSERT_EQ(lDocument.GotoElement(TbString("camera")), 0u);
  ASSERT_EQ(lDocument.GotoElement(TbString("Volmo_QX41")), 0u);
  USHORT lSaved = 0;
  EXPECT_EQ(lDocument.GetValue(TbString("VolmoQX41_LinePause"), lSaved), 0u);
  EXPECT_EQ(lSaved, 33u);
  // The camera's four tables under the element's own name.
  ASSERT_EQ(lDocument.GotoElement(TbString("VolmoQX41_LUT")), 0u);
  ASSERT_EQ(lDocument.GotoParentElement(), 0u);
  ASSERT_EQ(lDocument.GotoParentElement(), 0u);
  ASSERT_EQ(lDocument.GotoParentElement(), 0u);
  auto lOther = Open("Volmo QX49", 2, 57000.0);
  ASSERT_EQ(lOther->LoadFromXML(lDocument), 0u);
  USHORT lPause = 0, lHigh = 0;
  lOther->GetLinePause(lPause);
  lOther->GetLinLog2H(lHigh);
  EXPECT_EQ(lPause, 33u);
  EXPECT_EQ(lHigh, 4464u);
}

}  // namespace
