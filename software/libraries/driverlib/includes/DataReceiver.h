// The receive protocol of one data channel of one connected device: up to four receive
// requests, the channel's data packets placed into their buffers, missing packets asked for
// again, three time-outs, status blocks kept current, and completions strictly in push order.
//
// No lock of its own: every call runs inside the caller's serialisation (the grabber's
// deferred work, the filter's connection lock, the user-mode link's receive thread), and
// nothing here allocates or waits.
#pragma once

#include "DataReceiverRequest.h"
#include "FastStats.h"
#include "RequestManager.h"

class DataReceiver {
 public:
  static constexpr ULONG MAX_REQUESTS = 4;
  static constexpr ULONG DEFAULT_FIRST_PACKET_TIMEOUT = 0;  // computed per request
  static constexpr ULONG DEFAULT_PACKET_TIMEOUT = 500;
  static constexpr ULONG DEFAULT_REQUEST_TIMEOUT = 60000;
  static constexpr ULONG ESTIMATE_PACKET_SIZE = 16324;  // while no packet size is known

  // Counters of the statistics block "DataReceiver" (57 counters, the rest unused).
  static constexpr ULONG STATISTICS_COUNTERS = 57;
  enum Counter : ULONG {
    STAT_PUSH = 0,
    STAT_PUSH_OVERFLOW,
    STAT_PUSH_REFUSED,
    STAT_PACKET,
    STAT_PACKET_SHORT,
    STAT_PACKET_NO_REQUEST,
    STAT_PACKET_INIT,
    STAT_PACKET_RECEIVING,
    STAT_PACKET_COMPLETING,
    STAT_RECEIVE,
    STAT_RECEIVE_RETRY,
    STAT_ADD_RETRIES,
    STAT_COMPLETE,
    STAT_VERIFY_TIMEOUT,
    STAT_ABORT,
    STAT_SEND_RESENDS,
    STAT_PACKET_MISFIT,  // a packet whose size does not fit its place in the stream: not taken
    STAT_COUNTERS_USED
  };

  explicit DataReceiver(ULONG aChannel, RequestManager* aManager = nullptr);
  virtual ~DataReceiver() = default;
  DataReceiver(const DataReceiver&) = delete;
  DataReceiver& operator=(const DataReceiver&) = delete;

  void SetRequestManager(RequestManager* aManager) { mManager = aManager; }
  void SetRetryEngine(RetryEngine* aEngine);
  void SetStatistics(FastStats* aStatistics) { mStatistics = aStatistics; }
  // The block the four requests count their steps in (null: not counted).
  void SetRequestStatistics(FastStats* aStatistics);

  // Every form returns TB_RESULT_OK when the request is pending. A fifth pending request is
  // completed at once through the request manager with TB_RESULT_OVERFLOW (and that is
  // returned). TB_RESULT_INVALID_ARGUMENT: refused, not completed, nothing touched; the
  // caller completes it.
  //
  // Plain form: the first 128 bytes of the buffer are the status block, the image follows.
  ULONG PushRequest(UCHAR* aBuffer, ULONG aSize, PVOID aToken);
  // Default setting with FLAG_ACCEPT_IMAGE_ERRORS = aAcceptImageErrors; plain copy. A null
  // status block selects the request's own.
  ULONG PushRequest(DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                    bool aAcceptImageErrors);
  ULONG PushRequest(DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                    const DataReceiverSetting& aSetting);

  // One data packet (data header and payload) of aLength bytes. True when a request was
  // completed while handling it (and the oldest pending one is not waiting for its sync
  // partners).
  bool ProcessPacket(const UCHAR* aPacket, ULONG aLength);
  void VerifyTimeout();
  // The time (100-ns units) until VerifyTimeout has something to do for the oldest request, 0
  // when it has now; -1 with no request pending. A caller that checks no sooner misses no
  // time-out, whatever rate the packets come at.
  LONGLONG TimeToNextCheck() const;
  // Resend requests that wait for a transmit buffer or the budget (SendResendRequests).
  bool HasUnsentRequests() const;
  void ResetTimeout();
  // Sends the resend requests that found no transmit buffer or budget before, for every
  // pending request, oldest first.
  void SendResendRequests();
  void AbordPendingRequest();
  bool IsRequestPending() const { return mCount > 0; }
  ULONG GetPendingCount() const { return mCount; }

  void SetFirstPacketTimeout(ULONG aMilliseconds) { mFirstPacketTimeout = aMilliseconds; }
  void SetPacketTimeout(ULONG aMilliseconds) { mPacketTimeout = aMilliseconds; }
  void SetRequestTimeout(ULONG aMilliseconds) { mRequestTimeout = aMilliseconds; }
  ULONG GetPacketSize() const { return mPacketSize; }
  // The packet size the device was set to, where the channel knows it (0: not known). Only a
  // packet of exactly that size then teaches P: a cut or padded first packet that names its
  // own length would otherwise move every other packet of the image to a wrong offset.
  void SetExpectedPacketSize(ULONG aBytes) { mExpectedPacketSize = aBytes; }

  // The time-outs a request of aSize bytes gets when the configured ones are 0.
  ULONG ComputePacketTime() const;
  ULONG ComputeTransfertTime(ULONG aSize) const;
  ULONG ComputeFirstPacketTimeout(ULONG aSize) const;
  ULONG ComputePacketTimeout(ULONG aSize) const;

  // While the request manager completes a request: the block it had taken; false when it
  // took none (no packet of any block was accepted for it).
  bool GetCompletingBlock(ULONG* aBlock) const {
    *aBlock = mCompletingBlock;
    return mCompletingTookBlock;
  }

  // The request k places behind the oldest pending one (k = 0), for inspection.
  const DataReceiverRequest& Request(ULONG k) const { return mRequests[(mHead + k) % MAX_REQUESTS]; }

 private:
  struct Packet {
    Hdr_Data mHeader;
    const UCHAR* mPayload;
    ULONG mPayloadLength;
  };

  DataReceiverRequest& At(ULONG k) { return mRequests[(mHead + k) % MAX_REQUESTS]; }
  DataReceiverRequest* BeginPush(PVOID aToken);
  void PushRequest0(DataReceiverRequest& aRequest, ULONG aSize);
  void SetState_INIT(DataReceiverRequest& aRequest);
  ULONG PushRequest1(DataReceiverRequest& aRequest, UCHAR* aImage, ULONG aImageSize, ULONG aBufferSize);

  bool ProcessPacket(const Packet& aPacket);
  bool ProcessPacket_INIT(DataReceiverRequest& aRequest, ULONG k, const Packet& aPacket, bool* aDone);
  bool ProcessPacket_RECEIVING(DataReceiverRequest& aRequest, ULONG k, const Packet& aPacket, bool* aDone);
  bool ProcessPacket_COMPLETING(DataReceiverRequest& aRequest, ULONG k, const Packet& aPacket, bool* aDone);
  void SetRequestState_RECEIVING(DataReceiverRequest& aRequest, ULONG k, const Packet& aPacket, bool* aDone);
  // Whether the group's frame is no longer the one aRequest started to take.
  static bool GroupMovedOn(const DataReceiverRequest& aRequest) {
    return aRequest.mRetryList.GetImageId() != aRequest.mSyncContext.GetFrameId();
  }
  void RestartOnGroupFrame(DataReceiverRequest& aRequest);
  bool ReceiveNextInOrder(const Packet& aPacket);
  void Pass(const Hdr_Data& aHeader);
  bool ReceivePacket(ULONG k, DataReceiverRequest& aRequest, const Packet& aPacket);
  static bool OverrunsBuffer(const DataReceiverRequest& aRequest, const Packet& aPacket);
  // Whether the packet carries what its place in a stream of packet size aPacketSize says.
  static bool FitsPacketSize(const Packet& aPacket, ULONG aPacketSize);
  // The same for the request's stream; counts the misfits.
  bool Fits(const DataReceiverRequest& aRequest, const Packet& aPacket);
  bool EndImage(ULONG k, DataReceiverRequest& aRequest, ULONG aResult);
  bool ReceiveRetryPacket(ULONG k, DataReceiverRequest& aRequest, const Packet& aPacket);
  bool AddRetries(ULONG k, DataReceiverRequest& aRequest);
  void CompleteRequest(ULONG k, ULONG aResult);
  void Count(Counter aCounter) {
    if (mStatistics != nullptr) mStatistics->Increment(aCounter);
  }

  ULONG mPacketSize;
  ULONG mExpectedPacketSize = 0;
  ULONG mCompletingBlock = 0;
  bool mCompletingTookBlock = false;
  bool mPacketSizeFromWholeImage = false;  // mPacketSize is a one-packet image's length
  // The newest block of which packets went by with no request to take them, and the highest
  // packet ID of it that did.
  bool mHavePassed = false;
  ULONG mPassedBlock = 0;
  ULONG mPassedPacket = 0;
  DataReceiverRequest mRequests[MAX_REQUESTS];
  ULONG mCount;
  ULONG mHead;
  RequestManager* mManager;
  ULONG mFirstPacketTimeout;
  ULONG mPacketTimeout;
  ULONG mRequestTimeout;
  FastStats* mStatistics;
};
