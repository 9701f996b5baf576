// The grabber interface: the acquisition object of one device, as the system's code is written
// against it. The camera and grabber library TbCamLib implements it; the medium-mode grabber
// derives from it and overrides part of it, so a program given a TbGrabberMedium in place of a
// TbGrabber works unchanged.
//
// The virtual operations keep this order, after those of the persistent repository; a derived
// class keeps its own data behind the base part and never touches base fields directly.
// Every ULONG operation returns a result code, 0 for success, with the error recorded in the
// object's error record. The standard parameter identifiers are in TbGrabberParameters.h.
//
// Users of this header link TbCamLib (which brings TbUtilsLib for the persistent repository).
#pragma once

#include "TbGrabberParameters.h"
#include "TbPersistentRepository.h"
#include "Win32Types.h"

class TbCameraInterface;
class TbChannel;
class TbConfig;
class TbDevice;
class TbGrabberExtension;
struct TbGrabberData;
class TbImageBuffer;
class TbPerfMonitor;
class TbResultEvent;
class TbSimpleBuffer;
class TbXMLDocument;
struct DataReceiverSetting;
struct DriverSharedMemory;

class TbGrabber : public TbPersistentRepository {
 public:
  // Grab flags. FLAG_NO_WAIT: return once the request is started, completion is signalled on
  // the request's result event. FLAG_NO_FLUSH: keep data already pending. FLAG_GRAB_RECORDING:
  // the images come from the device's recorded sequence.
  static constexpr ULONG FLAG_NO_WAIT = 0x00000001;
  static constexpr ULONG FLAG_NO_FLUSH = 0x00000002;
  static constexpr ULONG FLAG_GRAB_RECORDING = 0x00000004;
  // Connect flag: after connecting, write the grabber's own parameter values to the device
  // instead of reading the device's configuration. Connect flags stay below bit 24, which the
  // medium-mode grabber takes for its own; the low bits are the device's connect flags
  // (TbDevice::FLAG_...), which the grabber passes on.
  static constexpr ULONG FLAG_REUSE_SETTINGS = 0x00800000;
  // The largest image a grabber accepts.
  static constexpr ULONG SIZE_X_MAX = 16384;
  static constexpr ULONG SIZE_Y_MAX = 65535;

  // A grabber that is not connected; every caller passes (true, 0).
  explicit TbGrabber(bool aOwnDevice = true, ULONG aFlags = 0);
  // A grabber over an existing device object.
  TbGrabber(TbDevice& aDevice, bool aOwnDevice, ULONG aFlags);
  ~TbGrabber() override;

  virtual ULONG SaveToXML(TbXMLDocument& aDocument) const;
  virtual ULONG LoadFromXML(TbXMLDocument& aDocument);
  virtual ULONG LinkTo(TbCameraInterface& aCamera);
  virtual ULONG UnlinkFrom(const TbCameraInterface& aCamera);
  virtual bool IsLinkedTo(const TbCameraInterface& aCamera) const;
  virtual ULONG GetExtension(TbGrabberExtension& aExtension);
  virtual ULONG SetExtension(const TbGrabberExtension& aExtension);
  // Writes the grabber's parameter values to its device / reads the device's configuration.
  virtual ULONG SaveConfig();
  virtual ULONG LoadConfig();
  virtual TbDevice& GetDevice() const;
  virtual TbPerfMonitor& GetPerformanceMonitor(const TbChannel& aChannel) const;
  // Connects to the configuration's selected device.
  virtual ULONG Connect(const TbConfig& aConfig, ULONG aFlags);
  virtual ULONG Disconnect();
  // One image into a caller's flat buffer; aShared receives the request's status block and
  // aSetting gives the request's receive settings.
  virtual ULONG Grab(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize,
                     TbResultEvent* aEvent, DriverSharedMemory* aShared, ULONG aFlags,
                     const DataReceiverSetting* aSetting);
  virtual ULONG Grab(const TbChannel& aChannel, TbSimpleBuffer& aBuffer, ULONG aFlags);
  virtual ULONG Grab(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags);
  virtual ULONG AbortGrab(const TbChannel& aChannel);
  virtual ULONG StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags);
  virtual ULONG StopGrabbing(const TbChannel& aChannel);
  virtual bool IsGrabbing(const TbChannel& aChannel) const;
  // The device sends continuously until StopContinuous; aTriggerNow changes nothing here.
  virtual ULONG StartContinuous(const TbChannel& aChannel, bool aTriggerNow, ULONG aFlags);
  virtual ULONG StopContinuous(const TbChannel& aChannel);
  virtual ULONG Trigger(const TbChannel& aChannel, ULONG aFlags, UCHAR aCount);
  virtual ULONG StartRecording(const TbChannel& aChannel, ULONG aFlags);
  virtual ULONG StopRecording(const TbChannel& aChannel);
  virtual bool IsRecording(const TbChannel& aChannel) const;
  // The grabber's configuration property sheet, filled through AddPropertyPage.
  virtual ULONG ShowDialog(void* aParentWindow);
  virtual ULONG OnApply(void* aPage);
  virtual ULONG AddPropertyPage(void* aSheet);
  virtual ULONG InternalSave(TbXMLDocument& aDocument) const;

 protected:
  virtual ULONG InternalLoad(TbXMLDocument& aDocument);
  // The medium-mode grabber calls it once its pair is connected.
  virtual ULONG RegisterConditionalParameters();

  ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                       const TbString& aValueText, LONGLONG aValue, double aRealValue) override;

 public:
  // A grabber counts as connected exactly when its device is.
  bool IsConnected() const;
  // Device parameter 23 (transmission mode) is 1 and device parameter 24 (multicast master)
  // is false.
  bool IsMulticastSlave() const;
  // Grabber parameters 12, 15 and 16 read as bool; false when they cannot be read.
  bool IsRGBEnabled() const { return ReadFlag(TB_GRABBER_RGB_ENABLED); }
  bool IsNormalized() const { return ReadFlag(TB_GRABBER_NORMALIZED); }
  bool IsPacked() const { return ReadFlag(TB_GRABBER_PACKED); }
  ULONG SetPacked(bool aPacked) { return SetParameter(TB_GRABBER_PACKED, aPacked, false); }

  ULONG GetExtensionCount() const;
  TbGrabberExtension* GetExtensionByIndex(ULONG aIndex) const;
  // The device's hardware blocks by type code (TbDeviceExtension::TYPE_...), as the grabber took
  // them at connect. GetExtension of a type the grabber lacks gives an empty extension of that
  // type, whose SaveToDevice fails: callers ask HasExtension first.
  bool HasExtension(ULONG aType) const;
  TbGrabberExtension& GetExtension(ULONG aType) const;
  // The number of blocks aBase, aBase + 1, ... present in a row (at most 16).
  ULONG GetExtensionCountByType(ULONG aBase) const;
  // Whether the channel grabs into an image buffer (StartGrabbing).
  bool IsStarted(const TbChannel& aChannel) const { return IsGrabbing(aChannel); }

 private:
  // The per-channel parameters (0x40 + channel and the other bases) of one channel.
  void AddChannelParameters(ULONG aChannel);
  // Ends every acquisition of every channel (before a disconnect).
  void StopAll();
  // Asks the device for the image a grab just queued for (none while the channel streams).
  ULONG StartOne(const TbChannel& aChannel, ULONG aFlags);
  ULONG CheckRecorded() const;

  bool ReadFlag(ULONG aIdentifier) const {
    bool lFlag = false;
    GetParameter(aIdentifier, lFlag);
    return lFlag;
  }

  TbGrabberData* mData = nullptr;
};
