// One image data channel through a driver handle: the grabber driver's (MODE_DRV) or the
// filter driver's (MODE_FILTER). The driver runs the receive path; this side queues the read
// requests, triggers through the driver's data port and signals each request's result event.
//
// - The grabber driver takes the caller's status block and image memory by address
//   (IOCTL_READ_DATA2) and receives straight into them. Its records carry 32-bit user
//   addresses, so that needs memory below 4 GiB, as the library's memory manager and status
//   blocks provide. Other memory, and every read through the filter driver, goes by the plain
//   form (IOCTL_READ_DATA: status block and image in one block of this channel's), copied out
//   to the caller's memory before the event is signalled.
// - A request with its own receive setting (a copy program, a sync group and slot: the two
//   halves of a medium pair) goes by the form that carries it (IOCTL_READ_DATA3), through
//   either driver, straight into the caller's memory below 4 GiB. Above it, a plain copy goes
//   through a block of this channel's below 4 GiB; a copy program is refused with 18, since it
//   may leave bytes of the buffer to another request that a copy-out would overwrite.
//   Requests without a setting get the driver's default (resends on gaps, time-outs and a new
//   block).
// - Requests complete in the order they were queued (the receiver's order); one thread per
//   channel waits for them and signals the events with the driver status mapped to a result
//   code (the driver link's table).
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "LinkDrv.h"
#include "TbDataChannel.h"
#include "TbDriverRecords.h"
#include "Win32Overlapped.h"

class TbDriverDataChannel : public TbDataChannel {
 public:
  // aLockedForm: the driver takes memory by address (the grabber driver).
  TbDriverDataChannel(LinkDrv& aDriver, ULONG aChannel, bool aLockedForm);
  ~TbDriverDataChannel() override;
  TbDriverDataChannel(const TbDriverDataChannel&) = delete;
  TbDriverDataChannel& operator=(const TbDriverDataChannel&) = delete;

  // Starts the completion thread; through the filter driver it first makes the driver's
  // channel, which takes a trigger only once a read was made on it.
  ULONG Open(const TbErrorInterface& aError);
  // Aborts what is pending and waits until every request has completed.
  void Close();

  void SetTimeouts(ULONG aFirstPacket, ULONG aPacket, ULONG aRequest) override;
  ULONG Receive(void* aBuffer, ULONG aSize, TbSharedMemory& aStatus, TbResultEvent& aEvent,
                const TbErrorInterface& aError,
                const DataReceiverSetting* aSetting = nullptr) override;
  ULONG Trigger(ULONG aTriggerWord, USHORT aRequestID, const TbErrorInterface& aError) override;
  void Abort() override;

  // How many receives went straight into the caller's memory, and how many by the plain form.
  ULONG GetDirectCount() const { return mDirect; }
  ULONG GetStagedCount() const { return mStaged; }
  // How many went with their own setting.
  ULONG GetWithSettingCount() const { return mWithSetting; }

 private:
  struct Request {
    OVERLAPPED mOverlapped{};
    IoctlReadDataInput mRecord{};
    TbResultEvent* mEvent = nullptr;
    TbSharedMemory* mStatus = nullptr;
    UCHAR* mBuffer = nullptr;
    ULONG mSize = 0;
    std::vector<UCHAR> mStaging;  // the plain form: status block, then the image
    UCHAR* mLowStaging = nullptr;  // the same below 4 GiB, for a setting's plain copy
  };
  void MakeFilterChannel();
  void Run();
  void Finish(Request& aRequest);

  LinkDrv& mDriver;
  const ULONG mChannel;
  const bool mLockedForm;
  std::mutex mLock;
  std::condition_variable mChanged;
  std::deque<std::unique_ptr<Request>> mPending;  // under mLock, in queue order
  bool mStopping = false;                         // under mLock
  std::thread mThread;
  ULONG mDirect = 0;  // under mLock
  ULONG mStaged = 0;
  ULONG mWithSetting = 0;
};
