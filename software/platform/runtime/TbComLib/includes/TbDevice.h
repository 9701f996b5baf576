// One connected device: commands, the serial ports and the I2C bus, registers, hardware
// blocks, interrupt callbacks, the flash save, device information and numbered parameters.
//
// Connect takes the configuration's current entry; the access mode chooses the link: MODE_UDP
// the host's stack, MODE_DRV the grabber driver (commands, interrupts and image data through
// the driver instance of the entry's adapter), MODE_FILTER the host's stack for commands and
// interrupts and the filter driver for image data; MODE_TCP gives 26. Every operation
// returns a result code and leaves a failure in the device's error record.
//
// Choices of this implementation (docs/device-protocol.md holds the wire side):
// - Connect identifies the device (identify action), then asks for its description; a device
//   that does not describe itself (a plain engine) is taken with no ports, no blocks and the
//   channel count of its identify answer. Connect while connected gives 28. With
//   FLAG_SET_IP_ON_CONNECT the device first gets the entry's address by a set-IP answer to the
//   entry's MAC through the entry's adapter; a refused set-IP ends the connect.
// - Ports: 1 and 2 serial, 3 the I2C bus. ReceiveAnswer waits up to 20 ms for bytes on a
//   serial port (polling every 5 ms on the clock seam) and keeps collecting while more arrive
//   within one poll; with aFlag not 0 it waits up to aInfo ms for the byte aFlag instead.
//   While port 1 is linked to a system serial port, ports 1 commands give 28. Connect asks
//   where the device's serial streams stand and goes on from there, and ResetAnswerQueue
//   does so too: a reconnect neither loses its first bytes nor reads what arrived before it.
// - Device parameters: 1 module, 2 capability bits, 6 to 10 answer, first-packet, packet and
//   request time-outs and retry count, 11 packet size, 23 transmission mode, 24 multicast
//   master, 26 channel count, 27 data generator, 32 to 34 the PC's command, interrupt and data
//   ports, 0x403 pair member. Writing 6 or 10 retimes the link, 11 the device's packet size
//   register and 27 the image generator register while connected; a device that refuses
//   leaves the parameter as it was.
// - The interrupt callback runs on the link's interrupt thread; it may call the device.
// - Image data: each channel opens on first use. MODE_UDP: its data socket (PC port:
//   parameter 34 plus the channel, or the system's pick for 0), fed to the driver library's
//   data receiver with the default receive setting (resends on gaps, on packet time-outs and
//   on a new block). The driver modes: read requests of the driver, which runs the same
//   receive path with its default setting (a request's own setting is not carried);
//   parameter 34 does not apply, the driver's data port does.
//   FLAG_COMMAND_ONLY connects without data (28 for every data operation).
// - Several PCs on one device (docs/device-protocol.md): in transmission mode 1 the entry's
//   group ("[224.64.x.y]", empty: the device's own from its identify answer) is needed, and a
//   master (entry parameter 17 not 0) takes the device; a second master gets 28. MODE_UDP
//   opens channel c on port G + c and joins the group, unless FLAG_MULTICAST_NO_DATA; MODE_DRV
//   connects GrabNic with the group; MODE_FILTER joins the group on the stack (the filter
//   takes the group's frames as the device's others). A slave
//   writes no packet size and takes the device's, and its Trigger sends nothing (it only
//   receives). Receivers of one group on one host share the port. Disconnect leaves the group
//   and lets go.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "TbChannel.h"
#include "LinkUDP.h"
#include "TbConfig.h"
#include "TbDeviceExtension.h"
#include "TbParameterAccess.h"
#include "TbParameterRepository.h"
#include "TbResultCodes.h"
#include "TbString.h"
#include "Win32Types.h"

class TbDeviceLink;
class TbResultEvent;
class TbSystemSerialLink;
class TbSharedMemory;
class TbSimpleBuffer;
class TbDataChannel;
struct DataReceiverSetting;

using TbInterruptStatus = ULONG;
// aContext as registered, the callback identifier, the device time (microseconds) and the
// status word; returns 0.
using TbDeviceCallback = ULONG (*)(void* aContext, ULONG aId, ULONG aTime,
                                   TbInterruptStatus aStatus);

class TbDevice : public TbParameterRepository {
 public:
  // Connect flags.
  static const ULONG FLAG_SET_IP_ON_CONNECT;
  static const ULONG FLAG_NO_DATA_LINK_CHECK_ON_ERROR;
  static const ULONG FLAG_MULTICAST_NO_DATA;
  static const ULONG FLAG_COMMAND_ONLY;
  // Callback identifiers.
  static constexpr ULONG CB_ON_INTERRUPT_GPIO = 1;

  // Ports.
  static constexpr ULONG PORT_SERIAL_1 = 1;
  static constexpr ULONG PORT_SERIAL_2 = 2;
  static constexpr ULONG PORT_I2C = 3;

  // Device parameter identifiers.
  enum : ULONG {
    ID_MODULE_TYPE = 1,
    ID_CAPABILITIES = 2,
    ID_ANSWER_TIMEOUT = 6,
    ID_FIRST_PACKET_TIMEOUT = 7,
    ID_PACKET_TIMEOUT = 8,
    ID_REQUEST_TIMEOUT = 9,
    ID_COMMAND_RETRY_COUNT = 10,
    ID_PACKET_SIZE = 11,
    ID_TRANSMISSION_MODE = 23,
    ID_MULTICAST_MASTER = 24,
    ID_CHANNEL_COUNT = 26,
    ID_DATA_GENERATOR = 27,
    ID_PROMPTED_ANSWERS = 28,  // set by cameras whose answers end with a prompt character
    ID_PC_COMMAND_PORT = 32,
    ID_PC_INTERRUPT_PORT = 33,
    ID_PC_DATA_PORT = 34,
    ID_PAIR_MEMBER = 0x403
  };

  // Device registers this library writes.
  static constexpr ULONG REGISTER_PACKET_SIZE = 0x08;
  static constexpr ULONG REGISTER_IMAGE_GENERATOR = 0x20;

  TbDevice();
  ~TbDevice() override;
  TbDevice(const TbDevice&) = delete;
  TbDevice& operator=(const TbDevice&) = delete;

  // --- connection ---
  virtual ULONG Connect(const TbConfig& aConfig, ULONG aFlags);
  virtual ULONG Disconnect();
  virtual bool IsConnected() const;
  // Whether the device was connected or disconnected since the last ask: true once per change,
  // so a polling client learns that its device went or came without tracking it.
  bool GetChangedStatus() { return mStatusChanged.exchange(false); }
  // Module reset of the device.
  virtual ULONG Reset();
  virtual ULONG ResetModule();
  // Drops what the PC holds for the device (answer queues) and subscribes to interrupts again.
  virtual ULONG ResetLink();
  // The configuration the device was connected with (a copy the device owns).
  virtual TbConfig& GetConfig();

  // --- identification ---
  virtual ULONG GetDeviceInfo(UCHAR* aDeviceId, UCHAR* aModuleId, UCHAR* aSubId, UCHAR* aVendor,
                              UCHAR* aMac0, UCHAR* aMac1, UCHAR* aMac2, UCHAR* aMac3,
                              UCHAR* aMac4, UCHAR* aMac5);
  // Null pointers are skipped.
  virtual ULONG GetId(UCHAR* aDeviceId, UCHAR* aModuleId, UCHAR* aSubId, UCHAR* aVendor);

  // --- ports ---
  virtual ULONG ConfigPort(ULONG aPort, const TbString& aConfig);
  virtual ULONG ResetAnswerQueue(ULONG aPort);
  virtual ULONG SendCommand(ULONG aPort, const void* aData, UINT aSize, ULONG aInfo);
  virtual ULONG GetAnswerQueueSize(ULONG aPort);
  virtual ULONG ReceiveAnswer(ULONG aPort, void* aBuffer, UINT* aSize, ULONG aInfo, UCHAR aFlag);
  virtual ULONG EnableSystemSerialPort(ULONG aPort, USHORT aSystemPort, const TbString& aConfig);
  virtual ULONG DisableSystemSerialPort();
  virtual bool IsSystemSerialPortEnabled() const;
  // Where the linked port is reached on this PC: the pseudo-terminal that the link created
  // ("/dev/pts/N"), which any serial terminal program opens; empty while no link runs.
  TbString GetSystemSerialPortPath() const;

  // --- registers ---
  virtual ULONG ReadRegisters(ULONG aFirst, ULONG* aValues, USHORT aCount, ULONG aInfo = 0);
  virtual ULONG WriteRegister(ULONG aAddress, ULONG aValue, ULONG aInfo = 0);

  // --- hardware blocks ---
  virtual bool HasExtension(ULONG aType) const;
  // The block of aType; for a type the device lacks, a block without parameters whose
  // transfers give 25.
  virtual TbDeviceExtension& GetExtension(ULONG aType);
  virtual ULONG GetExtensionCount() const;
  virtual TbDeviceExtension& GetExtensionByIndex(ULONG aIndex);
  // How many blocks of the numbered family starting at aBase the device has.
  virtual ULONG GetExtensionCountByType(ULONG aBase) const;

  // --- interrupts ---
  virtual ULONG RegisterCallback2(ULONG aId, TbDeviceCallback aCallback, void* aContext);

  // --- image data ---
  // Queues one receive of an image of at most aSize bytes into aBuffer on aChannel (at most 4
  // pending per channel). aStatus gets the status block; aEvent is reset now and signalled
  // with the result when the image is complete, failed or timed out (the time-outs of the
  // entry: first packet, packet, request). aSetting, when given, is the request's receive
  // setting (resend and error rules, copy operations); otherwise the channel's default.
  virtual ULONG ReceiveData(const TbChannel& aChannel, void* aBuffer, ULONG aSize,
                            TbSharedMemory& aStatus, TbResultEvent& aEvent,
                            const DataReceiverSetting* aSetting = nullptr);
  // Asks the device for images on aChannel (bit 31: continuously; bits 0 to 7: a number of
  // images); they go to the PC's data port of the channel.
  virtual ULONG Trigger(const TbChannel& aChannel, ULONG aTriggerWord);
  // ReceiveData into the buffer; waits for the result unless aFlags holds FLAG_NO_WAIT.
  virtual ULONG Grab(const TbChannel& aChannel, TbSimpleBuffer& aBuffer, ULONG aFlags);
  // Ends the channel's pending receives with 1 (aborted).
  virtual ULONG AbortReceiveData(const TbChannel& aChannel);

  // --- flash ---
  virtual ULONG SaveConfiguration(ULONG aAddress, const TbString& aName, ULONG aConfiguration,
                                  ULONG aState);
  virtual bool SupportsStaticConfiguration() const;

  // --- the block operations and the device parameter readers, inline ---
#include "TbDeviceBackwardCompatibility.h"

 protected:
  ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                       const TbString& aValueText, LONGLONG aValue, double aRealValue) override;

 private:
  friend class TbDeviceExtension;

  struct SerialPort {
    ULONG mTxOffset = 0;  // stream offset of the next byte we send
    ULONG mRxOffset = 0;  // stream offset after the last byte we received
    std::vector<UCHAR> mQueue;  // received, not yet read
    // A write failed: the device may have taken its bytes, so the next write asks where the
    // device's offset stands instead of having its bytes taken for repeats.
    bool mTxUnsure = false;
  };

  // One action with its payload; aAnswerPayload gets what follows the result word.
  ULONG Action(USHORT aAction, const UCHAR* aPayload, ULONG aSize,
               std::vector<UCHAR>* aAnswerPayload, ULONG aAttempts = 0);
  ULONG Identify();
  ULONG Describe();
  // After identify: the multicast group, the master's take or the slave's packet size.
  ULONG StartMulticast(USHORT aEntryGroup);
  // Joins the group on the stack for data channel aId (MODE_UDP; MODE_FILTER once, for the
  // adapter); the membership lasts until disconnect.
  ULONG JoinGroup(ULONG aId);
  // The master lets the device go; every membership ends.
  void StopMulticast();
  // Whether channel data arrives from the group (mode 1, a group, not a no-data master).
  bool ReceivesGroup() const;
  // Sets our serial streams to where the device's stand (at connect).
  ULONG TakeSerialStreams();
  // Asks with aAction (serial reset or offsets) and goes on from the offsets answered.
  ULONG TakeSerialOffsets(USHORT aAction, ULONG aPort, SerialPort& aState);
  ULONG FetchSerial(ULONG aPort, SerialPort& aState);
  ULONG SerialWrite(ULONG aPort, const UCHAR* aData, UINT aSize);
  ULONG I2CTransfer(UCHAR aChip, const UCHAR* aWrite, UCHAR aWriteCount, UCHAR* aRead,
                    UCHAR aReadCount);
  ULONG CheckConnected() const;
  // The open data channel aId, or null with the error recorded.
  TbDataChannel* DataChannel(ULONG aId);
  ULONG CheckSerialPort(ULONG aPort, SerialPort*& aState);
  // Ends the system serial port link (its worker takes the port lock: not held here).
  void CloseSystemLink();
  void OnInterrupt(USHORT aSource, ULONG aStatus, ULONG aTime);
  // Copies aBlock's error into the device and returns its code.
  ULONG BlockFailure(const TbDeviceExtension& aBlock);

  std::unique_ptr<TbDeviceLink> mLink;
  TbConfig mConfig;
  bool mConnected = false;
  std::atomic<bool> mStatusChanged{false};
  bool mSystemSerialPort = false;
  std::unique_ptr<TbSystemSerialLink> mSystemLink;
  ULONG mCapabilities = 0;
  UCHAR mIdentity[4] = {};  // device, module, sub-module, vendor
  UCHAR mMac[6] = {};
  USHORT mIdentifiedGroup = 0;  // configuration word 6 of the identify answer
  ULONG mTransmissionMode = 0;
  bool mMaster = true;
  bool mHoldsDevice = false;  // this connection took the device as its master
  USHORT mGroup = 0;          // the group streams come from; 0 none
  std::vector<std::unique_ptr<LinkUDP>> mJoins;
  SerialPort mSerial[2];
  std::map<UCHAR, UCHAR> mI2CRegister;  // register prepared per chip
  std::vector<std::unique_ptr<TbDeviceExtension>> mExtensions;
  std::unique_ptr<TbDeviceExtension> mMissing;  // handed out for absent types
  mutable std::recursive_mutex mPortLock;
  ULONG mDeviceAddress = 0;
  ULONG mFlags = 0;
  std::mutex mChannelLock;
  std::vector<std::unique_ptr<TbDataChannel>> mChannels;
  // Triggers may come from several threads; each carries an ID of its own.
  std::atomic<USHORT> mTriggerID{0};

  std::mutex mCallbackLock;
  TbDeviceCallback mGpioCallback = nullptr;
  void* mGpioContext = nullptr;
};
