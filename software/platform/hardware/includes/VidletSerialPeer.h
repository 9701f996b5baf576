// What sits behind the device's serial port: a camera peer speaking one serial protocol.
//
// The framework: the device hands every byte the PC sends to the peer, and the peer answers
// through a VidletSerialReply, each chunk of bytes after a delay of its own, so that a peer can
// answer in pieces the way a camera's UART does. Camera issues add one peer per protocol;
// VidletScriptedPeer answers scripted requests and records everything it received.
#pragma once

#include <mutex>
#include <vector>

#include "TbDeviceProtocol.h"
#include "Win32Types.h"

namespace tbhardware {

class VidletSerialReply {
 public:
  virtual ~VidletSerialReply() = default;
  // Queues aBytes to arrive at the device aDelayMs after the previous chunk of this reply.
  virtual void Send(const std::vector<UCHAR>& aBytes, ULONG aDelayMs = 0) = 0;
};

class VidletSerialPeer {
 public:
  virtual ~VidletSerialPeer() = default;
  virtual void OnLine(const tbprotocol::SerialLine& aLine) { (void)aLine; }
  // Bytes from the PC, in order; called on the device's thread.
  virtual void OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) = 0;
};

class VidletScriptedPeer : public VidletSerialPeer {
 public:
  struct Chunk {
    std::vector<UCHAR> mBytes;
    ULONG mDelayMs = 0;
  };

  // When the bytes received since the last match end with aRequest, the reply goes out.
  void Expect(const std::vector<UCHAR>& aRequest, const std::vector<Chunk>& aReply);
  void OnLine(const tbprotocol::SerialLine& aLine) override;
  void OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) override;

  // Everything received so far, and the last line settings.
  std::vector<UCHAR> GetReceived() const;
  tbprotocol::SerialLine GetLine() const;

 private:
  struct Rule {
    std::vector<UCHAR> mRequest;
    std::vector<Chunk> mReply;
  };
  mutable std::mutex mLock;
  std::vector<Rule> mRules;
  std::vector<UCHAR> mReceived;
  std::vector<UCHAR> mPending;  // since the last match
  tbprotocol::SerialLine mLine;
};

}  // namespace tbhardware
