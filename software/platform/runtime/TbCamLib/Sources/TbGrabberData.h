// What a TbGrabber keeps behind its interface.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <atomic>
#include <vector>

#include "TbDevice.h"
#include "TbGrabberExtension.h"
#include "TbPerfMonitor.h"
#include "TbResultEvent.h"
#include "TbSharedMemory.h"

class TbCameraInterface;

struct TbGrabberData {
  ULONG mFlags = 0;
  std::unique_ptr<TbDevice> mOwnedDevice;  // null for a grabber over a caller's device
  TbDevice* mDevice = nullptr;
  std::vector<TbCameraInterface*> mCameras;
  std::vector<std::unique_ptr<TbGrabberExtension>> mExtensions;
  // What GetExtension hands out for a type the device lacks.
  std::map<ULONG, std::unique_ptr<TbGrabberExtension>> mMissingExtensions;
  mutable std::mutex mLock;  // the monitors and the channel states
  mutable std::map<ULONG, std::unique_ptr<TbPerfMonitor>> mMonitors;
  // Channels grabbing into an image buffer: the worker and its stop request.
  struct Grabbing {
    std::thread mThread;
    std::shared_ptr<std::atomic<bool>> mStop;
  };
  std::map<ULONG, Grabbing> mGrabbing;
  // A grab of the flat form started without waiting: the device fills mStatus, the waiter
  // copies it to the caller's status block and signals the caller's event.
  struct PendingGrab {
    TbSharedMemory mStatus;
    TbResultEvent mEvent{true, false};
    std::thread mWaiter;
    std::atomic<bool> mDone{false};
  };
  std::vector<std::unique_ptr<PendingGrab>> mPending;
  std::set<ULONG> mContinuous;  // channels in continuous trigger acquisition
  std::set<ULONG> mRecording;   // channels recording on the device
};
