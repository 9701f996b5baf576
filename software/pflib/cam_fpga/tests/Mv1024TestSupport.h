// pfcam_mv1024 against the MV-D1024 camera model on the device double, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "TbResultCodes.h"
#include "VidletDeviceDouble.h"
#include "VidletMVD1024Camera.h"
#include "Win32Clock.h"
#include "pfcam.h"
#include "pfserial.h"

// A TbDevice whose port 1 hands every byte straight to a camera peer and queues its answers
// at once, without wire time: for the tests that move thousands of bytes (tables, the
// EEPROM's settings). Nothing arrived: the read looks for 20 ms of the clock seam and gives up.
class PfPipeDevice : public TbDevice {
 public:
  explicit PfPipeDevice(tbhardware::VidletSerialPeer& aPeer) : mPeer(aPeer) {}
  ULONG ConfigPort(ULONG, const TbString&) override { return TB_RESULT_OK; }
  ULONG ResetAnswerQueue(ULONG) override {
    mQueue.clear();
    return TB_RESULT_OK;
  }
  ULONG SendCommand(ULONG, const void* aData, UINT aSize, ULONG) override {
    Queue lReply(mQueue);
    mPeer.OnBytes(static_cast<const UCHAR*>(aData), aSize, lReply);
    return TB_RESULT_OK;
  }
  ULONG ReceiveAnswer(ULONG, void* aBuffer, UINT* aSize, ULONG, UCHAR) override {
    if (mQueue.empty()) {
      *aSize = 0;
      tbplatform::Clock::SleepFor(20 * tbplatform::kMillisecond);
      return TB_RESULT_TIMEOUT;
    }
    const UINT lCount = std::min<UINT>(*aSize, static_cast<UINT>(mQueue.size()));
    std::copy_n(mQueue.begin(), lCount, static_cast<UCHAR*>(aBuffer));
    mQueue.erase(mQueue.begin(), mQueue.begin() + lCount);
    *aSize = lCount;
    return TB_RESULT_OK;
  }
  using TbDevice::ConfigPort;

 private:
  struct Queue : tbhardware::VidletSerialReply {
    explicit Queue(std::deque<UCHAR>& aQueue) : mBytes(aQueue) {}
    void Send(const std::vector<UCHAR>& aBytes, ULONG) override { mBytes.insert(mBytes.end(), aBytes.begin(), aBytes.end()); }
    std::deque<UCHAR>& mBytes;
  };
  tbhardware::VidletSerialPeer& mPeer;
  std::deque<UCHAR> mQueue;
};

class Mv1024Test : public ::testing::Test {
 protected:
  explicit Mv1024Test(ULONG aEepromSize = 2048) : mCamera(aEepromSize) {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    SetParity(2);
  }
  ~Mv1024Test() override {
    if (mHandle != nullptr) pfCloseCamera(mHandle);
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  intptr_t Port() { return reinterpret_cast<intptr_t>(mPiped ? static_cast<TbDevice*>(&mPipe) : &mDevice); }
  // Opens the camera; the handle is closed at the end of the test.
  int Open() { return pfOpenCamera(Port(), &mHandle); }
  // A bare handle on an open port, without any camera traffic.
  void OpenRaw() { mHandle = pfOpenCameraRaw(OpenCom(Port())); }
  std::vector<UCHAR> TakeSent() {
    std::vector<UCHAR> lSent = mCamera.GetReceived();
    mCamera.ClearReceived();
    return lSent;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletMVD1024Camera mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
  PfPipeDevice mPipe{mCamera};
  bool mPiped = false;  // the camera through the pipe instead of the device double
  PfHandle mHandle = nullptr;
};

// The same, with the camera on the pipe.
class Mv1024PipedTest : public Mv1024Test {
 protected:
  Mv1024PipedTest() { mPiped = true; }
};

// Progress numbers as the callback saw them; a cancel from a given number on.
struct ProgressLog {
  static std::vector<int>& Seen() {
    static std::vector<int> sSeen;
    return sSeen;
  }
  static int& CancelAt() {
    static int sAt = -1;
    return sAt;
  }
  static int Record(int aProgress) {
    Seen().push_back(aProgress);
    return CancelAt() >= 0 && aProgress >= CancelAt() ? 1 : 0;
  }
  static void Reset(int aCancelAt = -1) {
    Seen().clear();
    CancelAt() = aCancelAt;
  }
};
