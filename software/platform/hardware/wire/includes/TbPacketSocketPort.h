// A port on a Linux network interface through AF_PACKET sockets: frames the simulated adapter
// transmits leave through the interface from a mapped transmit ring, frames arriving on it
// (from the Linux stack or a peer behind it) reach the receiver, delivered from a thread of
// the port that reads them from a mapped receive ring, a block of frames per wake-up and
// without a system call while more wait. Frames seen going out (ours and the Linux stack's)
// are not delivered back. Needs CAP_NET_RAW.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "TbLinkWatch.h"
#include "TbPacketRing.h"
#include "TbPacketTxRing.h"
#include "TbWirePort.h"

class TbPacketSocketPort : public TbWirePort {
 public:
  static constexpr std::size_t PORT_BLOCK_SIZE = 64 * 1024;  // holds the largest frame
  static constexpr unsigned PORT_BLOCK_COUNT = 512;
  static constexpr unsigned PORT_RETIRE_MS = 1;

  TbPacketSocketPort() = default;
  ~TbPacketSocketPort() override;
  TbPacketSocketPort(const TbPacketSocketPort&) = delete;
  TbPacketSocketPort& operator=(const TbPacketSocketPort&) = delete;

  // Binds to aInterface and starts the receive thread; false (with errno kept) on failure.
  bool Open(const std::string& aInterface);
  void Close();

  bool Transmit(const std::uint8_t* aFrame, std::size_t aLength) override;
  // The interface is up and has a carrier (as last notified by the kernel).
  bool IsLinkUp() const override;
  void SetReceiver(Receiver aReceiver) override;
  // A batch is what one look at the receive ring finds.
  bool DeliversBatches() const override { return true; }
  void SetBatchEnd(BatchEnd aBatchEnd) override;

  std::uint64_t ReceivedCount() const { return mReceived.load(); }

  // The hardware address of aInterface in the calling thread's network namespace; false when
  // there is no such interface or it has none.
  static bool ReadInterfaceMac(const std::string& aInterface, std::array<std::uint8_t, 6>& aMac);

 private:
  void ReceiveLoop();
  void CloseAll();
  bool Watch(int aDescriptor);

  TbPacketRing mRing;
  TbPacketTxRing mTxRing;
  int mSocket = -1;  // the receive ring's
  TbLinkWatch mLink;
  int mWake[2] = {-1, -1};
  int mWakes = -1;  // epoll over the wake pipe and the link's notifications
  std::atomic<bool> mStopping{false};
  int mInterfaceIndex = 0;
  std::thread mThread;
  std::mutex mReceiverLock;  // held while the receiver or the batch end runs
  Receiver mReceiver;
  BatchEnd mBatchEnd;
  std::atomic<std::uint64_t> mReceived{0};
};
