// The link to a device through the host's network stack: one UDP socket bound to a chosen host
// adapter, with optional broadcast, multicast membership and a fixed remote peer. Every
// failure is thrown as a TbErrorInfo.
#pragma once

#include <netinet/in.h>

#include "TbAdapterID.h"
#include "TbGate.h"
#include "TbObject.h"
#include "TbString.h"
#include "Win32Types.h"

class LinkUDP : public TbObject {
 public:
  LinkUDP(bool aBroadcast, bool aConnect);
  virtual ~LinkUDP();
  LinkUDP(const LinkUDP&) = delete;
  LinkUDP& operator=(const LinkUDP&) = delete;

  // The group to join on Open (empty: none); aJoin false keeps the group text without joining.
  void SetMulticastGroup(const TbString& aGroup, bool aJoin = true);

  // Binds to the adapter's address (any address for the default adapter) and aLocalPort (0:
  // the system chooses). A group is joined on the adapter's address, or for the default
  // adapter on the host's address toward the remote one. Throws 19 with the failing step's text, 3 for a bad remote address.
  void Open(const TbAdapterID& aAdapter, const char* aRemoteAddress, USHORT aRemotePort,
            ULONG aReceiveBufferSize, USHORT aLocalPort);
  void Close();
  bool IsOpen() const { return mSocket >= 0; }

  // Waits at most aTimeout ms for one datagram; 0 when none came. A datagram larger than the
  // buffer fills it and gives aSize. An empty datagram is skipped and the wait goes on: any host
  // could otherwise end a search by sending one. Throws 32 "Socket error".
  int Receive(char* aBuffer, int aSize, ULONG aTimeout, int aFlags);
  // Throws 32 "Socket error" when nothing was sent.
  int Send(const char* aData, int aLength, const char* aAddress, USHORT aPort);
  // Host order; throws 19 "Cannot retrieve the host port".
  USHORT GetLocalPort() const;

  // The adapter at aIndex of the system's list (loopback left out, in interface order).
  static bool GetAdapterID(ULONG aIndex, TbAdapterID& aAdapter);
  // The adapter's first IPv4 address, its octets in network order in aIP's bytes; false for
  // an adapter that is down or has no IPv4 address.
  static bool GetAdapterAddress(const TbAdapterID& aAdapter, ULONG& aIP);

 private:
  int mSocket;
  TbGate mGate;  // serialises receiving
  bool mBroadcast;
  bool mConnect;
  TbString mMulticastGroup;
  bool mJoin;
  sockaddr_in mLocalAddress;
  sockaddr_in mGroupAddress;
  in_addr mJoinInterface{};
  sockaddr_in mRemoteAddress;
};
