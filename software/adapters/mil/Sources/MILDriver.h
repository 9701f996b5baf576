// One digitizer of the MIL-style interface: a grabber connected to the configured device, the
// camera made through the registry, a ring of frame buffers of the camera's image size, and
// the threads of continuous acquisition.
//
// Single grabs run on the caller's thread; continuous acquisition runs on AcquisitionThread,
// which keeps up to four grabs queued at the grabber and recovers a lost device, and
// ProcessingThread, which puts each received frame into the program's MIL buffer. When every
// buffer is queued or waits for processing, waiting frames are dropped for new grabs, so a slow
// program never stalls acquisition. Hook handlers of the program run on the thread that raises
// the hook (never under a lock of the digitizer).
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "TbBuffer.h"
#include "TbCameraInterface.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbEvent.h"
#include "TbGate.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbMILDriver.h"
#include "TbPerfMonitor.h"
#include "TbPixelConverter.h"
#include "TbSemaphore.h"
#include "TbThread.h"
#include "TbXMLDocument.h"

namespace tbmil {

using HookHandler = TbMilHookHandler;

// The hooks the digitizer raises.
inline constexpr LONG HOOK_END = 3;
inline constexpr LONG HOOK_START = 4;
inline constexpr LONG HOOK_FRAME = 5;
inline constexpr LONG HOOK_QUEUED = 13;
// The serial lengths that mean "up to the delimiter".
inline constexpr ULONG MIL_DEFAULT_LENGTH = 0x10000000;

class MILDriver;

class AcquisitionThread : public TbThread {
 public:
  static constexpr ULONG QUEUE_DEPTH = 4;

  AcquisitionThread(MILDriver& aOwner, TbCameraInterface* aCamera, const TbChannel& aChannel,
                    std::vector<TbSimpleBuffer*>* aBuffers, bool aReclaimJobs);
  ~AcquisitionThread() override;

  ULONG StartThread() override;
  // Stops the body and waits for its end.
  ULONG StopThread() override;
  ULONG Function() override;
  virtual bool QueueGrab();

  // The next received frame for processing (25 and null when none came within aTimeout ms),
  // else the frame's grab result.
  ULONG GetJob(TbSimpleBuffer** aBuffer, ULONG aTimeout);
  void ReturnBuffer(TbSimpleBuffer* aBuffer);

 private:
  static ULONG OnInterrupt(void* aContext, ULONG aId, ULONG aTime, TbInterruptStatus aStatus);
  void PostJob(TbSimpleBuffer* aBuffer);
  bool ReclaimJobs();
  void ClearQueuedBuffers();
  ULONG ResetDevice();

  MILDriver& mOwner;
  TbConfig mConfig;
  TbCameraInterface* mCamera;
  TbChannel mChannel;
  bool mRestartPending = false;
  std::vector<TbSimpleBuffer*>* mBuffers;
  TbGate mFreeGate;
  std::deque<TbSimpleBuffer*> mFreeBuffers;
  std::deque<TbSimpleBuffer*> mQueuedBuffers;
  TbEvent mStopEvent{false, false};
  TbEvent mResetEvent{false, false};
  TbEvent mInterruptEvent{false, false};
  TbSemaphore mGrabSlots{static_cast<LONG>(QUEUE_DEPTH), static_cast<LONG>(QUEUE_DEPTH)};
  TbGate mJobGate;
  std::deque<TbSimpleBuffer*> mJobQueue;
  TbSemaphore mJobCount;
  bool mReclaimJobs;
};

class ProcessingThread : public TbThread {
 public:
  ProcessingThread(AcquisitionThread& aAcqThread, USHORT aSizeX, USHORT aSizeY, LONGLONG aPixelType);
  ~ProcessingThread() override;

  ULONG Function() override;
  virtual ULONG Start(LONG aDestination);
  // Puts the frame of aBuffer into MIL buffer aDestination: 0, or 17 when that failed.
  ULONG ConvertToMIL(TbSimpleBuffer& aBuffer, LONG aDestination);
  TbPerfMonitor& GetPerformanceMonitor() { return *mPerfMonitor; }
  // For the inquiry tables' tests: the converter's target, 0 for none.
  LONGLONG GetConverterTarget() const { return mConverter != nullptr ? mConverter->GetDestinationType() : 0; }
  bool IsMonochrome() const { return mMonochrome; }

 private:
  AcquisitionThread& mAcqThread;
  std::unique_ptr<TbPerfMonitor> mPerfMonitor;
  LONG mDestination = 0;
  bool mMonochrome = true;
  const TbPixelConverter* mConverter = nullptr;
  std::vector<UCHAR> mWorkBuffer;
  USHORT mSizeX;
  USHORT mSizeY;
};

class HookThread : public TbThread {
 public:
  explicit HookThread(MILDriver& aOwner);
  // Requests the stop, wakes the body and waits for its end.
  ~HookThread() override;
  ULONG Function() override;
  void Queue(LONG aType);

 private:
  MILDriver& mOwner;
  TbEvent mStopEvent{false, false};
  TbSemaphore mQueueCount{0, 32};
  TbGate mQueueGate;
  std::deque<LONG> mQueue;
};

class MILDriver {
 public:
  MILDriver(LONG aSystemID, LONG aDigitizerID, LONG aInitFlag);
  ~MILDriver();
  MILDriver(const MILDriver&) = delete;
  MILDriver& operator=(const MILDriver&) = delete;

  ULONG Init(TbConfig& aConfig, TbXMLDocument& aDocument, ULONG aBufferCount);
  void SetChannel(ULONG aChannel);
  ULONG Grab(LONG aDestination);
  ULONG GrabContinuous(LONG aDestination);
  void GrabWait();
  ULONG Halt();
  bool IsAcquiring() const { return mAcqThread != nullptr && mAcqThread->IsRunning(); }

  HookHandler SetHook(LONG aType, HookHandler aHandler, void* aUserData);
  HookHandler RemoveHook(LONG aType);
  void SignalHook(LONG aType, bool aQueued);
  void DispatchHook(LONG aType);

  // The serial link to the camera (device port 1), each transfer bounded by aCapacity bytes.
  void WriteChar(char aCharacter);
  void ReadChar(char* aBuffer, std::size_t aCapacity);
  void WriteString(const char* aData, std::size_t aCapacity);
  void ReadString(char* aBuffer, std::size_t aCapacity);
  void SetReadLength(ULONG aValue) { mReadLength = aValue; }
  void SetReadMaxLength(ULONG aValue) { mReadMaxLength = aValue; }
  void SetWriteLength(ULONG aValue) { mWriteLength = aValue; }
  void SetDelimiter(char aValue) { mDelimiter = aValue; }
  ULONG GetReadLength() const { return mReadLength; }
  ULONG GetReadMaxLength() const { return mReadMaxLength; }
  ULONG GetWriteLength() const { return mWriteLength; }
  char GetDelimiter() const { return mDelimiter; }

  TbCameraInterface* GetCamera() const { return mCamera; }
  TbGrabber& GetGrabber() { return mGrabber; }
  TbDevice& GetDevice() { return mGrabber.GetDevice(); }
  const TbChannel& GetChannel() const { return mChannel; }
  const TbImageBuffer& GetImageBuffer() const { return mImageBuffer; }
  LONG GetInitFlag() const { return mInitFlag; }
  LONG GetDigitizerID() const { return mDigitizerID; }
  LONG GetSystemID() const { return mSystemID; }
  ULONG GetPendingGrabs() const { return mPendingGrabs; }
  ProcessingThread* GetProcessingThread() const { return mProcThread; }

 private:
  friend class AcquisitionThread;
  struct Hook {
    HookHandler mHandler = nullptr;
    void* mUserData = nullptr;
  };

  LONG mSystemID;
  LONG mDigitizerID;
  LONG mInitFlag;
  TbChannel mChannel;
  std::atomic<ULONG> mPendingGrabs{0};
  TbGrabber mGrabber{true, 0};
  TbCameraInterface* mCamera = nullptr;
  TbImageBuffer mImageBuffer{1, 1, 0x10001};
  std::vector<std::unique_ptr<UCHAR[]>> mBlocks;
  std::vector<TbSimpleBuffer*> mBuffers;
  AcquisitionThread* mAcqThread = nullptr;
  ProcessingThread* mProcThread = nullptr;
  TbGate mHookGate;
  std::map<LONG, Hook> mHooks;
  HookThread* mHookThread = nullptr;
  TbEvent mGrabEndEvent{false, false};
  ULONG mReadLength = 0;
  ULONG mReadMaxLength = 0;
  ULONG mWriteLength = 0;
  char mDelimiter = 0;
};

}  // namespace tbmil
