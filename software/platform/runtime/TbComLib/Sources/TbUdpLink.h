// The device link over the host's network stack: a command socket and an interrupt socket,
// each read by a thread of the link.
//
// The command thread hands answers from the device's command port to the waiting command; the
// interrupt thread acknowledges every interrupt, drops the copies of one it has seen (the last
// 64 request IDs) and calls the handler. Waits run on the clock seam.
#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "TbDeviceLink.h"
#include "TbInterruptStream.h"

class TbUdpLink : public TbDeviceLink {
 public:
  TbUdpLink();
  ~TbUdpLink() override;

  ULONG Open(const TbLinkSettings& aSettings, InterruptHandler aHandler,
             const TbErrorInterface& aError) override;
  void Close() override;
  bool IsOpen() const override;
  void SetTimeouts(ULONG aAnswerTimeout, ULONG aRetryCount) override;
  ULONG Command(std::vector<UCHAR>& aRequest, std::vector<UCHAR>& aAnswer,
                const TbErrorInterface& aError, ULONG aAttempts = 0) override;
  // A socket of its own per channel (TbUdpDataChannel).
  std::unique_ptr<TbDataChannel> OpenDataChannel(ULONG aChannel, USHORT aPort, USHORT aGroup,
                                                 const TbErrorInterface& aError) override;

  // The ports the sockets are bound to (for tests and the data link).
  USHORT GetCommandPort() const;
  USHORT GetInterruptPort() const;

 private:
  void CommandThread();
  void InterruptThread();
  // Waits for a datagram on aSocket or the wake; false once woken.
  bool Receive(int aSocket, std::vector<UCHAR>& aPacket, sockaddr_in& aFrom);
  bool SendTo(int aSocket, const UCHAR* aData, ULONG aSize, USHORT aDevicePort);
  ULONG Subscribe(const TbErrorInterface& aError);

  TbLinkSettings mSettings;
  InterruptHandler mHandler;
  int mCommandSocket = -1;
  int mInterruptSocket = -1;
  int mWake = -1;  // eventfd: ends the threads' waits
  std::thread mCommandThread;
  std::thread mInterruptThread;

  std::mutex mCommandLock;  // one command at a time
  std::mutex mAnswerLock;
  std::condition_variable mAnswerReady;
  std::deque<std::vector<UCHAR>> mAnswers;  // under mAnswerLock
  USHORT mRequestID = 0;
  USHORT mSubscribeID = 0;
  bool mSubscribed = false;  // under mAnswerLock

  TbInterruptStream mInterrupts;  // interrupt thread only
};
