// Inside TbDisplayEx: the window, the sub-displays and their threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MfcWindow.h"
#include "TbDisplayEx.h"
#include "TbPerfMonitor.h"
#include "TbPictureScale.h"

class TbImageBuffer;
class TbRGBFilter;
struct TbDisplayState;

// A frame on its way to a sub-display.
struct TbPendingFrame {
  std::shared_ptr<const TbWindowImage> mPicture;
  std::shared_ptr<const TbWindowImage> mFitted;  // made smaller to fit the window, when it was larger
  ULONG mImageID = 0;
  ULONG mTimestamp = 0;
};

struct TbSubDisplay {
  // Guarded by the state's lock: read by the display thread.
  const TbRGBFilter* mFilter = nullptr;
  ULONG mFlags = 0;
  TbPendingFrame mPending;
  bool mHasPending = false;

  TbPerfMonitor mMonitor;
  std::atomic<ULONG> mLastImageID{0};
  std::atomic<ULONG> mLastTimestamp{0};
  std::atomic<ULONG> mDrawn{0};
  // Pictures are made off the user-interface thread into buffers used again; the window's size
  // (kept by Layout) says how small the fitted one is.
  TbPicturePool mPictures;
  TbPicturePool mFittedPictures;
  std::atomic<int> mWindowWidth{0};
  std::atomic<int> mWindowHeight{0};

  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mInside{false};
  TbImageBuffer* mBuffer = nullptr;

  // The view, on the user-interface thread.
  double mZoom = 0.0;  // 0: fit
  LONG mPanX = 0;
  LONG mPanY = 0;
  bool mCenterLocked = false;
  std::atomic<ULONG> mLastStatus{0};
  TbDisplayInfo mInfo;
};

// The window of one sub-display: takes the frames that reach it.
class TbSubDisplayWnd : public CWnd {
 public:
  TbSubDisplayWnd(TbDisplayState& aState, ULONG aIndex) : mState(aState), mIndex(aIndex) {}

 protected:
  LRESULT OnFrame(WPARAM aWParam, LPARAM aLParam);
  // Mouse messages go on to the control that the display draws in.
  template <UINT M>
  LRESULT OnMouse(WPARAM aWParam, LPARAM aLParam) {
    return Forward(M, aWParam, aLParam);
  }
  LRESULT Forward(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
  DECLARE_MESSAGE_MAP()

 private:
  TbDisplayState& mState;
  ULONG mIndex;
};

// The display window: lays the sub-displays out.
class TbDisplayFrameWnd : public CWnd {
 public:
  explicit TbDisplayFrameWnd(TbDisplayState& aState) : mState(aState) {}
  // Full screen (no caption to close it by), Escape closes the window as Alt+F4 does.
  BOOL PreTranslateMessage(MSG* aMessage) override;

 protected:
  void OnSize(UINT aType, int aWidth, int aHeight);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  TbDisplayState& mState;
};

struct TbDisplayState {
  static constexpr UINT WM_TB_FRAME = WM_APP + 0x101;

  std::mutex mLock;
  std::condition_variable mDrawnSignal;
  std::atomic<ULONG> mRGBMode{0};
  std::unique_ptr<TbDisplayFrameWnd> mWindow;
  std::vector<std::unique_ptr<TbSubDisplayWnd>> mCells;
  std::vector<std::unique_ptr<TbSubDisplay>> mSubs;
  ULONG mColumns = 0;
  ULONG mRows = 0;
  int mFocused = -1;
  BYTE mBackground[3] = {0, 0, 0};
  std::thread::id mUiThread;

  bool IsOpen() const { return mWindow && IsWindow(mWindow->m_hWnd); }
  void Layout();
  // On the user-interface thread: shows the pending frame of sub-display aIndex.
  void Draw(ULONG aIndex);
  // From any thread: hands a frame to sub-display aIndex.
  void Deliver(ULONG aIndex, TbPendingFrame aFrame);
  void Stop(ULONG aIndex);
};
