// A port on a Linux network interface through an AF_PACKET socket: frames the simulated
// adapter transmits leave through the interface, frames arriving on it (from the Linux stack
// or a peer behind it) reach the receiver, delivered from a thread of the port that reads them
// from a mapped receive ring, each frame at once and without a system call while more wait. Frames the socket sees going out
// (our own) are not delivered back. Needs CAP_NET_RAW.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "TbPacketRing.h"
#include "TbWirePort.h"

class TbPacketSocketPort : public TbWirePort {
 public:
  TbPacketSocketPort() = default;
  ~TbPacketSocketPort() override;
  TbPacketSocketPort(const TbPacketSocketPort&) = delete;
  TbPacketSocketPort& operator=(const TbPacketSocketPort&) = delete;

  // Binds to aInterface and starts the receive thread; false (with errno kept) on failure.
  bool Open(const std::string& aInterface);
  void Close();

  bool Transmit(const std::uint8_t* aFrame, std::size_t aLength) override;
  // The interface is up and has a carrier.
  bool IsLinkUp() const override;
  void SetReceiver(Receiver aReceiver) override;

  std::uint64_t ReceivedCount() const { return mReceived.load(); }

  // The hardware address of aInterface in the calling thread's network namespace; false when
  // there is no such interface or it has none.
  static bool ReadInterfaceMac(const std::string& aInterface, std::array<std::uint8_t, 6>& aMac);

 private:
  void ReceiveLoop();

  TbPacketRing mRing;
  int mSocket = -1;  // the ring's, which also sends
  int mWake[2] = {-1, -1};
  int mInterfaceIndex = 0;
  std::string mInterface;
  std::thread mThread;
  std::mutex mReceiverLock;  // held while the receiver runs
  Receiver mReceiver;
  std::atomic<std::uint64_t> mReceived{0};
};
