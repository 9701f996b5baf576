// A JAI camera whose answers never end (the line end of each garbled) is a silent camera: once
// one exchange has gone unanswered, the constructor and the update send nothing more, and say
// so as each model does for silence, within one answer's wait. A refused optional query, by
// contrast, keeps its default and the reading goes on.
#include <functional>
#include <memory>

#include "JAIModelTest.h"
#include "TbJAICVA33CL.h"
#include "TbJAICVA70CL.h"
#include "TbJAICVM2.h"
#include "TbJAICVM7CL.h"
#include "VidletJAICVA33CLModel.h"
#include "VidletJAICVA70CLModel.h"
#include "VidletJAICVM2Model.h"
#include "VidletJAICVM7CLModel.h"

namespace {

using tbhardware::VidletSerialFault;
using tbplatform::Clock;
using tbplatform::kSecond;
using tbplatform::Nanoseconds;

struct SilenceCase {
  const char* mName;
  std::function<std::unique_ptr<tbhardware::VidletJAIAsciiCamera>()> mModel;
  std::function<std::unique_ptr<TbCameraInterface>(TbGrabber*)> mCamera;
  ULONG mConstructorCode;  // what the constructor leaves recorded
  ULONG mUpdateCode;
};

template <typename Camera, typename... Args>
std::function<std::unique_ptr<TbCameraInterface>(TbGrabber*)> Maker(Args... aArgs) {
  return [=](TbGrabber* aGrabber) { return std::make_unique<Camera>(aGrabber, aArgs...); };
}

template <typename Model>
std::function<std::unique_ptr<tbhardware::VidletJAIAsciiCamera>()> ModelOf() {
  return [] { return std::make_unique<Model>(); };
}

class JAISilenceTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override {
    TbUi::Reset();
    Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(JAISilenceTest, AnswersThatNeverEndSilenceTheRestOfTheExchange) {
  const SilenceCase lCases[] = {
      {"CV-A33CL", ModelOf<tbhardware::VidletJAICVA33CLModel>(), Maker<TbJAICVA33CL>(), TB_RESULT_TIMEOUT,
       TB_RESULT_TIMEOUT},
      {"CV-M2", ModelOf<tbhardware::VidletJAICVM2Model>(), Maker<TbJAICVM2>(), TB_RESULT_TIMEOUT,
       TB_RESULT_NETWORK_ERROR},
      // These read every setting on its own, and leave nothing recorded for a refused one.
      {"CV-A10CL", ModelOf<tbhardware::VidletJAICVA10CLModel>(), Maker<TbJAICVA70CL>(false), TB_RESULT_OK,
       TB_RESULT_NETWORK_ERROR},
      {"CV-M7CL", ModelOf<tbhardware::VidletJAICVM7CLModel>(), Maker<TbJAICVM7CL>(), TB_RESULT_OK,
       TB_RESULT_NETWORK_ERROR},
  };
  for (const SilenceCase& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    std::unique_ptr<tbhardware::VidletJAIAsciiCamera> lPeer = lCase.mModel();
    tbhardware::VidletDeviceDouble lDevice(*lPeer);
    TbGrabber lGrabber(lDevice, false, 0);
    // The camera answers whole while this one is built, so there is something to update.
    std::unique_ptr<TbCameraInterface> lCamera = lCase.mCamera(&lGrabber);
    ASSERT_EQ(lCamera->GetErrorInfo(nullptr), 0u);
    lPeer->AddFault(VidletSerialFault::On("").BreakChecksum());
    lPeer->ClearReceived();
    Nanoseconds lStart = Clock::Now();
    std::unique_ptr<TbCameraInterface> lSilent = lCase.mCamera(&lGrabber);
    EXPECT_EQ(lSilent->GetErrorInfo(nullptr), lCase.mConstructorCode);
    EXPECT_EQ(lPeer->GetFrames().size(), 1u);
    EXPECT_LT(Clock::Now() - lStart, 25 * kSecond);

    lPeer->ClearReceived();
    lStart = Clock::Now();
    EXPECT_EQ(lCamera->UpdateToCamera(false), lCase.mUpdateCode);
    EXPECT_LE(lPeer->GetFrames().size(), 1u);
    EXPECT_LT(Clock::Now() - lStart, 25 * kSecond);
  }
}

class CVM2RefusalTest : public JAIModelTest<tbhardware::VidletJAICVM2Model> {};

// A camera that does not answer the gamma query still has its gain and the rest read.
TEST_F(CVM2RefusalTest, RefusedGammaQueryKeepsTheDefaultAndReadsOn) {
  mPeer.Preset("GA", 1234);
  mPeer.Preset("AU", 1);
  mPeer.Preset("GS", 1);
  mPeer.AddFault(VidletSerialFault::On("GS?").Refuse());
  TbJAICVM2 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorOf(lCamera);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 1234);
  TbJAICVM2::AutoDualAdjust lAdjust = TbJAICVM2::AUTO_DUAL_ADJUST_OFF;
  lCamera.GetAutoDualAdjust(lAdjust);
  EXPECT_EQ(lAdjust, 1);
  TbJAICVM2::GammaSelect lGamma = TbJAICVM2::GAMMA_ON;
  lCamera.GetGammaSelect(lGamma);
  EXPECT_EQ(lGamma, TbJAICVM2::GAMMA_OFF);
}

}  // namespace
