// The device of one Intel PRO/1000 adapter that the grabber driver has taken from the system:
// its own small network stack on the adapter (ARP, ICMP echo, IGMP, a BOOTP server for the
// devices and a BOOTP client for itself, UDP ports), the connections of the open handles, and
// all work of a started adapter through the controller's one queue at dispatch level.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ARPManager.h"
#include "Bootp.h"
#include "Card.h"
#include "ContextList.h"
#include "Controller.h"
#include "DhcpClient.h"
#include "Fifo.h"
#include "GrabNicParameters.h"
#include "GrabNicRing.h"
#include "HighMemoryManager.h"
#include "ICMP.h"
#include "KDmaAdapter.h"
#include "KMemoryRange.h"
#include "KPhysicalMemory.h"
#include "KPnpDevice.h"
#include "KernelInterlocked.h"
#include "KernelTimer.h"
#include "MulticastFilter.h"
#include "NameServer.h"
#include "RequestManager.h"
#include "SenderContext.h"
#include "TbDriverRecords.h"
#include "TbStreamRecords.h"
#include "FastStats.h"
#include "SerialTracer.h"
#include "Timeout.h"
#include "UDPManager.h"

// What the plug-and-play manager hands a start: the adapter's PCI function (configuration
// space, register window of BAR 0, interrupt line) and the physical memory its bus master
// reaches. A resource that is missing makes its start step fail.
struct GrabNicResources {
  KPciFunction* mFunction = nullptr;
  KPhysicalMemory* mMemory = nullptr;
  bool mHasRegisters = true;
  bool mHasInterrupt = true;
};

// The adapter's hardware side: register window, controller, DMA adapter and rings. A base of
// the device that is built before and goes after everything else, so the BOOTP client's timer
// (a base as well) never sends through a ring that is gone.
struct GrabNicAdapter {
  // The ring as the BOOTP client sends through it: closed while the device is not started,
  // so the client's timer sends nothing between a stop and the next start.
  class StartedRing : public PacketEngine {
   public:
    explicit StartedRing(GrabNicRing& aRing) : mRing(aRing) {}
    void Open(bool aOpen) { InterlockedExchange(&mOpen, aOpen ? 1 : 0); }
    void* LockTxBuffer(bool aUnused) override { return ReadAcquire(&mOpen) != 0 ? mRing.LockTxBuffer(aUnused) : nullptr; }
    ULONG ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool aUnused) override {
      return mRing.ReleaseTxBuffer(aBuffer, aLength, aUnused);
    }
    ULONG GetTxBufferSize() const override { return mRing.GetTxBufferSize(); }

   private:
    GrabNicRing& mRing;
    volatile LONG mOpen = 0;
  };

  explicit GrabNicAdapter(const GrabNicResources& aResources)
      : mCard(aResources.mFunction),
        mDmaAdapter(aResources.mMemory != nullptr ? *aResources.mMemory : mNoMemory, 5),
        mRing(&mDmaAdapter, &mRegisters, &mCard),
        mClientRing(mRing) {}

  KPhysicalMemory mNoMemory;  // stands in until a start names the adapter's memory
  KMemoryRange mRegisters;
  Card mCard;
  KDmaAdapter mDmaAdapter;
  GrabNicRing mRing;
  StartedRing mClientRing;
};

class GrabNicDevice : private GrabNicAdapter,
                      public KPnpDevice,
                      public Controller,
                      public DhcpClient,
                      public MulticastFilter,
                      public RequestManager {
 public:
  // The points the tracer records: work entries by their code (below 0x200), the entries of
  // the dispatch routines, handlers and work routines from 0x200, control requests at 0x1000
  // plus their function number, and each later step of a routine at TRACE_STEP plus the
  // routine's entry point's low byte times 16 plus the step (TracePointOfStep).
  enum TracePoint : USHORT {
    TRACE_CREATE = 0x200,
    TRACE_CLEAN_UP = 0x201,
    TRACE_CLOSE = 0x202,
    TRACE_ABORT_UNUSED_CONNECTIONS = 0x203,
    TRACE_READ = 0x204,
    TRACE_WRITE = 0x205,
    TRACE_IOCTL_READ_DATA_LOCKED = 0x207,
    TRACE_IOCTL_READ_TO_HIGH_MEM = 0x208,
    TRACE_START_RECEIVE = 0x209,
    TRACE_START_LOCKED_RECEIVE = 0x20A,
    TRACE_START_IRP = 0x20B,
    TRACE_RECEIVE_WORK = 0x20C,
    TRACE_POLL_WORK = 0x20D,
    TRACE_TRANSMIT_WORK = 0x20E,
    TRACE_SEND_PENDING_RESENDS = 0x20F,
    TRACE_PROCESS_RX_RING = 0x210,
    TRACE_VERIFY_RX_REQUEST = 0x211,
    TRACE_DEVICE_CONTROL = 0x212,
    TRACE_START_RX_REQUEST = 0x213,
    TRACE_CONTROL_CODE = 0x1000,
    TRACE_STEP = 0x4000,
  };
  // The steps within a routine, after its entry.
  enum TraceStep : USHORT {
    STEP_INTERRUPTS_OFF = 1,      // the adapter's interrupts disabled, its causes read
    STEP_TRANSMIT_CLEANED = 2,    // sent transmit descriptors reclaimed
    STEP_RECEIVE_RING = 3,        // the receive ring drained (or left)
    STEP_RESENDS = 4,             // pending resend requests sent
    STEP_ENGINES = 5,             // the engines' data senders worked
    STEP_TIMEOUTS = 6,            // the receive time-outs checked
    STEP_TIMER = 7,               // the poll timer re-armed
    STEP_CONNECTION = 8,          // the connection found (or one connection served)
    STEP_COMPLETED = 9,           // the request completed here
    STEP_PENDED = 10,             // the request pended, or handed to the receivers
    STEP_FRAME = 11,              // one received frame handled
    STEP_XON = 12,                // no frame taken: flow control resumed
  };
  static constexpr USHORT TracePointOfStep(TracePoint aRoutine, TraceStep aStep) {
    return static_cast<USHORT>(TRACE_STEP + ((aRoutine & 0xFF) << 4) + aStep);
  }
  // The counters of the "GrabNicDevice" block (the ones not named here stay 0).
  static constexpr ULONG STAT_DEVICE_COUNTERS = 100;
  static constexpr ULONG STAT_COMPLETE_REQUEST = 0;
  static constexpr ULONG STAT_COMPLETED_BY_RESULT = 1;  // 1 to 11: by the result, in the table's order
  static constexpr ULONG STAT_ISR = 12;
  static constexpr ULONG STAT_ISR_CAUSE = 13;  // 13 to 16: causes 0x10, 0x80, 0x02, 0x10000
  static constexpr ULONG STAT_ISR_CLAIMED = 17;
  static constexpr ULONG STAT_ISR_QUEUED = 18;
  static constexpr ULONG STAT_ISR_NOT_CLAIMED = 19;
  static constexpr ULONG STAT_UDP = 20;
  static constexpr ULONG STAT_UDP_OTHERS_TO_MANAGER = 21;
  static constexpr ULONG STAT_UDP_OTHERS_NOT_TAKEN = 22;
  static constexpr ULONG STAT_UDP_OTHERS_DONE = 23;
  static constexpr ULONG STAT_ANSWER_QUEUED = 24;  // and 25 after
  static constexpr ULONG STAT_INTERRUPT_QUEUED = 26;  // and 27 after
  static constexpr ULONG STAT_LOW_PORT_TO_ENGINES = 28;   // and 29: declined
  static constexpr ULONG STAT_DATA_PORT_TO_ENGINES = 30;  // and 31: declined
  static constexpr ULONG STAT_UDP_DONE = 32;
  static constexpr ULONG STAT_RESEND_ROUND = 33;  // and 34 after
  static constexpr ULONG STAT_POLL_QUEUED = 35;  // and 36 after
  static constexpr ULONG STAT_FIRST_TIMER = 37;  // and 38 after
  static constexpr ULONG STAT_VERIFY_DEVICE = 39;  // 40: with the link up, 41: resolved by ARP
  static constexpr ULONG MESSAGE_STARTED = 0x68010000u;
  static constexpr ULONG MESSAGE_INTERNAL_ERROR = 0xE8010000u;
  static constexpr ULONG MESSAGE_INVALID_PARAMETER = 0xE8010001u;
  static constexpr ULONG ICMP_QUEUE_SIZE = 8192;
  static constexpr ULONG ICMP_QUEUE_WAIT_MS = 1;
  static constexpr ULONG DETECT_QUEUE_WAIT_MS = 100;
  static constexpr ULONG PCI_LATENCY_TIMER = 13;
  static constexpr UCHAR PCI_LATENCY = 128;
  static constexpr ULONG RX_INTERRUPT_DELAY = 1024;
  static constexpr ULONG TXDCTL_VALUE = 0;
  static constexpr ULONG TCTL_VALUE = 0x010400FA;
  static constexpr ULONG RSRPD = 0x2C00;  // receive small-packet detect
  static constexpr ULONG MULTICAST_SLOTS = 16;
  static constexpr ULONG ALL_HOSTS_SLOT = 1;
  static constexpr ULONG FAST_SERIAL_POLL_MS = 1;
  // Our own work code beside the controller's: end the receives of connections without users.
  static constexpr ULONG WORK_ABORT_UNUSED = 0x100;
  // Start what the engines' senders hold. No request goes with it: a pushed request may be
  // started, sent and completed by earlier work before this entry runs.
  static constexpr ULONG WORK_START_ENGINES = 0x101;
  static_assert(WORK_START_ENGINES < TRACE_CREATE, "work codes and trace points share the tracer");
  static constexpr LONGLONG BOOTP_RESET_INTERVAL_MS = 1000;
  // Places that log, as the event log's unique value.
  static constexpr ULONG PLACE_START = 1;
  static constexpr ULONG PLACE_PARAMETERS = 2;
  static constexpr ULONG PLACE_CLEANUP = 3;
  static constexpr ULONG PLACE_CLOSE = 4;
  static constexpr ULONG PLACE_CONNECT = 5;
  // Interrupt causes.
  static constexpr ULONG CAUSE_TXQE = 0x02;
  static constexpr ULONG CAUSE_RXDMT0 = 0x10;
  static constexpr ULONG CAUSE_RXT0 = 0x80;
  static constexpr ULONG CAUSE_SRPD = 0x10000;

  GrabNicDevice(DEVICE_OBJECT* aDevice, KLowerDevice* aLower, const GrabNicResources& aResources);
  ~GrabNicDevice() override;

  // Dispatch routines of the handles (passive level).
  NTSTATUS Create(IRP* aIrp);
  NTSTATUS CleanUp(IRP* aIrp);
  NTSTATUS Close(IRP* aIrp);
  NTSTATUS DeviceControl(IRP* aIrp);
  NTSTATUS Read(IRP* aIrp);
  NTSTATUS Write(IRP* aIrp);
  // IOCTL_CONNECT: the result status and the bytes of output.
  ULONG IoctlConnect(FILE_OBJECT* aFile, const UCHAR* aInput, ULONG aInputLength, UCHAR* aOutput,
                     ULONG aOutputLength, ULONG* aBytes);
  // Before a request sends to its device: the device's addresses made known.
  ULONG VerifyDeviceEthernetAddress(Context& aContext);
  // The membership reports a read request sends before it pends.
  void SendPendingMembershipReports(Context& aContext);

  // Work of the controller (dispatch level).
  void ControllerCallback(ULONG aCode, IRP* aIrp) override;
  bool ProcessInterrupt();
  void ReceiveWork();
  void PollWork();
  void TransmitWork();
  void StartRxRequest();
  // One received frame; true when it completed a receive request.
  bool ProcessEthernet(UCHAR* aFrame, ULONG aLength);

  // DhcpClient, MulticastFilter, RequestManager.
  void OnAddrChange() override;
  ULONG AddMulticastGroup(USHORT aGroup) override;
  void RemoveMulticastGroup(ULONG aSlot) override;
  void CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG aByteCount) override;

  ULONG SendIGMP(USHORT aGroup);
  void LogEvent(ULONG aMessage, ULONG aStatus, ULONG aPlace, const std::string& aText);

  // The adapter's host address; false while there is none (client not bound yet).
  bool GetHostAddress(IP::IPAddress& aAddress) const;
  const Ethernet::EthAddress& GetAdapterMac() const { return mAdapterMac; }
  const GrabNicParameters& GetParameters() const { return mParameters; }
  ULONG GetPollPeriodMs();
  bool IsFirstPollDone() const { return mFirstPoll; }
  bool IsSlotInUse(ULONG aSlot) const { return aSlot < MULTICAST_SLOTS && mSlotInUse[aSlot]; }

  Card& GetCard() { return mCard; }
  GrabNicRing& GetRing() { return mRing; }
  ContextList& GetContextList() { return mContexts; }
  NameServer& GetNameServer() { return mNameServer; }
  UDPManager& GetUdpManager() { return mUdp; }
  ARPManager& GetArpManager() { return mArp; }
  Fifo& GetIcmpQueue() { return mIcmpQueue; }
  Fifo& GetDetectQueue() { return mDetectQueue; }
  HighMemoryManager& GetHighMemory() { return mHighMemory; }
  const KMemoryRange& GetRegisterWindow() const { return mRegisters; }
  const FastStats& GetReceiverStatistics() const { return mReceiverStatistics; }
  const FastStats& GetDeviceStatistics() const { return mDeviceStatistics; }
  const SerialTracer& GetTracer() const { return mTracer; }
  ULONG GetFramesReceived() const { return mFramesReceived.load(std::memory_order_relaxed); }
  // Frames the demultiplexing dropped (not for us, malformed, unknown protocol).
  ULONG GetFramesDropped() const { return mFramesDropped.load(std::memory_order_relaxed); }
  ULONG GetBootpAnswers() const { return mBootpAnswers.load(std::memory_order_relaxed); }
  ULONG GetBootpRefused() const { return mBootpRefused.load(std::memory_order_relaxed); }
  ULONG GetPollPasses() const { return mPollPasses.load(std::memory_order_relaxed); }

 protected:
  NTSTATUS OnStartDevice(IRP* aIrp) override;
  NTSTATUS OnStopDevice(IRP* aIrp) override;
  NTSTATUS OnRemoveDevice(IRP* aIrp) override;

 private:
  friend class GrabNicDeviceProbe;

  ULONG StartSteps();
  void Invalidate();
  void LoadRegistryParameters();
  void ConfigureAdapter();

  static void RequestWork(PKDPC aDpc, PVOID aContext, PVOID aArgument1, PVOID aArgument2);
  void RestartTimer();
  static bool HasReceiveCause(ULONG aCauses);
  void ProcessRxRing();
  void VerifyRxRequest();
  void SendPendingResends();
  bool IsRxRequestPending();
  void AbortUnusedConnections();

  bool ProcessIP(const Ethernet& aFrame, ContextPtr aContext);
  void ProcessARP(const Ethernet& aFrame);
  void ProcessICMP(const IP& aPacket);
  void ProcessIGMP(const IP& aPacket);
  bool ProcessUDP(const IP& aPacket, const ContextPtr& aContext);
  bool RouteUDP(const IP& aPacket, const ContextPtr& aContext);
  bool ProcessDataPacket(Context& aContext, ULONG aChannel, const UDP& aDatagram, bool* aFound);
  // The opened UDP ports, then (aThenEngines) the engines; a port-unreachable error when
  // nobody takes the datagram.
  bool OfferToUdpManager(const UDP& aDatagram, bool aThenEngines);
  void ProcessBootpRequest(const UDP& aDatagram, ContextPtr aContext);
  bool IsDeviceBootpRequest(const Bootp& aRequest) const;
  void DeviceRestarted(Context& aContext);

  void SendArpAnswer(const ARP& aRequest);
  void SendIcmpEcho(const ICMP& aRequest);
  void SendICMPError(const IP& aPacket);

  // Control requests (passive level, in the caller's thread). Each returns the status to
  // complete with, or STATUS_PENDING when the request was queued for the controller.
  struct ControlCall {
    IRP* mIrp;
    FILE_OBJECT* mFile;
    ULONG mCode;
    UCHAR* mBuffer;  // the input, and the output of buffered requests
    ULONG mInputLength;
    ULONG mOutputLength;
    ULONG mBytes = 0;
    CCHAR mBoost = 0;
  };
  // The shortest input and output of the request's code are there.
  static bool SizesFit(const ControlCall& aCall);
  ULONG DispatchControl(ControlCall& aCall);
  ULONG IoctlPacket(ControlCall& aCall, bool aBroadcast);
  ULONG IoctlDetect(ControlCall& aCall);
  ULONG IoctlBootp(ControlCall& aCall);
  ULONG IoctlPacketIrq(ControlCall& aCall);
  ULONG IoctlPacketData(ControlCall& aCall);
  ULONG IoctlSendTo(ControlCall& aCall);
  ULONG IoctlOpenUdpPort(ControlCall& aCall);
  ULONG IoctlReceiveFrom(ControlCall& aCall);
  ULONG IoctlGetIcmpPacket(ControlCall& aCall);
  ULONG IoctlDeviceInfo(ControlCall& aCall);
  ULONG IoctlDumpRegisters(ControlCall& aCall);
  ULONG IoctlSetTimeout(ControlCall& aCall);
  ULONG IoctlOutputChannel(ControlCall& aCall);
  ULONG IoctlFastSerialMode(ControlCall& aCall);
  ULONG IoctlReadData(ControlCall& aCall);
  // The read requests' first checks: sizes, the handle's connection, connected and not reset.
  ULONG ReadConnection(ControlCall& aCall, const char* aOperation, ContextPtr& aContext);
  // IOCTL_READ_DATA2 and IOCTL_READ_DATA3: status block and image in the caller's memory.
  ULONG IoctlReadDataLocked(ControlCall& aCall);
  void StartLockedReceive(IRP* aIrp, const IoctlReadData3Input& aRecord, bool aWithSetting);
  ULONG IoctlReadToHighMem(ControlCall& aCall);
  // Locks the current high-memory buffer and hands it with the request to its channel; on
  // failure the sequence has ended and the request is the caller's to complete.
  ULONG HandHighMemoryBuffer(IRP* aIrp);
  ULONG IoctlSetMaxBandwidth(ControlCall& aCall);
  ULONG IoctlEngineConnect(ControlCall& aCall);
  ULONG IoctlEnginePacketReceive(ControlCall& aCall);
  ULONG IoctlEnginePacketSend(ControlCall& aCall);
  ULONG IoctlEngineSendData(ControlCall& aCall);
  ULONG IoctlEngineAbort(ControlCall& aCall);
  // The engines' senders in a work pass (inside the controller); closed ones end their sends.
  void EngineWork(ULONG aReason);
  void StartEngines();
  bool OfferToEngines(const UDP& aDatagram);
  bool OfferToEngines(const ICMP& aMessage);
  // The connection of the caller's handle; logs the operation when there is none.
  ContextPtr FindConnection(FILE_OBJECT* aFile, const char* aOperation);
  // A UDP datagram from the adapter: host address, fits the transmit buffer, a buffer.
  ULONG SendDatagram(const Ethernet::EthAddress& aDestinationMac, const IP::IPAddress& aDestinationIp,
                     USHORT aSourcePort, USHORT aDestinationPort, const UCHAR* aPayload, ULONG aLength);
  ULONG SendToDevice(Context& aContext, USHORT aSourcePort, USHORT aDestinationPort, const UCHAR* aPayload,
                     ULONG aLength);
  // Marks the request pending, queues it for the controller and returns once its deferred
  // step has run: a read is armed before the caller can send the trigger it waits for, also
  // while another processor runs the queue.
  NTSTATUS Pend(IRP* aIrp);
  // The deferred step of a pended request (inside the controller).
  void StartIrp(IRP* aIrp);
  void StartReceive(IRP* aIrp, ULONG aChannel, UCHAR* aBuffer, ULONG aLength);
  void CompleteIrp(IRP* aIrp, ULONG aStatus, ULONG aBytes, CCHAR aBoost);
  void SendBootpAnswer(const Bootp& aRequest, const IP::IPAddress& aAddress);
  // A transmit buffer taken without waiting, or with a bounded wait for the IGMP sender.
  void* TakeTxBuffer(bool aWait);

  ULONG ConnectNew(FILE_OBJECT* aFile, ContextPtr& aContext, const IoctlConnectInput& aInput, bool* aShared);
  ULONG Reconnect(Context& aContext, const IoctlConnectInput& aInput);
  ULONG Share(FILE_OBJECT* aFile, Context& aOwn, ContextPtr aFound, bool* aShared);
  bool IsInHostSubnet(const IP::IPAddress& aAddress) const;
  void RecordPair(const Context& aContext);
  Ethernet::EthAddress NextReservationKey();

  // Members in the order the device is composed (the adapter's hardware is the first base).
  ARPManager mArp;
  ContextList mContexts;
  Fifo mIcmpQueue;
  Ethernet::EthAddress mAdapterMac{};
  GrabNicParameters mParameters;
  bool mFirstPoll = false;
  UDPManager mUdp;
  SerialTracer mTracer;
  void TraceStep(TracePoint aRoutine, TraceStep aStep) { mTracer.SetPoint(TracePointOfStep(aRoutine, aStep)); }
  // The driver's blocks, one per unit, shared by every adapter; the receivers' are counted in
  // by the receivers of every connection.
  FastStats& mDeviceStatistics;
  FastStats& mReceiverStatistics;
  FastStats& mRequestStatistics;
  Fifo mDetectQueue;
  // The caller's memory as the engines' requests name it.
  class UserEngineMemory : public EngineMemory {
   public:
    bool Lock(ULONG aAddress, ULONG aLength, bool aWrite, KMemory& aMemory) override;
    void Unlock(const KMemory&) override {}
  } mEngineMemory;
  SenderContextList mEngines;
  HighMemoryManager mHighMemory;
  KTIMER mPollTimer;
  KDPC mPollDpc;
  GrabNicResources mResources;
  NameServer mNameServer;
  bool mAddressTable = false;

  bool mSlotInUse[MULTICAST_SLOTS] = {};
  KSPIN_LOCK mFilterLock;  // the slots, taken by read requests and connections going
  bool mInterruptConnected = false;
  volatile LONG mStarted = 0;
  // Counters the work passes keep and other threads read.
  std::atomic<ULONG> mFramesReceived{0};
  std::atomic<ULONG> mFramesDropped{0};
  std::atomic<ULONG> mBootpAnswers{0};
  std::atomic<ULONG> mBootpRefused{0};
  ULONG mReservations = 0;
  volatile LONG mNextOwner = 0;
  std::atomic<ULONG> mPollPasses{0};
};
