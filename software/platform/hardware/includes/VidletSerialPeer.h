// What sits behind the device's serial port: a camera peer speaking one serial protocol.
//
// The line (VidletSerialLine) hands every byte the PC sends to the peer when the byte has
// crossed the wire, and the peer answers through a VidletSerialReply, each chunk of bytes after
// a delay of its own, so that a peer can answer in pieces the way a camera's UART does. A peer
// that states its camera's line settings hears only a PC whose port is set alike; bytes sent
// with other settings reach it as noise.
//
// Camera models are VidletFramedPeers: they declare how their protocol cuts frames
// (VidletSerialFraming.h), see whole frames, and take the faults a test scripts
// (VidletSerialFaults.h). VidletScriptedPeer answers scripted requests, for fault cases.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TbDeviceProtocol.h"
#include "VidletSerialFaults.h"
#include "VidletSerialFraming.h"
#include "Win32Types.h"

namespace tbhardware {

class VidletSerialReply {
 public:
  virtual ~VidletSerialReply() = default;
  // Queues aBytes to go out aDelayMs after the previous chunk of this reply (the first: after
  // the byte that the peer was handed).
  virtual void Send(const std::vector<UCHAR>& aBytes, ULONG aDelayMs = 0) = 0;
};

class VidletSerialPeer {
 public:
  virtual ~VidletSerialPeer() = default;
  // The PC set its port's line.
  virtual void OnLine(const tbprotocol::SerialLine& aLine) { (void)aLine; }
  // Bytes from the PC, in order, as they cross the wire; called on the device's thread.
  virtual void OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) = 0;
  // Bytes that crossed the wire with line settings other than the camera's.
  virtual void OnNoise() {}

  // The camera's own line settings (the port number is not compared); without them the peer
  // hears any line. Set before the peer is attached to a running device.
  void SetCameraLine(const tbprotocol::SerialLine& aLine) { mCameraLine = aLine; }
  bool HearsLine(const tbprotocol::SerialLine& aLine) const;

 private:
  std::optional<tbprotocol::SerialLine> mCameraLine;
};

// The lines as the ports' texts have them: "8N1-9600".
tbprotocol::SerialLine VidletLineOf(const char* aText);

class VidletFramedPeer : public VidletSerialPeer {
 public:
  explicit VidletFramedPeer(std::unique_ptr<VidletSerialFramer> aFramer);

  void OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) final;
  void OnNoise() override;

  // Scripted faults; tests add them before the bytes they hit are sent.
  void AddFault(const VidletSerialFault& aFault);
  void ClearFaults();

  // What the camera was told: every byte it heard, and its frames one by one.
  std::vector<UCHAR> GetReceived() const;
  std::vector<VidletBytes> GetFrames() const;
  // The frames as text, each without aTrailer bytes at its end ("GA=5" of "GA=5\r\n").
  std::vector<std::string> GetFrameTexts(size_t aTrailer = 0) const;
  void ClearReceived();

 protected:
  // One whole frame the camera takes; called with mLock held.
  virtual void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) = 0;
  // The protocol's refusal of a frame (NAK by default).
  virtual VidletBytes RefusalOf(const VidletBytes& aFrame) const;
  VidletSerialFramer& GetFramer() { return *mFramer; }

  // Guards the framer, the faults, the records and the model's state of a derived class.
  mutable std::mutex mLock;

 private:
  std::unique_ptr<VidletSerialFramer> mFramer;
  VidletSerialFaults mFaults;
  std::vector<UCHAR> mReceived;
  std::vector<VidletBytes> mFrames;
};

class VidletScriptedPeer : public VidletFramedPeer {
 public:
  struct Chunk {
    std::vector<UCHAR> mBytes;
    ULONG mDelayMs = 0;
  };

  VidletScriptedPeer();
  // A frame equal to aRequest is answered with aReply.
  void Expect(const std::vector<UCHAR>& aRequest, const std::vector<Chunk>& aReply);
  void OnLine(const tbprotocol::SerialLine& aLine) override;

  // The last line settings.
  tbprotocol::SerialLine GetLine() const;

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;

 private:
  struct Rule {
    std::vector<UCHAR> mRequest;
    std::vector<Chunk> mReply;
  };
  VidletRequestFramer* mRequests;
  std::vector<Rule> mRules;
  tbprotocol::SerialLine mLine;
};

}  // namespace tbhardware
