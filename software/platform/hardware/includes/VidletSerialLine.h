// One serial line between the PC's port and a camera peer, as a UART carries it: the device
// stand-in's bridge and the device double for plug-in tests both run their ports on it.
//
// - Every byte takes its time on the wire: start bit, data bits, parity bit and stop bits at
//   the set baud rate (10 bits at 8N1), on the clock seam, in each direction. A byte reaches
//   the peer when its last bit has; the peer's answer starts after that byte and its own delay.
// - The PC's line settings (Configure) must match the camera's: otherwise the camera hears
//   noise and answers nothing.
// - The receive side keeps at most RECEIVE_CAPACITY bytes and drops the oldest beyond that. A
//   byte is readable once it has arrived; a reset drops the bytes that have arrived and keeps
//   those still on their way, as a UART's receive buffer does.
//
// The line takes no lock: its owner (the bridge, the device double) serialises the calls.
#pragma once

#include <deque>
#include <vector>

#include "TbDeviceProtocol.h"
#include "VidletSerialPeer.h"
#include "Win32Clock.h"

namespace tbhardware {

class VidletSerialLine {
 public:
  static constexpr ULONG RECEIVE_CAPACITY = 64 * 1024;

  // The wire time of one byte with aLine's settings.
  static tbplatform::Nanoseconds ByteTime(const tbprotocol::SerialLine& aLine);

  // aPeer is not owned; null leaves the line open (nothing answers).
  void SetPeer(VidletSerialPeer* aPeer) { mPeer = aPeer; }
  VidletSerialPeer* GetPeer() const { return mPeer; }
  void Configure(const tbprotocol::SerialLine& aLine);
  const tbprotocol::SerialLine& GetLine() const { return mLine; }

  // The PC sends aSize bytes now.
  void Write(const UCHAR* aData, ULONG aSize);

  // The receive side, numbered by a 32-bit stream offset: the offset of the oldest byte held,
  // how many bytes from there have arrived, and those bytes.
  ULONG GetBase() const { return mBase; }
  ULONG CountArrived() const;
  std::vector<UCHAR> PeekArrived(ULONG aCapacity) const;
  // Forgets aCount bytes from the base on (they reached the PC); no more than have arrived.
  void Consume(ULONG aCount);
  // Drops what has arrived; the answer is the offset of the next byte to arrive.
  ULONG Reset();

 private:
  class Reply;
  struct Byte {
    tbplatform::Nanoseconds mDue;
    UCHAR mValue;
  };

  VidletSerialPeer* mPeer = nullptr;
  tbprotocol::SerialLine mLine;
  tbplatform::Nanoseconds mToCameraFree = 0;  // when the wire to the camera is free again
  tbplatform::Nanoseconds mToPcFree = 0;      // when the wire to the PC is free again
  ULONG mBase = 0;
  std::deque<Byte> mReceived;
};

}  // namespace tbhardware
