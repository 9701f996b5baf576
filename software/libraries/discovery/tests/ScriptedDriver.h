// A driver of chosen answers, registered with the kernel stand-in's object manager under the
// names the real drivers use: grabber-driver instances as device interfaces, filter-driver
// instances as "\\.\nLoop<n>" control devices. Each instance answers the device information
// request from its adapter record, queues its scripted discovery answers when it is asked to
// broadcast the discovery request, keeps the BOOTP messages it is sent, fails any code it is
// told to fail, and holds one request of PEND_CODE pending until the test completes it.
#pragma once

//
// The kernel types stay behind declarations, so that a test sees only the user-mode side.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TbDriverControl.h"
#include "Win32Types.h"

struct DEVICE_OBJECT;
struct DRIVER_OBJECT;
struct IRP;

class ScriptedDriver {
 public:
  static constexpr ULONG PEND_CODE = IOCTL_READ_DATA;  // out-direct: completes into caller memory

  struct Instance {
    UCHAR mMAC[6] = {};
    UCHAR mIP[4] = {};
    UCHAR mMask[4] = {};
    std::map<ULONG, ULONG> mFailures;              // control code -> status
    std::vector<std::vector<UCHAR>> mAnswers;      // frames sent by devices after a detect
    std::deque<std::vector<UCHAR>> mQueue;         // frames waiting to be read
    std::vector<std::vector<UCHAR>> mBootp;        // BOOTP messages sent through the driver
    int mFlushes = 0;
    int mDetects = 0;
    IRP* mPending = nullptr;
  };

  // aFilter: filter-driver control devices, else grabber-driver interfaces.
  ScriptedDriver(bool aFilter, int aInstances);
  ~ScriptedDriver();
  ScriptedDriver(const ScriptedDriver&) = delete;
  ScriptedDriver& operator=(const ScriptedDriver&) = delete;

  Instance& operator[](int aIndex) { return mInstances[aIndex]; }
  std::mutex& Lock() { return mLock; }
  // Completes the pending request of an instance with aStatus and aBytes of output 0x5A.
  bool CompletePending(int aIndex, ULONG aStatus, ULONG aBytes);

  // A frame as the driver hands it over: 42 header bytes, then the payload.
  static std::vector<UCHAR> Frame(const std::vector<UCHAR>& aPayload);

 private:
  friend struct ScriptedDispatch;

  bool mFilter;
  std::mutex mLock;
  std::unique_ptr<DRIVER_OBJECT> mDriver;
  std::vector<Instance> mInstances;
  std::vector<DEVICE_OBJECT*> mDevices;
  std::vector<std::string> mLinks;
};
