// The device link through the grabber driver (MODE_DRV): one handle of the adapter's driver
// instance, connected to the device. Commands go out with IOCTL_PACKET, which also waits for
// the answer in the connection's answer queue; a thread of the link waits for interrupts
// with IOCTL_PACKET_IRQ and acknowledges them the same way; image data channels read through
// the same handle (TbDriverDataChannel).
//
// Choices: the driver waits the answer time-out for each answer, and answers of another
// request ID (late answers) are taken out and dropped until the right one or the time-out
// comes; the interrupt thread's wait is 100 ms, so a close ends within that; the device's
// reset is acknowledged at connect, so reads are served at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "LinkDrv.h"
#include "TbDeviceLink.h"
#include "TbInterruptStream.h"

class TbDriverLink : public TbDeviceLink {
 public:
  static constexpr ULONG INTERRUPT_WAIT_MS = 100;

  TbDriverLink();
  ~TbDriverLink() override;

  ULONG Open(const TbLinkSettings& aSettings, InterruptHandler aHandler,
             const TbErrorInterface& aError) override;
  void Close() override;
  bool IsOpen() const override;
  void SetTimeouts(ULONG aAnswerTimeout, ULONG aRetryCount) override;
  ULONG Command(std::vector<UCHAR>& aRequest, std::vector<UCHAR>& aAnswer,
                const TbErrorInterface& aError, ULONG aAttempts = 0) override;
  // Reconnects the handle with the group (the commands' and interrupts' state starts again).
  ULONG ReceiveGroup(USHORT aGroup, const TbErrorInterface& aError) override;
  std::unique_ptr<TbDataChannel> OpenDataChannel(ULONG aChannel, USHORT aPort, USHORT aGroup,
                                                 const TbErrorInterface& aError) override;

 private:
  void InterruptThread();
  ULONG Subscribe(const TbErrorInterface& aError);

  LinkDrv mDriver;
  TbLinkSettings mSettings;
  InterruptHandler mHandler;
  std::thread mInterruptThread;
  std::atomic<bool> mStopping{false};
  TbInterruptStream mInterrupts;  // interrupt thread only

  std::mutex mCommandLock;  // one command at a time; the settings
  USHORT mRequestID = 0;
  std::mutex mSubscribeLock;
  std::condition_variable mSubscribeDone;
  USHORT mSubscribeID = 0;  // under mSubscribeLock
  bool mSubscribed = false;
};
