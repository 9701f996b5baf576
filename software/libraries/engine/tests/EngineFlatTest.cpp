// The flat interface as a caller uses it: handles over GrabNic, a trigger from a host and the
// block it lets through, and the shared memory read back through the class.
#include <gtest/gtest.h>

#include <cstring>

#include "CommandPacket.h"
#include "EngineDriverRig.h"
#include "TbAdapterID.h"
#include "TbEngineGrabber.h"
#include "TbEngineLib.h"
#include "TbEngineSharedMemory.h"
#include "TbResultEvent.h"
#include "Win32Memory.h"

namespace {

// The handle is cast straight back to the class, so a value set through the flat call is checked
// twice: by the class's getter and as the raw little-endian word at byte 16 of the block. The
// second check pins the field's place in the layout, which a getter and setter that moved together
// would not reveal.
TEST(EngineSharedMemory, TheConcurrentSizeIsTheBlocksWordAtSixteen) {
  void* lHandle = TbEngineSharedMemory_Init();
  ASSERT_TRUE(TbEngineSharedMemory_IsValid(lHandle));
  auto* lShared = static_cast<TbEngineSharedMemory*>(lHandle);
  EXPECT_EQ(lShared->GetConcurrentSize(), 0u);
  TbEngineSharedMemory_SetConcurrentSize(lHandle, 4096);
  EXPECT_EQ(lShared->GetConcurrentSize(), 4096u);
  const auto* lBlock = static_cast<const UCHAR*>(lShared->GetInternal());
  EXPECT_EQ(TbGetLE32(lBlock + 16), 4096u);
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(lBlock) + 64, 0xFFFFFFFFull);  // within the driver's reach
  TbEngineSharedMemory_Reset(lHandle);
  EXPECT_EQ(lShared->GetConcurrentSize(), 0u);
  TbEngineSharedMemory_Destroy(lHandle);
}

TEST(EngineFlat, TheTwoExtensionFunctionsRefuseNullHandlesToo) {
  void* lEngine = TbEngineDriver_Init();
  void* lGrabber = TbEngineGrabber_Init();
  EXPECT_EQ(TbEngine_ConnectExtension(nullptr, lGrabber), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(TbEngine_ConnectExtension(lEngine, nullptr), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(TbEngine_DisconnectExtension(nullptr, lGrabber), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(TbEngine_ConnectExtension(lEngine, lGrabber), 0u);
  EXPECT_EQ(TbEngine_DisconnectExtension(lEngine, lGrabber), 0u);
  // Disconnecting twice is an error of its own: the pair was separated one line earlier, so the
  // answer is not found, distinct from the invalid argument given for a null handle.
  EXPECT_EQ(TbEngine_DisconnectExtension(lEngine, lGrabber), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(TbEngineExtension_Connect(lGrabber, nullptr), TB_RESULT_INVALID_ARGUMENT);
  TbEngineExtension_Destroy(lGrabber);
  TbEngine_Destroy(lEngine);
}

class EngineFlatTest : public EngineDriverFixture {};

// Create, set up, connect, send the triggered image, disconnect and destroy, all by handle.
TEST_F(EngineFlatTest, ATriggeredImageGoesOutThroughTheHandles) {
  void* lEngine = TbEngineDriver_Init();
  TbEngine_SetModuleID(lEngine, 9);
  void* lGrabber = TbEngineGrabber_Init();
  // The grabber needs its engine before it takes an image size, which it refuses while
  // unconnected. 64 by 40 at 2 bytes gives 5120 bytes, the size of the buffer below.
  ASSERT_EQ(TbEngineGrabber_Connect(lGrabber, lEngine), 0u);
  ASSERT_EQ(TbEngineGrabber_SetImageSize(lGrabber, 64, 40, 2), 0u);
  TbAdapterID lId;
  ASSERT_EQ(TbEngineDriver_GetAdapterID(0, &lId), 0u);
  uint32_t lIndex = 5;
  ASSERT_EQ(TbEngineDriver_GetAdapterIndex(&lId, &lIndex), 0u);
  ASSERT_EQ(TbEngine_Connect(lEngine, &lId), 0u);
  EXPECT_TRUE(TbEngine_IsConnected(lEngine));

  auto* lImage = static_cast<UCHAR*>(VirtualAlloc(nullptr, 5120, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  // The pattern repeats every 256 bytes, but packets of 1440 bytes begin at different points in it
  // (0, 160, 64 and 224), so a swapped or repeated packet changes the result.
  for (int i = 0; i < 5120; ++i) lImage[i] = static_cast<UCHAR>(i * 13);
  void* lShared = TbEngineSharedMemory_Init();
  TbResultEvent lDone(false, false);
  // The host triggers one image from its data socket.
  mHosts.Send(0, 6000, TB_ENGINE_DATA_PORT, Command(9, 1, 1, 4, TB_ACTION_TRIGGER, {1, 0, 0, 0}));
  ASSERT_EQ(TbEngineGrabber_SendData(lGrabber, lImage, 30000, &lDone, static_cast<TbEngineSharedMemory*>(lShared),
                                     false),
            0u);
  // A zero from the send only says that it was started; the event carries the outcome.
  EXPECT_EQ(lDone.WaitUntilSignaled(30000), 0u);
  std::vector<Datagram> lPackets = mHosts.Wait(6000, 4);
  ASSERT_EQ(lPackets.size(), 4u) << Diagnose();  // 5120 bytes of 1440 and the trailer
  std::vector<UCHAR> lGot;
  // Payloads are joined in order of arrival without looking at packet IDs, so the comparison below
  // also requires the packets to come in order.
  for (const Datagram& lPacket : lPackets) {
    const ULONG lLength = TbGetLE16(&lPacket.mPayload[4]);
    // The last packet's length field counts the 32 trailer bytes too: 832 - 32 leaves 800 image
    // bytes, and 3 * 1440 + 800 = 5120.
    const bool lLast = (lPacket.mPayload[1] & 0x02) != 0;
    lGot.insert(lGot.end(), lPacket.mPayload.begin() + 10,
                lPacket.mPayload.begin() + 10 + (lLast ? lLength - 32 : lLength));
  }
  EXPECT_EQ(lGot, std::vector<UCHAR>(lImage, lImage + 5120));

  // The adapter is let go before the block and the image are freed, and the grabber is detached
  // while both objects still exist.
  EXPECT_EQ(TbEngine_Disconnect(lEngine), 0u);
  EXPECT_EQ(TbEngineExtension_Disconnect(lGrabber), 0u);
  TbEngineExtension_Destroy(lGrabber);
  TbEngineSharedMemory_Destroy(lShared);
  TbEngine_Destroy(lEngine);
  VirtualFree(lImage, 0, MEM_RELEASE);
}

}  // namespace
