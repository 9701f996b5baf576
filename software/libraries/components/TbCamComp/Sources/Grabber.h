// The grabber component: one TbGrabber (made with the component, built on a device component by
// Initialize, or handed in by token), its acquisition into image buffer components, its
// parameters as properties, and views of its device and performance monitors.
//
// Lifetimes: the component keeps a COM reference on what its grabber uses beyond a call: the
// keeper of the device of Initialize (until the grabber is replaced or the component goes),
// the buffer of a no-wait Grab (until AbortGrab, Disconnect, replacement or destruction), the
// buffer of StartGrabbing (until StopGrabbing, Disconnect, replacement or destruction) and a
// linked camera (until UnlinkFrom). The device and monitor views it hands out name this
// component as their keeper; their tokens are withdrawn when its grabber is replaced or
// deleted, so a view then answers 28.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "TbGrabber.h"
#include "TbGrabberInterfaces.h"
#include "wrapper.h"

class TbChannel;

class Grabber : public TbComponent<ITbGrabber>, public Wrapper<TbGrabber> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  // The text is the grabber's error record.
  HRESULT SetError(ULONG aCode) override;

  HRESULT GetPrivateHandle(LONG* aValue) override { return GetHandle(aValue); }
  HRESULT get_FLAG_NO_WAIT(LONG* aValue) override;
  HRESULT get_FLAG_NO_FLUSH(LONG* aValue) override;
  HRESULT Initialize(IUnknown* aDevice) override;
  HRESULT LinkTo(IUnknown* aCamera) override;
  HRESULT UnlinkFrom(IUnknown* aCamera) override;
  HRESULT get_IsLinkedTo(IUnknown* aCamera, LONG* aValue) override;
  HRESULT get_OffsetX(LONG* aValue) override;
  HRESULT put_OffsetX(LONG aValue) override;
  HRESULT get_OffsetY(LONG* aValue) override;
  HRESULT put_OffsetY(LONG aValue) override;
  HRESULT get_SizeX(LONG* aValue) override;
  HRESULT put_SizeX(LONG aValue) override;
  HRESULT get_SizeY(LONG* aValue) override;
  HRESULT put_SizeY(LONG aValue) override;
  HRESULT get_DecimationX(LONG* aValue) override;
  HRESULT put_DecimationX(LONG aValue) override;
  HRESULT get_DecimationY(LONG* aValue) override;
  HRESULT put_DecimationY(LONG aValue) override;
  HRESULT get_PixelDepth(LONG* aValue) override;
  HRESULT put_PixelDepth(LONG aValue) override;
  HRESULT get_TapQuantity(LONG* aValue) override;
  HRESULT put_TapQuantity(LONG aValue) override;
  HRESULT get_RGBEnabled(LONG* aValue) override;
  HRESULT put_RGBEnabled(LONG aValue) override;
  HRESULT get_Interlaced(LONG* aValue) override;
  HRESULT put_Interlaced(LONG aValue) override;
  HRESULT get_Normalized(LONG* aValue) override;
  HRESULT put_Normalized(LONG aValue) override;
  HRESULT get_ImageGenerator(LONG* aValue) override;
  HRESULT put_ImageGenerator(LONG aValue) override;
  HRESULT get_ForceSingleShot(LONG* aValue) override;
  HRESULT put_ForceSingleShot(LONG aValue) override;
  HRESULT get_LineScan(LONG* aValue) override;
  HRESULT put_LineScan(LONG aValue) override;
  HRESULT get_FrameSkip(LONG* aValue) override;
  HRESULT put_FrameSkip(LONG aValue) override;
  HRESULT LoadConfig() override;
  HRESULT SaveConfig() override;
  HRESULT get_IsConnected(LONG* aValue) override;
  HRESULT get_IsStarted(IUnknown* aChannel, LONG* aValue) override;
  HRESULT get_IsStopped(IUnknown* aChannel, LONG* aValue) override;
  HRESULT get_PerformanceMonitor(IUnknown** aValue) override;
  HRESULT get_Device(IUnknown** aValue) override;
  HRESULT get_ImageSize(LONG* aValue) override;
  HRESULT put_ImageSize(LONG aValue) override;
  HRESULT Connect(IUnknown* aConfig, LONG aIndex) override;
  HRESULT Disconnect() override;
  HRESULT Grab(IUnknown* aChannel, IUnknown* aBuf, LONG aFlags) override;
  HRESULT StartGrabbing(IUnknown* aChannel, IUnknown* aBuf) override;
  HRESULT StopGrabbing(IUnknown* aChannel) override;
  HRESULT SetPrivateHandle(LONG aValue, LONG aDelete) override;
  HRESULT get_IsMulticastSlave(LONG* aValue) override;
  HRESULT get_Packed(LONG* aValue) override;
  HRESULT put_Packed(LONG aValue) override;
  HRESULT Initialize2(ITbDevice* aDevice) override;
  HRESULT get_IsStarted2(ITbChannel* aChannel, LONG* aValue) override;
  HRESULT get_IsStopped2(ITbChannel* aChannel, LONG* aValue) override;
  HRESULT get_PerformanceMonitor2(ITbPerfMonitor** aValue) override;
  HRESULT get_Device2(ITbDevice** aValue) override;
  HRESULT Connect2(ITbConfig* aConfig, LONG aIndex) override;
  HRESULT Grab2(ITbChannel* aChannel, ITbImageBuffer* aBuf, LONG aFlags) override;
  HRESULT StartGrabbing2(ITbChannel* aChannel, ITbImageBuffer* aBuf) override;
  HRESULT StopGrabbing2(ITbChannel* aChannel) override;
  HRESULT get_FLAG_REUSE_SETTINGS(LONG* aValue) override;
  HRESULT get_FLAG_GRAB_RECORDING(LONG* aValue) override;
  HRESULT get_InterlacedFieldMode(LONG* aValue) override;
  HRESULT put_InterlacedFieldMode(LONG aValue) override;
  HRESULT get_GPIOTrigger(LONG* aValue) override;
  HRESULT put_GPIOTrigger(LONG aValue) override;
  HRESULT get_AutoInternalRetrigger(IUnknown* aChannel, LONG* aValue) override;
  HRESULT put_AutoInternalRetrigger(IUnknown* aChannel, LONG aValue) override;
  HRESULT get_AutoInternalRetrigger2(ITbChannel* aChannel, LONG* aValue) override;
  HRESULT put_AutoInternalRetrigger2(ITbChannel* aChannel, LONG aValue) override;
  HRESULT get_PipeCount(IUnknown* aChannel, LONG* aValue) override;
  HRESULT put_PipeCount(IUnknown* aChannel, LONG aValue) override;
  HRESULT get_PipeCount2(ITbChannel* aChannel, LONG* aValue) override;
  HRESULT put_PipeCount2(ITbChannel* aChannel, LONG aValue) override;
  HRESULT StartContinuous(IUnknown* aChannel, LONG aTriggerNow, LONG aFlags) override;
  HRESULT StartContinuous2(ITbChannel* aChannel, LONG aTriggerNow, LONG aFlags) override;
  HRESULT Trigger(IUnknown* aChannel, LONG aFlags, LONG aQuantity) override;
  HRESULT Trigger2(ITbChannel* aChannel, LONG aFlags, LONG aQuantity) override;
  HRESULT StartRecording(IUnknown* aChannel, LONG aFlags) override;
  HRESULT StartRecording2(ITbChannel* aChannel, LONG aFlags) override;
  HRESULT StopRecording(IUnknown* aChannel) override;
  HRESULT StopRecording2(ITbChannel* aChannel) override;
  HRESULT get_IsRecording(IUnknown* aChannel, LONG* aValue) override;
  HRESULT get_IsRecording2(ITbChannel* aChannel, LONG* aValue) override;
  HRESULT get_WaterLevel(LONG* aValue) override;
  HRESULT put_WaterLevel(LONG aValue) override;
  HRESULT get_BadImagePassthrough(LONG* aValue) override;
  HRESULT put_BadImagePassthrough(LONG aValue) override;
  HRESULT get_IgnoreMissingPackets(LONG* aValue) override;
  HRESULT put_IgnoreMissingPackets(LONG aValue) override;
  HRESULT get_PixelShifting(LONG* aValue) override;
  HRESULT put_PixelShifting(LONG aValue) override;
  HRESULT get_PortMapping(LONG* aValue) override;
  HRESULT put_PortMapping(LONG aValue) override;
  HRESULT get_PixelInversion(LONG* aValue) override;
  HRESULT put_PixelInversion(LONG aValue) override;
  HRESULT get_ChannelPerformanceMonitor(IUnknown* aChannel, IUnknown** aValue) override;
  HRESULT get_ChannelPerformanceMonitor2(ITbChannel* aChannel, IUnknown** aValue) override;
  HRESULT get_DecimationBlockX(LONG* aValue) override;
  HRESULT put_DecimationBlockX(LONG aValue) override;
  HRESULT get_DecimationBlockY(LONG* aValue) override;
  HRESULT put_DecimationBlockY(LONG aValue) override;
  HRESULT get_UndefinedSizeX(LONG* aValue) override;
  HRESULT put_UndefinedSizeX(LONG aValue) override;
  HRESULT get_UndefinedSizeY(LONG* aValue) override;
  HRESULT put_UndefinedSizeY(LONG aValue) override;
  HRESULT get_ImageSequenceInData(LONG* aValue) override;
  HRESULT put_ImageSequenceInData(LONG aValue) override;
  HRESULT AbortGrab(IUnknown* aChannel) override;
  HRESULT AbortGrab2(ITbChannel* aChannel) override;
  HRESULT get_MaximumPendingResends(LONG* aValue) override;
  HRESULT put_MaximumPendingResends(LONG aValue) override;
  HRESULT Connect3(ITbConfig* aConfig, LONG aIndex, LONG aFlags) override;
  HRESULT StopContinuous(IUnknown* aChannel) override;
  HRESULT StopContinuous2(ITbChannel* aChannel) override;

 protected:
  ~Grabber() override = default;

 private:
  enum class Use { NoWaitGrab, Stream, Camera };
  struct Kept {
    Use mUse;
    const void* mObject;  // the channel's number for buffers (as an address), the camera
    ULONG mChannel;
    std::unique_ptr<TbKeptReference> mReference;
  };

  TbGrabber* Held();
  HRESULT TakeChannel(IUnknown* aChannel, TbChannel*& aObject);
  HRESULT ConnectWith(IUnknown* aConfig, LONG aIndex, ULONG aFlags);
  // The token of a view on aObject (the grabber's device or a monitor): the owner's token when
  // another component keeps it, else a token naming this component, withdrawn on replacement.
  LONG ViewToken(void* aObject, const char* aClass);
  void WithdrawViews();
  template <class I>
  HRESULT HandOut(const CLSID& aClsid, void* aObject, const char* aClass, I** aValue);
  void Keep(Use aUse, ULONG aChannel, const void* aObject, LONG aToken, const char* aClass);
  // Drops the kept references of aUse (for one channel, or all with aAll).
  void Drop(Use aUse, bool aAll, ULONG aChannel = 0, const void* aObject = nullptr);
  void DropAll();

  HRESULT GetValue(ULONG aIdentifier, ULONG aWidth, LONG* aValue);
  HRESULT PutValue(ULONG aIdentifier, ULONG aWidth, LONG aValue);
  HRESULT GetBool(ULONG aIdentifier, LONG* aValue);
  HRESULT PutBool(ULONG aIdentifier, LONG aValue);
  HRESULT GetChannelValue(IUnknown* aChannel, ULONG aBase, bool aBool, LONG* aValue);
  HRESULT PutChannelValue(IUnknown* aChannel, ULONG aBase, bool aBool, LONG aValue);

  std::mutex mKeptLock;
  std::vector<Kept> mKept;
  std::unique_ptr<TbKeptReference> mDeviceKeeper;
  std::mutex mViewLock;
  std::vector<LONG> mViews;
};
