// TbEngine lets a PC play the part of a Vidlet on the network.
//
// The engine owns the emulated device's identity, its 128-byte configuration space and its
// 32-kilobyte register space, a block-ID counter for image data and a maximum data bandwidth.
// While connected it runs one thread that receives the UDP packets addressed to the device's
// three ports and answers them as a device does (TbEngineProtocol.h). Extensions see every
// access from the network and handle actions.
//
// The engine is abstract: receiving and sending packets, reading the adapter's own addresses,
// connecting to an adapter and sending an image block belong to a subclass. A subclass calls
// DisconnectAndWait in its own destructor: the engine thread calls the subclass's packet
// operations, which are gone once the engine's destructor runs.
//
// Choices of ours:
//  - Connect while connected is refused with 28, leaving the running thread alone.
//  - The extension set may change while connected: the engine thread holds the set's gate
//    while it dispatches a packet, and the set's operations take it too. The gate is
//    re-entrant, so a hook may connect or disconnect extensions; such a change takes effect
//    for the visits still to come of that packet.
//  - The spaces are words read and written atomically, so application threads and the engine
//    thread may access them at the same time.
//  - With the control guard on, only the controlling host (the first host whose register or
//    configuration write or trigger arrives after Connect) and the hosts SetControlHosts names
//    may write and trigger; the others' writes and triggers are dropped without an answer and
//    counted. Reads, identify and module reset stay open to every host.
//  - An identify answer carries the multicast group of configuration word 6 and transmission
//    mode 1 (multicast) while a group is set.
#pragma once

#include "TbEngineProtocol.h"
#include "TbThread.h"
#include "Win32Types.h"

class TbAdapterID;
class TbEngineExtension;
class TbEngineSharedMemory;
class TbResultEvent;
struct TbEngineData;

class TbEngine : public TbThread {
 public:
  static constexpr ULONG MAXIMUM_BANDWIDTH = 120000000;
  static constexpr ULONG CONFIG_SIZE = 128;
  static constexpr ULONG REGISTER_SIZE = 0x8000;
  static constexpr ULONG REGISTER_PACKET_SIZE = 8;    // low 16 bits: the packet size
  static constexpr ULONG CONFIG_MULTICAST_GROUP = 6;  // 16-bit; 0 = no multicast
  static constexpr ULONG DEFAULT_PACKET_SIZE = 1440;
  static constexpr ULONG RECEIVE_BUFFER_SIZE = 4096;

  TbEngine();
  ~TbEngine() override;

  virtual bool IsConnected() const;
  virtual ULONG SetMaximumBandwidth(ULONG aMaxBandwidth);
  virtual ULONG GetMaximumBandwidth() const;
  virtual void SetBlockID(ULONG aBlockID);
  virtual ULONG GetBlockID() const;
  virtual void SetModuleID(UCHAR aModuleID);
  virtual UCHAR GetModuleID() const;
  virtual void SetSubID(UCHAR aSubID);
  virtual UCHAR GetSubID() const;
  virtual void SetVersionMajor(UCHAR aVersion);
  virtual UCHAR GetVersionMajor() const;
  virtual void SetVersionMinor(UCHAR aVersion);
  virtual UCHAR GetVersionMinor() const;
  virtual USHORT GetMulticastGroup() const;
  virtual USHORT GetPacketSize() const;

  // Subclasses bind the adapter, then call this last: marks the engine connected and starts
  // the engine thread.
  virtual ULONG Connect(ULONG aIndex);
  virtual ULONG Connect(const TbAdapterID& aId) = 0;
  virtual ULONG Disconnect();
  // Sends one image block (the subclass's transport).
  virtual ULONG SendData(const void* aBuffer, ULONG aSize, ULONG aAddress, USHORT aPort,
                         TbResultEvent* aEvent, TbEngineSharedMemory* aShared,
                         bool aConcurrent) = 0;

  // The control guard (off in a new engine) and the hosts besides the controlling one that
  // may write and trigger (IP addresses, first number in the lowest byte).
  void SetControlGuard(bool aOn);
  bool GetControlGuard() const;
  void SetControlHosts(const ULONG* aHosts, ULONG aCount);
  // The controlling host; 0 while none has claimed control since Connect.
  ULONG GetControlHost() const;
  // Writes and triggers dropped by the guard since construction.
  ULONG GetDroppedCommands() const;

  virtual ULONG ConnectExtension(TbEngineExtension* aExtension);
  virtual ULONG DisconnectExtension(TbEngineExtension* aExtension);

  // The application's accesses; they call no extension hook. Outside the served addresses
  // reads give 0 and writes are ignored; the result is 0 either way.
  virtual ULONG ReadConfig(ULONG aAddress, USHORT* aValue) const;
  virtual ULONG ReadConfig(ULONG aAddress, ULONG* aValue) const;
  virtual ULONG WriteConfig(ULONG aAddress, USHORT aValue);
  virtual ULONG WriteConfig(ULONG aAddress, ULONG aValue);
  virtual ULONG ReadRegister(ULONG aAddress, USHORT* aValue) const;
  virtual ULONG ReadRegister(ULONG aAddress, ULONG* aValue) const;
  virtual ULONG WriteRegister(ULONG aAddress, USHORT aValue);
  virtual ULONG WriteRegister(ULONG aAddress, ULONG aValue);

 protected:
  ULONG Function() override;

  virtual USHORT GetCmdPort() const;
  virtual USHORT GetDataPort() const;
  virtual USHORT GetIrqPort() const;
  // The block ID counter, then adds 1 to it.
  virtual ULONG GetNextBlockID();
  // The adapter's 6-byte Ethernet and 4-byte IP address (first number first); not 0 when they
  // cannot be read (no adapter, link down), and then identify requests go unanswered.
  virtual ULONG GetAddresses(UCHAR* aEth, UCHAR* aIp) = 0;
  // After a register write command; empty here.
  virtual void OnRegisterWrite(ULONG aAddress);
  // Waits for the next packet for one of the three ports. On entry *aDataSize is the buffer's
  // capacity, on return the packet's size. 0 = a packet, 14 = nothing this time, anything else
  // ends the engine thread.
  virtual ULONG ReceivePacket(UCHAR* aData, ULONG* aDataSize, USHORT* aDstPort, ULONG* aSrcAddr,
                              USHORT* aSrcPort) = 0;
  // The module reset action: every extension's OnModuleReset, then the 10-byte answer.
  virtual void ResetModule(USHORT aRequestID, ULONG aSrcAddr, USHORT aSrcPort);
  // One UDP datagram to that address and port, from that source port.
  virtual ULONG SendPacket(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort,
                           USHORT aSrcPort) = 0;

  // Disconnects, and when Disconnect's bounded wait for the thread ran out (a loaded machine,
  // a transport slow to wake), goes on waiting without limit: the thread has ended on return.
  // For destructors, before the members the thread uses go.
  void DisconnectAndWait();

  // Handles one received packet as the engine thread does: by destination port to the
  // command, interrupt or data handling; packets for other ports are dropped.
  void ProcessPacket(const UCHAR* aData, ULONG aSize, USHORT aDstPort, ULONG aSrcAddr,
                     USHORT aSrcPort);

 private:
  void ProcessCommandPacket(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort);
  void ProcessIrqPacket(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort);
  void ProcessDataPacket(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort);
  void ProcessCmdRegisterRead(const Hdr_Command& aHeader, ULONG aSize, ULONG aSrcAddr,
                              USHORT aSrcPort);
  void ProcessCmdRegisterWrite(const Hdr_Command& aHeader, const UCHAR* aData, ULONG aSize,
                               ULONG aSrcAddr, USHORT aSrcPort);
  void ProcessCmdConfigRead(const Hdr_Command& aHeader, ULONG aSize, ULONG aSrcAddr,
                            USHORT aSrcPort);
  void ProcessCmdConfigWrite(const Hdr_Command& aHeader, const UCHAR* aData, ULONG aSize,
                             ULONG aSrcAddr, USHORT aSrcPort);
  void ProcessAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort);
  void ProcessIdentify(const Hdr_Command& aHeader, ULONG aSrcAddr, USHORT aSrcPort);
  void SendShortAnswer(const Hdr_Command& aHeader, ULONG aSrcAddr, USHORT aSrcPort);
  // Whether a write or trigger from aSrcAddr may go on; counts and traces a refused one.
  bool MayControl(ULONG aSrcAddr);

  TbEngineData* mData;
};
