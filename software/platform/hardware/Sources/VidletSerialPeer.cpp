/*
 * Plays the device at the far end of a serial line. Incoming bytes pass through a framer, each
 * whole frame is judged against the faults, and the answer from OnFrame is shaped and sent. The
 * scripted peer answers from a list of requests and replies. One lock covers the framer, the
 * faults and the records, since tests and the line may call from different threads.
 */
#include "VidletSerialPeer.h"

#include <algorithm>

namespace tbhardware {

bool VidletSerialPeer::HearsLine(const tbprotocol::SerialLine& aLine) const {
  // Without a line of its own the peer understands all settings; otherwise all four must match, or
  // the bytes reach it as noise.
  if (!mCameraLine) return true;
  return aLine.mDataBits == mCameraLine->mDataBits && aLine.mParity == mCameraLine->mParity &&
         aLine.mStopBits == mCameraLine->mStopBits && aLine.mBaudRate == mCameraLine->mBaudRate;
}

tbprotocol::SerialLine VidletLineOf(const char* aText) {
  tbprotocol::SerialLine lLine;
  tbprotocol::ParseSerialLine(aText, lLine);
  return lLine;
}

VidletFramedPeer::VidletFramedPeer(std::unique_ptr<VidletSerialFramer> aFramer) : mFramer(std::move(aFramer)) {}

void VidletFramedPeer::OnBytes(const UCHAR* aData, ULONG aSize, VidletSerialReply& aReply) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mReceived.insert(mReceived.end(), aData, aData + aSize);
  VidletBytes lFrame;
  for (ULONG lAt = 0; lAt < aSize; ++lAt) {
    if (!mFramer->Take(aData[lAt], lFrame)) continue;
    // Recorded before the faults are judged, so GetFrames also shows frames that were refused or
    // left unanswered.
    mFrames.push_back(lFrame);
    const VidletSerialFaults::Verdict lVerdict = mFaults.Judge(lFrame, RefusalOf(lFrame));
    VidletReply lReply;
    if (lVerdict.mTaken) {
      // Runs with mLock held, so an OnFrame must not call the methods that take it.
      OnFrame(lFrame, lReply);
    } else if (!lVerdict.mReply.empty()) {
      lReply.push_back({lVerdict.mReply, 0});
    }
    // The verdict points into mFaults; holding the lock since Judge keeps AddFault and ClearFaults
    // from changing the list in between.
    for (const VidletReplyChunk& lChunk : VidletSerialFaults::Shape(lVerdict, lReply)) {
      aReply.Send(lChunk.mBytes, lChunk.mDelayMs);
    }
  }
}

void VidletFramedPeer::OnNoise() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mFramer->Reset();
}

void VidletFramedPeer::AddFault(const VidletSerialFault& aFault) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mFaults.Add(aFault);
}

void VidletFramedPeer::ClearFaults() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mFaults.Clear();
}

std::vector<UCHAR> VidletFramedPeer::GetReceived() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mReceived;
}

std::vector<VidletBytes> VidletFramedPeer::GetFrames() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mFrames;
}

std::vector<std::string> VidletFramedPeer::GetFrameTexts(size_t aTrailer) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  std::vector<std::string> lTexts;
  for (const VidletBytes& lFrame : mFrames) {
    // The cut is limited to the frame size: with a trailer of 2, a 6-byte frame gives 4 characters
    // and a 1-byte frame an empty text.
    lTexts.emplace_back(lFrame.begin(), lFrame.end() - static_cast<std::ptrdiff_t>(std::min(aTrailer, lFrame.size())));
  }
  return lTexts;
}

void VidletFramedPeer::ClearReceived() {
  std::lock_guard<std::mutex> lGuard(mLock);
  mReceived.clear();
  mFrames.clear();
}

VidletBytes VidletFramedPeer::RefusalOf(const VidletBytes&) const { return {0x15}; }

VidletScriptedPeer::VidletScriptedPeer()
    : VidletFramedPeer(std::make_unique<VidletRequestFramer>()),
      mRequests(static_cast<VidletRequestFramer*>(&GetFramer())) {}

void VidletScriptedPeer::Expect(const std::vector<UCHAR>& aRequest, const std::vector<Chunk>& aReply) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aRequest.empty()) return;
  // Both entries are needed: the framer learns where the request ends, and the rule holds its
  // answer.
  mRequests->Add(aRequest);
  mRules.push_back({aRequest, aReply});
}

void VidletScriptedPeer::OnLine(const tbprotocol::SerialLine& aLine) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mLine = aLine;
}

void VidletScriptedPeer::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  for (const Rule& lRule : mRules) {
    if (lRule.mRequest != aFrame) continue;
    for (const Chunk& lChunk : lRule.mReply) aReply.push_back({lChunk.mBytes, lChunk.mDelayMs});
    // The first rule for a request wins, so expecting the same request again does not replace its
    // answer.
    return;
  }
}

tbprotocol::SerialLine VidletScriptedPeer::GetLine() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mLine;
}

}  // namespace tbhardware
