// The medium-mode grabber over two device stand-ins on loopback: connection and roles, grabs
// merged byte for byte into the whole pattern in each layout, loss on one device, a device
// that goes away, the parameter transfer and the pages.
#include <string>
#include <vector>

#include "MediumPairFixture.h"
#include "Mfc.h"
#include "MfcPropertySheet.h"
#include "TbImageBuffer.h"
#include "TbMediumLib.h"

namespace {

using namespace tbmediumtest;

TEST(MediumGrabberTest, NewGrabberIsUnconnectedWithItsDefaults) {
  TbGrabberMedium lGrabber;
  EXPECT_FALSE(lGrabber.IsConnected());
  EXPECT_EQ(Value(lGrabber, TB_GRABBER_MEDIUM_MODE), 1);
  EXPECT_EQ(Value(lGrabber, TB_GRABBER_SYNCHRONIZATION_GROUP), 1);
  EXPECT_EQ(Value(lGrabber, TB_GRABBER_SECOND_PORT_MAPPING), 0);
  EXPECT_EQ(lGrabber.GetAttributes(TB_GRABBER_MEDIUM_MODE), 0x8u);
  EXPECT_NE(lGrabber.SetParameter(TB_GRABBER_SYNCHRONIZATION_GROUP, LONGLONG{300}, false), 0u);
  EXPECT_FALSE(lGrabber.IsRecording(TbChannel(0)));
  EXPECT_EQ(lGrabber.Disconnect(), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(lGrabber.SaveConfig(), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(lGrabber.LoadConfig(), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(lGrabber.StartContinuous(TbChannel(0), true, 0), TB_RESULT_NOT_CONNECTED);
  // The error record still holds the text of the last refused call, here StartContinuous.
  EXPECT_EQ(ErrorText(lGrabber), "Not connected");
  // Addresses are compared, so this proves the same object and not an equal copy.
  EXPECT_EQ(&lGrabber.GetDevice(), &lGrabber.GetGrabber(0).GetDevice());
  EXPECT_EQ(&lGrabber.GetDevice(1), &lGrabber.GetGrabber(1).GetDevice());
}

TEST(MediumGrabberTest, CInterfaceRefusesANullHandle) {
  TbConfig lConfig;
  EXPECT_EQ(TbGrabberMedium_Connect(nullptr, &lConfig, &lConfig, 0), TB_RESULT_INVALID_ARGUMENT);
  void* lHandle = TbGrabberMedium_Init();
  ASSERT_NE(lHandle, nullptr);
  EXPECT_EQ(TbGrabberMedium_Connect(lHandle, nullptr, &lConfig, 0), TB_RESULT_INVALID_ARGUMENT);
  // The null configuration above is stopped in the C function itself. An empty one passes the null
  // checks and is refused by the grabber's own Connect, which is why the object then holds a
  // message.
  EXPECT_EQ(TbGrabberMedium_Connect(lHandle, &lConfig, &lConfig, 0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(*static_cast<TbGrabberMedium*>(lHandle)), "No device is selected in configuration!");
  // The handle is a void pointer, so it has to be cast back for the destructor to run.
  delete static_cast<TbGrabberMedium*>(lHandle);
}

TEST_F(MediumPairTest, ConnectsBothDevicesWithTheirRolesAndDisconnectsThem) {
  Connect();
  EXPECT_TRUE(mGrabber->IsConnected());
  EXPECT_TRUE(mGrabber->GetGrabber(1).IsConnected());
  // Read at the device, so the test shows that the role really arrived: 3 is ROLE_FIRST, 1 is
  // ROLE_SECOND.
  EXPECT_EQ(Register(*mUnits[0], TbGrabberMedium::REGISTER_ROLE), 3u);
  EXPECT_EQ(Register(*mUnits[1], TbGrabberMedium::REGISTER_ROLE), 1u);
  EXPECT_EQ(Value(mGrabber->GetDevice(0), TbDevice::ID_PAIR_MEMBER), 1);
  EXPECT_EQ(Value(mGrabber->GetDevice(1), TbDevice::ID_PAIR_MEMBER), 1);
  // "Half-line": the lines of both halves side by side.
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_SIZE_X), 128);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_SIZE_Y), 32);
  // 4096 bytes, the sum of two halves of 64 x 32 at one byte a pixel.
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_IMAGE_SIZE), 128 * 32);
  // The code is the same as for an unconnected grabber; only the message tells the two cases
  // apart.
  EXPECT_EQ(mGrabber->Connect(mList, 0), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(ErrorText(*mGrabber), "Grabber is already connected");
  ASSERT_EQ(mGrabber->Disconnect(), 0u);
  EXPECT_FALSE(mGrabber->GetGrabber(0).IsConnected());
  EXPECT_FALSE(mGrabber->GetGrabber(1).IsConnected());
  EXPECT_EQ(Register(*mUnits[0], TbGrabberMedium::REGISTER_ROLE), 0u);
  EXPECT_EQ(Register(*mUnits[1], TbGrabberMedium::REGISTER_ROLE), 0u);

  // The roles are already 0 after the disconnect, so this shows that connecting with the flag does
  // not set them to 3 and 1.
  ASSERT_EQ(mGrabber->Connect(mSingle[0], mSingle[1], TbGrabberMedium::FLAG_CONNECT_AS_TWO_BASE), 0u);
  EXPECT_EQ(Register(*mUnits[0], TbGrabberMedium::REGISTER_ROLE), 0u);
  EXPECT_EQ(Register(*mUnits[1], TbGrabberMedium::REGISTER_ROLE), 0u);
}

TEST_F(MediumPairTest, RefusesConfigurationsThatCannotMakeAPair) {
  mGrabber = std::make_unique<TbGrabberMedium>();
  // With the last entry selected there is no next one for grabber 1.
  mList.GoLast();
  EXPECT_EQ(mGrabber->Connect(mList, 0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(*mGrabber), "No device available after currently selected device");
  // Only the second configuration changes; one differing setting is enough for the refusal.
  mSingle[1].SetPacketSize(1000);
  EXPECT_EQ(mGrabber->Connect(mSingle[0], mSingle[1], 0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(*mGrabber),
            "The connection parameters (timeouts, packet size or multicast mode) must be identical on both configurations!");
  EXPECT_FALSE(mGrabber->GetGrabber(0).IsConnected());
  EXPECT_FALSE(mGrabber->GetGrabber(1).IsConnected());
}

// Grabber 1 connects first; when grabber 0 then fails, grabber 1 is let go again, so the
// pair can be connected later and destroyed.
TEST_F(MediumPairTest, GrabberZeroFailingLeavesNothingConnected) {
  mUnits[0]->Disconnect();
  mSingle[0].SetAnswerTimeout(100);
  mSingle[0].SetCommandRetryCount(1);
  // Both configurations get the same short time-outs. If they differed, Connect would refuse them
  // for that reason and never reach the failure of grabber 0 this test is about.
  mSingle[1].SetAnswerTimeout(100);
  mSingle[1].SetCommandRetryCount(1);
  mGrabber = std::make_unique<TbGrabberMedium>();
  EXPECT_NE(mGrabber->Connect(mSingle[0], mSingle[1], 0), 0u);
  EXPECT_FALSE(mGrabber->IsConnected());
  EXPECT_FALSE(mGrabber->GetGrabber(1).IsConnected());
  ASSERT_EQ(mUnits[0]->Connect(0u), 0u);
  // The same object and configurations work once the device answers again, which shows that the
  // failed attempt left nothing behind.
  ASSERT_EQ(mGrabber->Connect(mSingle[0], mSingle[1], 0), 0u) << ErrorText(*mGrabber);
}

// Every layout merges into the whole image, byte for byte.
TEST_F(MediumPairTest, MergedImageIsTheWholePatternInEveryLayout) {
  Connect();
  const struct {
    ULONG mMode;
    ULONG mSizeX, mSizeY;
  } lLayouts[] = {{TbGrabberMedium::MODE_HALF_FRAME, 128, 32},
                  {TbGrabberMedium::MODE_HALF_LINE, 128, 32},
                  {TbGrabberMedium::MODE_INTERLACED, 128, 32},
                  {TbGrabberMedium::MODE_HALF_LINE, 320, 40}};
  for (const auto& lLayout : lLayouts) {
    SCOPED_TRACE(lLayout.mMode);
    UseLayout(lLayout.mMode, lLayout.mSizeX, lLayout.mSizeY);
    GrabWhole();
    // Here Grab returns at once and GrabWhole waits on the event instead, so each layout is
    // checked both ways.
    GrabWhole(TbGrabber::FLAG_NO_WAIT);
  }
}

// Grabs one after the other, and an image buffer filled by the grabber's own acquisition,
// which reaches the pair through the raw grab.
TEST_F(MediumPairTest, GrabsContinuouslyIntoAnImageBuffer) {
  Connect();
  UseLayout(TbGrabberMedium::MODE_INTERLACED, 128, 32);
  for (int i = 0; i < 20; ++i) GrabWhole();
  TbImageBuffer lBuffer(128, 32, 0x10001);
  ASSERT_EQ(mGrabber->StartGrabbing(mChannel, lBuffer, 0), 0u) << ErrorText(*mGrabber);
  for (int i = 0; i < 10; ++i) {
    const UCHAR* lImage = nullptr;
    ULONG lSize = 0;
    ASSERT_EQ(lBuffer.LockForRead(&lImage, &lSize, 0), 0u);
    ASSERT_EQ(lSize, 128u * 32u);
    // There is no status block on this path, so the frame number comes from the image's first four
    // bytes, lowest first: 5, 1, 0, 0 gives 261. The cast keeps a top byte of 128 or more from
    // overflowing a signed int.
    const ULONG lBlockID = lImage[0] | (lImage[1] << 8) | (lImage[2] << 16) | (static_cast<ULONG>(lImage[3]) << 24);
    EXPECT_TRUE(VidletImageGenerator::CheckFrame(lImage, lSize, lBlockID, nullptr));
    lBuffer.SignalReadEnd();
  }
  // Grabbing must stop before the test returns, since the local buffer is destroyed earlier than
  // the fixture's grabber, which fills it.
  ASSERT_EQ(mGrabber->StopGrabbing(mChannel), 0u);
  ASSERT_EQ(mGrabber->Disconnect(), 0u);
}

// Packets lost by one device only are resent; the pair's images stay whole.
TEST_F(MediumPairTest, LossOnOneDeviceIsRecovered) {
  tbhardware::VidletImpairments lLoss;
  lLoss.mLoss = 0.01;
  lLoss.mSeed = 7;
  mUnits[1]->GetImageSender().SetImpairments(lLoss);
  // Both entries need the same packet size or Connect refuses the pair. The selection then goes
  // back to the first entry, because the selected one becomes grabber 0.
  mList.SetPacketSize(1000);
  mList.GoNext();
  mList.SetPacketSize(1000);
  mList.GoFirst();
  Connect();
  UseLayout(TbGrabberMedium::MODE_HALF_LINE, 1024, 64);
  // Each half is 32768 bytes, at least 33 packets of 1000 bytes, so 30 grabs draw about a thousand
  // packets from the lossy device and some ten losses are to be expected.
  for (int i = 0; i < 30; ++i) GrabWhole();
  // Without this check the test would also pass if no packet had been lost.
  EXPECT_GT(mLost, 0u) << "the seed loses packets";
}

// A device that goes away mid-grab: the grab ends with an error, nothing hangs.
TEST_F(MediumPairTest, DeviceVanishingEndsTheGrabWithAnError) {
  // Shorter waits than the fixture's 2000 ms let the failing grab end soon; both configurations
  // change alike so that they still make a pair.
  for (TbConfig* lConfig : {&mSingle[0], &mSingle[1]}) {
    lConfig->SetFirstPacketTimeout(200);
    lConfig->SetRequestTimeout(400);
  }
  mGrabber = std::make_unique<TbGrabberMedium>();
  ASSERT_EQ(mGrabber->Connect(mSingle[0], mSingle[1], 0), 0u) << ErrorText(*mGrabber);
  UseLayout(TbGrabberMedium::MODE_HALF_FRAME, 128, 32);
  GrabWhole();
  mUnits[1]->Disconnect();
  std::vector<UCHAR> lImage(128 * 32);
  TbResultEvent lEvent(true, false);
  DriverSharedMemory lStatus{};
  const ULONG lResult = mGrabber->Grab(mChannel, lImage.data(), 128 * 32, &lEvent, &lStatus, 0, nullptr);
  EXPECT_NE(lResult, 0u);
  // A grab that did start signals its event even when it fails, so a caller waiting on it is
  // released.
  EXPECT_TRUE(lEvent.IsSignaled());
}

// Grabber 0 cannot start its half after grabber 1 has: grabber 1's half is ended before the
// work item goes back to the pool, and the next grabs reuse it safely.
TEST_F(MediumPairTest, HalfStartedAloneIsEndedBeforeItsItemIsReused) {
  Connect();
  UseLayout(TbGrabberMedium::MODE_HALF_FRAME, 128, 32);
  // Only the inner grabber is disconnected, behind the pair's back. Grabber 1 stays connected and
  // can still start its half.
  ASSERT_EQ(mGrabber->GetGrabber(0).Disconnect(), 0u);
  std::vector<UCHAR> lImage(128 * 32);
  TbResultEvent lEvent(true, false);
  DriverSharedMemory lStatus{};
  EXPECT_EQ(mGrabber->Grab(mChannel, lImage.data(), 128 * 32, &lEvent, &lStatus, 0, nullptr), TB_RESULT_NOT_CONNECTED);
  EXPECT_FALSE(lEvent.IsSignaled()) << "a grab that did not start signals nothing";
  EXPECT_FALSE(mGrabber->IsConnected());
  // The item goes round again; a half still pending would write into it meanwhile.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mGrabber->Grab(mChannel, lImage.data(), 128 * 32, &lEvent, &lStatus, 0, nullptr), TB_RESULT_NOT_CONNECTED);
  }
  EXPECT_FALSE(lEvent.IsSignaled());
  // Grabber 1 was still connected all along and is let go by itself.
  ASSERT_EQ(mGrabber->GetGrabber(1).Disconnect(), 0u);
}

// The transfer divides and combines as the layout says; the halves add up again.
TEST_F(MediumPairTest, ConfigurationTravelsToBothGrabbersAndBack) {
  Connect();
  TbGrabber& lG0 = mGrabber->GetGrabber(0);
  TbGrabber& lG1 = mGrabber->GetGrabber(1);
  const auto lSet = [&](ULONG aIdentifier, LONGLONG aValue) {
    // A failed assertion in here leaves only the lambda and the test runs on, so the message names
    // the identifier.
    ASSERT_EQ(mGrabber->SetParameter(aIdentifier, aValue, false), 0u) << aIdentifier;
  };
  lSet(TB_GRABBER_MEDIUM_MODE, TbGrabberMedium::MODE_HALF_FRAME);
  lSet(TB_GRABBER_SIZE_X, 256);
  lSet(TB_GRABBER_SIZE_Y, 1024);
  lSet(TB_GRABBER_OFFSET_Y, 10);
  lSet(TB_GRABBER_TAP_QUANTITY, 3);
  lSet(TB_GRABBER_GPIO_TRIGGER, 1);
  lSet(TB_GRABBER_PORT_MAPPING, 2);
  lSet(TB_GRABBER_SECOND_PORT_MAPPING, 3);
  lSet(TB_GRABBER_PARAMETER_36, 1);
  lSet(TB_GRABBER_PARAMETER_40, 101);
  lSet(TB_GRABBER_PARAMETER_42, -1);
  // Half-frame divides the height, 1024 into 512 each, and leaves the width at 256. The offset of
  // 10 goes to grabber 0 alone. Three taps are raised to four, two for each grabber.
  ASSERT_EQ(mGrabber->SaveConfig(), 0u) << ErrorText(*mGrabber);
  for (TbGrabber* lInner : {&lG0, &lG1}) {
    EXPECT_EQ(Value(*lInner, TB_GRABBER_SIZE_Y), 512);
    EXPECT_EQ(Value(*lInner, TB_GRABBER_SIZE_X), 256);
    EXPECT_EQ(Value(*lInner, TB_GRABBER_TAP_QUANTITY), 2);
    EXPECT_EQ(Value(*lInner, TB_GRABBER_IMAGE_SIZE), 256 * 512);
    // 101 is halved with the remainder dropped, so loading later gives 50 + 50 = 100. The value -1
    // is passed on undivided both ways.
    EXPECT_EQ(Value(*lInner, TB_GRABBER_PARAMETER_40), 50);
    EXPECT_EQ(Value(*lInner, TB_GRABBER_PARAMETER_42), -1);
  }
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_TAP_QUANTITY), 4) << "an odd tap count is raised";
  EXPECT_EQ(Value(lG0, TB_GRABBER_OFFSET_Y), 10);
  EXPECT_EQ(Value(lG1, TB_GRABBER_OFFSET_Y), 0);
  EXPECT_EQ(Value(lG0, TB_GRABBER_GPIO_TRIGGER), 1);
  EXPECT_EQ(Value(lG1, TB_GRABBER_GPIO_TRIGGER), 0);
  EXPECT_EQ(Value(lG0, TB_GRABBER_PORT_MAPPING), 2);
  EXPECT_EQ(Value(lG1, TB_GRABBER_PORT_MAPPING), 3);
  EXPECT_EQ(Register(*mUnits[1], 0x14), 512u) << "the devices got their halves";
  ASSERT_EQ(mGrabber->LoadConfig(), 0u) << ErrorText(*mGrabber);
  // Both halves make the height again (grabber 0's alone would be half the image).
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_SIZE_Y), 1024);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_OFFSET_Y), 10);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_PARAMETER_40), 100);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_PARAMETER_42), -1);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_SECOND_PORT_MAPPING), 3);

  lSet(TB_GRABBER_MEDIUM_MODE, TbGrabberMedium::MODE_HALF_LINE);
  lSet(TB_GRABBER_SIZE_X, 2048);
  lSet(TB_GRABBER_OFFSET_X, 16);
  lSet(TB_GRABBER_SIZE_Y, 64);
  // Half-line divides the width instead, 2048 into 1024 each, and the X offset of 16 belongs to
  // grabber 0 only, so it comes back as 16.
  ASSERT_EQ(mGrabber->SaveConfig(), 0u) << ErrorText(*mGrabber);
  EXPECT_EQ(Value(lG0, TB_GRABBER_SIZE_X), 1024);
  EXPECT_EQ(Value(lG1, TB_GRABBER_SIZE_X), 1024);
  EXPECT_EQ(Value(lG0, TB_GRABBER_OFFSET_X), 16);
  EXPECT_EQ(Value(lG1, TB_GRABBER_OFFSET_X), 0);
  ASSERT_EQ(mGrabber->LoadConfig(), 0u);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_SIZE_X), 2048);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_OFFSET_X), 16);

  lSet(TB_GRABBER_MEDIUM_MODE, TbGrabberMedium::MODE_INTERLACED);
  lSet(TB_GRABBER_SIZE_X, 64);
  lSet(TB_GRABBER_SIZE_Y, 100);
  lSet(TB_GRABBER_OFFSET_X, 0);
  lSet(TB_GRABBER_OFFSET_Y, 10);
  // Interlaced halves the height and the Y offset as well: 100 becomes 50 and 10 becomes 5.
  // Loading doubles the offset again.
  ASSERT_EQ(mGrabber->SaveConfig(), 0u) << ErrorText(*mGrabber);
  EXPECT_EQ(Value(lG0, TB_GRABBER_OFFSET_Y), 5);
  EXPECT_EQ(Value(lG1, TB_GRABBER_SIZE_Y), 50);
  ASSERT_EQ(mGrabber->LoadConfig(), 0u);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_SIZE_Y), 100);
  EXPECT_EQ(Value(*mGrabber, TB_GRABBER_OFFSET_Y), 10) << "each device counts its own lines";
}

// After the grabber's own page come the inner grabbers' and the devices' feature pages.
TEST_F(MediumPairTest, SheetShowsTheFeaturePagesOfBothGrabbersAndDevices) {
  Connect();
  CPropertySheet lSheet("Grabber Configuration");
  // The method is protected in TbGrabberMedium, so it is called through the base class; being
  // virtual, it still runs the medium grabber's version.
  ASSERT_EQ(static_cast<TbGrabber&>(*mGrabber).AddPropertyPage(&lSheet), 0u) << ErrorText(*mGrabber);
  std::vector<std::string> lTitles;
  for (int i = 0; i < lSheet.GetPageCount(); ++i) lTitles.push_back(lSheet.GetPage(i)->GetTitle());
  EXPECT_EQ(lTitles, (std::vector<std::string>{"Grabber", "Grabber #1 Features", "Grabber #2 Features",
                                               "Device #1 Features", "Device #2 Features"}));
  // The pointers are copied out first, so the sheet is not asked for pages while they are being
  // deleted.
  std::vector<CPropertyPage*> lPages;
  for (int i = 0; i < lSheet.GetPageCount(); ++i) lPages.push_back(lSheet.GetPage(i));
  for (CPropertyPage* lPage : lPages) delete lPage;
}

}  // namespace

