// One image that the engine sends through the adapter: its packets go out in order straight
// from the engine's locked image (only headers, padding and the trailer are written), resend
// requests for its packets are answered from the same memory, and its progress is kept in
// the engine's status block. All work runs inside the device's controller.
#pragma once

#include "ARPManager.h"
#include "EngineImageLayout.h"
#include "Ethernet.h"
#include "ICMP.h"
#include "IP.h"
#include "KMemory.h"
#include "TbDriverRecords.h"
#include "Timeout.h"
#include "TxPacket.h"
#include "TxRing.h"

class SendOperation : public ILockable {
 public:
  enum State : USHORT { STATE_SENDING = 0, STATE_ALL_QUEUED = 1, STATE_DONE = 2, STATE_LINGERING = 3 };
  // Why a pass works the operation.
  static constexpr ULONG REASON_POLL = 0;
  static constexpr ULONG REASON_RECEIVE = 1;
  static constexpr ULONG REASON_STARTED = 2;
  static constexpr ULONG REASON_TRANSMIT = 3;
  static constexpr ULONG RESEND_RING_SIZE = 32;  // holds one less
  static constexpr ULONG SEND_TIMEOUT_MS = 5000;
  static constexpr ULONG LINGER_US = 200;
  static constexpr USHORT SOURCE_PORT = 20202;
  static constexpr ULONG HEADER_BYTES = 52;  // Ethernet, IP, UDP and data header

  struct Setup {
    PVOID mRequest = nullptr;
    IoctlEngineSendDataInput mInput{};
    KMemory mImage;                       // locked for reading, mImageSize bytes
    EngineSendStatus* mStatus = nullptr;  // locked and mapped
    Ethernet::EthAddress mOwnMac{};
    IP::IPAddress mOwnIp{};
    Ethernet::EthAddress mDestinationMac{};
    ITxPacketEngine* mEngine = nullptr;
    TxPacketList* mPacketList = nullptr;
  };

  // The input has been checked; the send time-out starts here.
  explicit SendOperation(const Setup& aSetup);
  ~SendOperation() override = default;
  SendOperation(const SendOperation&) = delete;
  SendOperation& operator=(const SendOperation&) = delete;

  void SetFrameSeqId(USHORT aId);
  void Work(ULONG aReason);
  // A resend request for packet aPacketId.
  void SendDataPacket(USHORT aPacketId);
  // An ICMP error from the destination while sending ends the operation; true when taken.
  bool ProcessPacket(const ICMP& aMessage);
  void SetState(State aState, ULONG aResult);

  void Lock() override;
  void Unlock() override;

  State GetState() const { return mState; }
  ULONG GetResult() const { return mResult; }
  ULONG GetBlockId() const { return mSetup.mInput.mBlockID; }
  PVOID GetRequest() const { return mSetup.mRequest; }
  ULONG GetPacketCount() const { return mLayout.GetPacketCount(); }
  ULONG GetInFlight() const { return mInFlight; }

 private:
  bool InternalSendDataPacket(ULONG aPacketId, bool aResend);
  // Sends the ring's packets in order; false when one could not be queued (it stays).
  bool SendResendList();
  void EndWith(ULONG aResult) { SetState(STATE_DONE, aResult); }

  Setup mSetup;
  EngineImageLayout mLayout;
  State mState = STATE_SENDING;
  ULONG mResult = 17;  // internal error until the operation ends
  USHORT mFrameSeqId = 0;
  ULONG mPacketsSent = 0;
  ULONG mInFlight = 0;
  ULONG mLastReason = 4;  // none yet
  Timeout mSendTimeout;
  Timeout mLinger;
  USHORT mResendRing[RESEND_RING_SIZE] = {};
  ULONG mResendWrite = 0;
  ULONG mResendRead = 0;
};

// The Ethernet address of a send's destination: a group address for 224.x.y.z, else ARP's.
ULONG EngineDestinationMac(ARPManager* aArp, const IP::IPAddress& aDestination, Ethernet::EthAddress& aMac);
