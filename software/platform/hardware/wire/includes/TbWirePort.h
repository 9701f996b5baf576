// One attachment point to an Ethernet medium. A frame is the bytes from the destination
// address to the end of the payload, without preamble or frame check sequence (as pcap and
// AF_PACKET carry them).
//
// Every backend keeps one promise about its receiver: once SetReceiver has returned, the old
// receiver is not called again (unless SetReceiver was called from inside it), so an owner
// can detach and then destroy itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class TbWirePort {
 public:
  using Receiver = std::function<void(const std::uint8_t* aFrame, std::size_t aLength)>;

  static constexpr std::size_t MIN_FRAME = 14;
  static constexpr std::size_t MAX_FRAME = 16128;  // the controller's largest jumbo frame

  virtual ~TbWirePort() = default;

  // Puts a frame on the medium; false when it was not sent (link down, bad length, or the
  // backend refused it).
  virtual bool Transmit(const std::uint8_t* aFrame, std::size_t aLength) = 0;
  virtual bool IsLinkUp() const = 0;
  // An empty receiver detaches.
  virtual void SetReceiver(Receiver aReceiver) = 0;

  // A backend that hands frames over in batches (every frame read at once) says so, and runs
  // the batch end after each batch's last frame, on the thread that delivered it, under the
  // same promise as the receiver. Others deliver frame by frame and never run it.
  using BatchEnd = std::function<void()>;
  virtual bool DeliversBatches() const { return false; }
  virtual void SetBatchEnd(BatchEnd /*aBatchEnd*/) {}
};
