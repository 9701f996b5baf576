#include <string>

#include "ComCompTest.h"
#include "ComHandleTable.h"
#include "TbPerfMonitor.h"
#include "Win32Clock.h"
#include "Win32Trace.h"
#include "wrapper.h"

namespace {

using comcomp::Error;
using comcomp::U;

class PerfMonitorTest : public comcomp::ComCompTest {
 protected:
  // A component on aMonitor, which the test keeps owning.
  ITbPerfMonitor* View(TbPerfMonitor& aMonitor) {
    ITbPerfMonitor* lView = Make<ITbPerfMonitor>(CLSID_TbPerfMonitor);
    LONG lToken = tbcom::HandleTable::Instance().Add(&aMonitor, Wrapper<TbPerfMonitor>::HandleClass());
    EXPECT_EQ(lView->SetPrivateHandle(lToken, 0), S_OK);
    return lView;
  }
};

TEST_F(PerfMonitorTest, WithoutAMonitorEveryMemberAnswersNotInitialised) {
  ITbPerfMonitor* lView = Make<ITbPerfMonitor>(CLSID_TbPerfMonitor);
  DOUBLE lRate = -1;
  LONG lValue = -1;
  const std::pair<const char*, HRESULT> lCalls[] = {
      {"AverageFrameRate", lView->get_AverageFrameRate(&lRate)},
      {"FrameRate", lView->get_FrameRate(&lRate)},
      {"RunningTime", lView->get_RunningTime(&lRate)},
      {"ImageCount", lView->get_ImageCount(&lValue)},
      {"ImageCount put", lView->put_ImageCount(0)},
      {"BadImageCount", lView->get_BadImageCount(&lValue)},
      {"BadImageCount put", lView->put_BadImageCount(0)},
      {"Reset", lView->Reset()},
      {"StartContinuous", lView->StartContinuous()},
      {"StopContinuous", lView->StopContinuous()},
      // These two once called through a null monitor.
      {"Running", lView->get_Running(&lValue)},
      {"AddImage", lView->AddImage(1)},
  };
  for (const auto& [lName, lResult] : lCalls) EXPECT_EQ(U(lResult), 0x8004001Cu) << lName;
  EXPECT_EQ(Error(), "Object is not initialized|TbComComp.TbPerfMonitor.1");
  EXPECT_EQ(U(lView->SetPrivateHandle(0, 1)), 0x80040018u);
  EXPECT_EQ(Error(), "Not enough memory|TbComComp.TbPerfMonitor.1");
  lView->Release();
}

TEST_F(PerfMonitorTest, TwoViewsShowOneMonitorAndLeaveItInPlace) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::Virtual);
  TbPerfMonitor lMonitor;
  ITbPerfMonitor* lFirst = View(lMonitor);
  ITbPerfMonitor* lSecond = View(lMonitor);
  ASSERT_EQ(lFirst->StartContinuous(), S_OK);
  LONG lRunning = 0;
  ASSERT_EQ(lSecond->get_Running(&lRunning), S_OK);
  EXPECT_EQ(lRunning, 1);
  for (int lImage = 0; lImage < 25; ++lImage) {
    tbplatform::Clock::Advance(40 * tbplatform::kMillisecond);
    ASSERT_EQ(lFirst->AddImage(lImage % 5 != 0), S_OK);
  }
  DOUBLE lRate = 0;
  ASSERT_EQ(lSecond->get_FrameRate(&lRate), S_OK);
  EXPECT_DOUBLE_EQ(lRate, 25.0);
  ASSERT_EQ(lSecond->get_AverageFrameRate(&lRate), S_OK);
  EXPECT_DOUBLE_EQ(lRate, 25.0);
  DOUBLE lTime = 0;
  ASSERT_EQ(lSecond->get_RunningTime(&lTime), S_OK);
  EXPECT_DOUBLE_EQ(lTime, 1.0);
  LONG lGood = 0;
  LONG lBad = 0;
  ASSERT_EQ(lSecond->get_ImageCount(&lGood), S_OK);
  ASSERT_EQ(lSecond->get_BadImageCount(&lBad), S_OK);
  EXPECT_EQ(lGood, 20);
  EXPECT_EQ(lBad, 5);
  // Each count is reset alone, and only with 0.
  EXPECT_EQ(U(lFirst->put_BadImageCount(5)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid bad image count|TbComComp.TbPerfMonitor.1");
  EXPECT_EQ(U(lFirst->put_ImageCount(3)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid image count|TbComComp.TbPerfMonitor.1");
  EXPECT_EQ(lMonitor.GetImageCount(), 20u);
  EXPECT_EQ(lMonitor.GetBadImageCount(), 5u);
  ASSERT_EQ(lFirst->put_ImageCount(0), S_OK);
  EXPECT_EQ(lMonitor.GetImageCount(), 0u);
  EXPECT_EQ(lMonitor.GetBadImageCount(), 5u);
  ASSERT_EQ(Call(lFirst, u"BadImageCount", DISPATCH_PROPERTYPUT, {Long(0)}, nullptr), S_OK);
  EXPECT_EQ(lMonitor.GetBadImageCount(), 0u);
  // Reset through one, seen through the other (and by name).
  lFirst->AddImage(1);
  ASSERT_EQ(lFirst->Reset(), S_OK);
  VARIANT lResult;
  VariantInit(&lResult);
  ASSERT_EQ(Call(lSecond, u"ImageCount", DISPATCH_PROPERTYGET, {}, &lResult), S_OK);
  EXPECT_EQ(lResult.lVal, 0);
  ASSERT_EQ(Call(lSecond, u"StopContinuous", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_FALSE(lMonitor.IsRunning());
  lFirst->Release();
  lSecond->Release();
  // The views are gone; the monitor is still the owner's.
  lMonitor.AddImage(true);
  EXPECT_EQ(lMonitor.GetImageCount(), 1u);
  tbcom::HandleTable::Instance().WithdrawObject(&lMonitor);
}

TEST_F(PerfMonitorTest, AnOwnedMonitorGoesWithTheComponent) {
  ITbPerfMonitor* lView = Make<ITbPerfMonitor>(CLSID_TbPerfMonitor);
  auto* lMonitor = new TbPerfMonitor;
  LONG lToken = tbcom::HandleTable::Instance().AddUnclaimed(lMonitor, Wrapper<TbPerfMonitor>::HandleClass());
  ASSERT_EQ(lView->SetPrivateHandle(lToken, 1), S_OK);
  ASSERT_EQ(lView->AddImage(0), S_OK);
  EXPECT_EQ(lMonitor->GetBadImageCount(), 1u);
  lView->Release();
  EXPECT_EQ(tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbPerfMonitor>::HandleClass()), nullptr);
}

TEST_F(PerfMonitorTest, TheComponentTracesItsConstructionAndRelease) {
  std::string lTrace;
  tbplatform::TraceSink lOld = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace += aText; });
  Make<ITbPerfMonitor>(CLSID_TbPerfMonitor)->Release();
  tbplatform::SetTraceSink(lOld);
  EXPECT_EQ(lTrace, "PerfMonitor::FinalConstruct()\nPerfMonitor::FinalRelease()\n");
}

}  // namespace
