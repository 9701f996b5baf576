#include "TbFilterLink.h"

#include "TbDriverConnection.h"
#include "TbDriverDataChannel.h"
#include "TbDriverStatus.h"
#include "TbErrorInfo.h"
#include "Win32Clock.h"

using tbplatform::Clock;

namespace {
constexpr tbplatform::Nanoseconds kLearnPoll = 5 * tbplatform::kMillisecond;

bool NotLearnedYet(const TbErrorInterface& aError) {
  TbErrorInfo lFailure;
  aError.GetErrorInfo(&lFailure);
  return lFailure.mSystemError == TB_STATUS_NO_DEVICE;
}
}  // namespace

TbFilterLink::~TbFilterLink() { Close(); }

ULONG TbFilterLink::Open(const TbLinkSettings& aSettings, InterruptHandler aHandler,
                         const TbErrorInterface& aError) {
  // The filter serves handles once it has seen its adapter's addresses in the frames it
  // carries: when it has not yet, the stack's traffic goes first (the interrupt
  // subscription's answer is such a frame) and the filter is asked again. A missing filter
  // fails at once.
  ULONG lResult = TbOpenDriverConnection(mFilter, true, aSettings, aError);
  if (lResult != TB_RESULT_OK && !NotLearnedYet(aError)) return lResult;
  lResult = TbUdpLink::Open(aSettings, std::move(aHandler), aError);
  if (lResult != TB_RESULT_OK) {
    mFilter.Close();
    return lResult;
  }
  // A busy machine may carry the stack's first frames late: the filter gets the time a
  // command gets with all its attempts.
  const tbplatform::Nanoseconds lDeadline = Clock::DeadlineAfter(
      static_cast<tbplatform::Nanoseconds>(aSettings.mAnswerTimeout) * (aSettings.mRetryCount + 1) *
      tbplatform::kMillisecond);
  const bool lRetried = !mFilter.IsOpen();
  while (!mFilter.IsOpen()) {
    lResult = TbOpenDriverConnection(mFilter, true, aSettings, aError);
    if (lResult == TB_RESULT_OK) break;
    if (!NotLearnedYet(aError) || Clock::Now() >= lDeadline) {
      TbUdpLink::Close();
      return lResult;
    }
    Clock::SleepFor(kLearnPoll);
  }
  // The refusals before the filter had learned are no failure of this open.
  if (lRetried) aError.ClearErrorInfo();
  return TB_RESULT_OK;
}

void TbFilterLink::Close() {
  TbUdpLink::Close();
  mFilter.Close();
}

std::unique_ptr<TbDataChannel> TbFilterLink::OpenDataChannel(ULONG aChannel, USHORT, USHORT,
                                                             const TbErrorInterface& aError) {
  auto lChannel = std::make_unique<TbDriverDataChannel>(mFilter, aChannel, false);
  if (lChannel->Open(aError) != TB_RESULT_OK) return nullptr;
  return lChannel;
}
