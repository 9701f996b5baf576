#include "VidletSerialPeer.h"

#include <algorithm>

namespace tbhardware {

void VidletScriptedPeer::Expect(const std::vector<UCHAR>& aRequest,
                                const std::vector<Chunk>& aReply) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mRules.push_back({aRequest, aReply});
}

void VidletScriptedPeer::OnLine(const tbprotocol::SerialLine& aLine) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mLine = aLine;
}

void VidletScriptedPeer::OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mReceived.insert(mReceived.end(), aData, aData + aSize);
  mPending.insert(mPending.end(), aData, aData + aSize);
  for (const Rule& lRule : mRules) {
    if (lRule.mRequest.empty() || mPending.size() < lRule.mRequest.size()) continue;
    if (!std::equal(lRule.mRequest.begin(), lRule.mRequest.end(),
                    mPending.end() - static_cast<std::ptrdiff_t>(lRule.mRequest.size()))) {
      continue;
    }
    mPending.clear();
    for (const Chunk& lChunk : lRule.mReply) aReply.Send(lChunk.mBytes, lChunk.mDelayMs);
    return;
  }
}

std::vector<UCHAR> VidletScriptedPeer::GetReceived() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mReceived;
}

tbprotocol::SerialLine VidletScriptedPeer::GetLine() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mLine;
}

}  // namespace tbhardware
