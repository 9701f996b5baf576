// The medium-mode grabber: one grabber over two devices, each carrying one port group of a
// Camera Link Medium camera. It connects both, gives each device its role in the pair
// (register 0x34), splits every raw grab into two half requests joined by a frame
// synchronisation group, merges their status blocks on its worker thread and keeps its own
// parameters in step with the two inner grabbers.
//
// Its own base part is never connected: GetDevice() is grabber 0's device, so IsConnected()
// is true exactly while grabber 0 is.
#pragma once

#include "TbGrabber.h"
#include "Win32Types.h"

class TbConfig;
class MediumWorkItem;
class TbDevice;
struct TbGrabberMediumData;

class TbGrabberMedium : public TbGrabber {
 public:
  // Connect flag: the two devices act as two Base grabbers (role 0 on both, no image-ID check).
  static constexpr ULONG FLAG_CONNECT_AS_TWO_BASE = 0x01000000;
  // Device register of the device's role in the pair, and the roles written to it.
  static constexpr ULONG REGISTER_ROLE = 0x34;
  static constexpr ULONG ROLE_NONE = 0;
  static constexpr ULONG ROLE_SECOND = 1;
  static constexpr ULONG ROLE_FIRST = 3;
  // "Medium Mode" values.
  static constexpr ULONG MODE_HALF_FRAME = 0;
  static constexpr ULONG MODE_HALF_LINE = 1;
  static constexpr ULONG MODE_INTERLACED = 2;

  TbGrabberMedium();
  ~TbGrabberMedium() override;
  TbGrabberMedium(const TbGrabberMedium&) = delete;
  TbGrabberMedium& operator=(const TbGrabberMedium&) = delete;

  ULONG SetExtension(const TbGrabberExtension& aExtension) override;
  ULONG SaveConfig() override;
  ULONG LoadConfig() override;
  TbDevice& GetDevice() const override;
  TbPerfMonitor& GetPerformanceMonitor(const TbChannel& aChannel) const override;
  // The configuration's selected device as grabber 0, the next entry's as grabber 1.
  ULONG Connect(const TbConfig& aConfig, ULONG aFlags) override;
  ULONG Disconnect() override;
  using TbGrabber::Grab;
  ULONG Grab(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize, TbResultEvent* aEvent,
             DriverSharedMemory* aShared, ULONG aFlags, const DataReceiverSetting* aSetting) override;
  ULONG AbortGrab(const TbChannel& aChannel) override;
  ULONG StartContinuous(const TbChannel& aChannel, bool aTriggerNow, ULONG aFlags) override;
  ULONG StopContinuous(const TbChannel& aChannel) override;
  ULONG Trigger(const TbChannel& aChannel, ULONG aFlags, UCHAR aCount) override;
  ULONG StartRecording(const TbChannel& aChannel, ULONG aFlags) override;
  ULONG StopRecording(const TbChannel& aChannel) override;
  bool IsRecording(const TbChannel& aChannel) const override;

  // Grabber 0 on aConfig0's selected device, grabber 1 on aConfig1's.
  virtual ULONG Connect(const TbConfig& aConfig0, const TbConfig& aConfig1, ULONG aFlags);
  // The device of inner grabber aIndex (0 or 1).
  virtual TbDevice& GetDevice(UINT aIndex) const;
  virtual TbGrabber& GetGrabber(UINT aIndex) const;

 protected:
  ULONG AddPropertyPage(void* aSheet) override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;

 private:
  friend struct TbGrabberMediumData;
  // The split of one grab by "Medium Mode"; both halves started, or the first failure.
  ULONG SplitHalfFrame(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize, MediumWorkItem* aWorkItem, ULONG aFlags);
  ULONG SplitInterleaved(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize, MediumWorkItem* aWorkItem, ULONG aFlags, bool aHalfLine);
  ULONG StartHalves(const TbChannel& aChannel, UCHAR* const aBuffers[2], const ULONG aSizes[2],
                    MediumWorkItem* aWorkItem, ULONG aFlags, DataReceiverSetting aSettings[2]);
  // Ends halves already started of an item that will not be queued, so it can be reused.
  void EndStartedHalves(const TbChannel& aChannel, MediumWorkItem* aWorkItem, ULONG aStartedMask);
  // Copies aGrabber's error record into this one and returns its code.
  ULONG TakeError(const TbErrorInterface& aGrabber) const;

  TbGrabberMediumData* mMediumData = nullptr;
};
