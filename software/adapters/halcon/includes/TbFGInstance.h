// One open frame grabber of the host: a grabber connected to one device entry of the
// configuration, the camera made for it, the receive buffers and the parameter state.
#pragma once

#include <string>

#include "HalconHost.h"
#include "TbGrabber.h"
#include "TbString.h"
#include "Win32Types.h"

class TbCameraInterface;
class TbConfig;
class TbImageBuffer;
class TbPixelConverter;

class TbFGInstance {
 public:
  TbFGInstance(TbConfig* aConfig, const TbString& aDeviceName, USHORT aBufferCount);
  virtual ~TbFGInstance();
  TbFGInstance(const TbFGInstance&) = delete;
  TbFGInstance& operator=(const TbFGInstance&) = delete;

  // The connection of an open: 0, or the first failing step's result.
  ULONG Connect(FGInstance* aRecord);
  // Computes the pixel type, sends it to the camera and sizes the buffers and the work memory
  // (only when a parameter changed the format since the last time).
  ULONG ApplySettings(FGInstance* aRecord);
  // The pixel type of the record's colour space and the grabber's depth and flags; 0 for a
  // colour space this interface does not know.
  LONGLONG ComputePixelType(FGInstance* aRecord);
  ULONG QueueGrab(FGInstance* aRecord, ULONG aFlags);
  USHORT NextBuffer();
  Herror GrabImg(Hproc_handle aProc, FGInstance* aRecord, Himage* aImage, INT* aCount);
  ULONG DeliverImage(Hproc_handle aProc, FGInstance* aRecord, Himage* aImage, INT* aCount, USHORT aBuffer);
  // Starts the pending asynchronous grab (FGGrabStartAsync).
  void StartAsync(FGInstance* aRecord, double aMaxDelay);
  void SetMaxDelay(double aMaxDelay);
  void AbandonAsync() { mAsyncPending = false; }

  // The parameter vocabulary (TbFGParameters.cpp). *aError is the host error to answer when
  // the result is not 0.
  ULONG SetParam(FGInstance* aRecord, const char* aName, const Hcpar* aValue, INT aCount, Herror* aError);
  ULONG GetParam(FGInstance* aRecord, const char* aName, Hcpar* aValue, INT* aCount);
  ULONG SetLongParam(FGInstance* aRecord, const char* aName, INT aValue, Herror* aError);
  ULONG SetTextParam(FGInstance* aRecord, const char* aName, const char* aValue, Herror* aError);

  TbCameraInterface* GetCamera() const { return mCamera; }
  TbGrabber& GetGrabber() { return mGrabber; }
  TbImageBuffer& GetBuffer(USHORT aIndex) { return *mBuffers[aIndex]; }
  bool IsDirty() const { return mDirty; }

 private:
  ULONG SetNamed(FGInstance* aRecord, const std::string& aName, const Hcpar& aValue, Herror* aError, bool* aFormat);
  ULONG SetPassThrough(const std::string& aName, ULONG aType, const Hcpar& aValue);
  ULONG GetPassThrough(const std::string& aName, ULONG aType, Hcpar* aValue);
  ULONG SetTrigger(const Hcpar& aValue, bool aByType);
  ULONG PulseGenerator(bool aSave);
  ULONG GpioConfiguration(bool aSave);
  ULONG GpioFunction(bool aSave);
  ULONG GrowWorkBuffer(ULONG aSize);

  LONGLONG mStartTime = 0;  // ns on the clock seam
  LONG mMaxDelay = 0;       // ms
  bool mAsyncPending = false;
  TbConfig* mConfig;
  TbString mDeviceName;
  TbImageBuffer** mBuffers = nullptr;
  USHORT mBufferCount = 0;
  USHORT mCurrentBuffer = 0;
  TbGrabber mGrabber;
  LONG mImageType = 1;
  TbCameraInterface* mCamera = nullptr;
  bool mContinuous = false;
  bool mDirty = false;
  UCHAR* mWorkBuffer = nullptr;
  ULONG mWorkBufferSize = 0;

  USHORT mPulseGenerator = 0;
  USHORT mPulseDelay = 4096;
  USHORT mPulseWidth = 1024;
  UCHAR mPulseGranularity = 0;  // granularity - 1
  bool mPulsePeriodic = false;
  bool mPulseLevelTriggered = false;
  UCHAR mGPIOConfig[8] = {};
  UCHAR mGPIOFunctionSelect[4] = {};
  USHORT mGainIndex = 1;
  USHORT mOffsetIndex = 1;

  TbString mVendor;
  TbString mModel;
  TbString mProductID;
  TbString mSerialNumber;
  TbString mPassThroughText;  // the last text a pass-through get answered
  const TbPixelConverter* mConverter = nullptr;
};
