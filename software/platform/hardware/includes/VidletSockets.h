// The device's UDP endpoints on the host's network stack.
//
// Each of the three device ports has a socket bound to the device's address, which receives
// what is sent to the device and sends every answer. Broadcasts to 255.255.255.255 reach a
// second socket on the command port (discovery) and, when asked for, on the BOOTP client port
// 68 (set-IP answers); those are bound to the broadcast address with address reuse, so several
// devices on one host all hear them while unicast stays with each device's own sockets.
// A wake descriptor ends a receive wait at once when the device is told to stop. The data
// port's buffers hold a burst of resend requests and a batch of stream packets.
#pragma once

#include <string>

#include "Win32Types.h"

namespace tbhardware {

// One datagram of a batch.
struct VidletDatagram {
  const UCHAR* mData;
  ULONG mSize;
  ULONG mDstAddr;
  USHORT mDstPort;
};

class VidletSockets {
 public:
  VidletSockets();
  ~VidletSockets();
  VidletSockets(const VidletSockets&) = delete;
  VidletSockets& operator=(const VidletSockets&) = delete;

  // Binds the three ports aPorts[0..2] on aAddress, the command port's broadcast listener and,
  // with aSetIP, the listener on port 68 (a failure there, such as a missing right to bind a
  // port below 1024, is reported in aWarning and the device goes on without it). False with
  // aError when a device port cannot be bound; nothing stays open then.
  bool Open(ULONG aAddress, const USHORT aPorts[3], bool aSetIP, std::string& aError,
            std::string& aWarning);
  // Binds the three device ports on another address, keeping the listeners. False, with the
  // old sockets kept, when the address cannot be bound.
  bool Rebind(ULONG aAddress, std::string& aError);
  void Close();
  bool IsOpen() const;

  enum class Source { None, Device, SetIP, Woken };
  // Waits without limit for a datagram or the wake. Device: a datagram for aPort (one of the
  // three ports); SetIP: a datagram for port 68; in both cases aSize is its length, cut to the
  // capacity given on entry. None: a receive error (the wait goes on).
  Source Receive(UCHAR* aData, ULONG& aSize, USHORT& aPort, ULONG& aSrcAddr, USHORT& aSrcPort);
  // One datagram from the device port aSrcPort. False when it could not be sent.
  bool Send(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort, USHORT aSrcPort);
  // aCount datagrams from the device port aSrcPort with as few system calls as the socket
  // allows (sendmmsg). A datagram that cannot be sent is skipped. Returns the datagrams sent.
  ULONG SendBatch(const VidletDatagram* aDatagrams, ULONG aCount, USHORT aSrcPort);

  // Makes the current and every later Receive return Woken until ClearWake.
  void Wake();
  void ClearWake();

 private:
  int mPort[3] = {-1, -1, -1};
  USHORT mPortNumber[3] = {};
  int mBroadcast = -1;
  int mSetIP = -1;
  int mWake = -1;
};

}  // namespace tbhardware
