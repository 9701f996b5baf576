// A transmit ring shared with the kernel (AF_PACKET, PACKET_TX_RING): a frame is copied into a
// mapped slot and one system call hands it to the interface, which takes the slot's pages as
// they are instead of copying the frame once more. The socket receives nothing. Needs
// CAP_NET_RAW.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class TbPacketTxRing {
 public:
  static constexpr unsigned DEFAULT_FRAME_COUNT = 256;
  static constexpr int FULL_WAIT_MS = 1000;  // how long a send waits for a slot to come back

  TbPacketTxRing() = default;
  ~TbPacketTxRing();
  TbPacketTxRing(const TbPacketTxRing&) = delete;
  TbPacketTxRing& operator=(const TbPacketTxRing&) = delete;

  // aFrameCount slots or more on interface aInterfaceIndex, each for a frame of up to
  // aLargestFrame bytes. False with errno kept on failure (EPERM without the right).
  bool Open(int aInterfaceIndex, std::size_t aLargestFrame, unsigned aFrameCount = DEFAULT_FRAME_COUNT);
  void Close();
  bool IsOpen() const { return mSocket >= 0; }
  int Descriptor() const { return mSocket; }

  // Puts one frame on the interface; false when the interface did not take it (down, too
  // long for its MTU, or no slot came back within FULL_WAIT_MS). Safe from any thread.
  bool Send(const std::uint8_t* aFrame, std::size_t aLength);

 private:
  std::uint8_t* Slot(unsigned aIndex) const { return mMap + static_cast<std::size_t>(aIndex) * mSlotSize; }
  bool WaitForSlot(unsigned aIndex);

  std::mutex mLock;  // one sender at a time owns the next slot
  int mSocket = -1;
  std::uint8_t* mMap = nullptr;
  std::size_t mMapSize = 0;
  std::size_t mSlotSize = 0;
  std::size_t mLargest = 0;
  unsigned mCount = 0;
  unsigned mNext = 0;  // the slot the kernel takes next
};
