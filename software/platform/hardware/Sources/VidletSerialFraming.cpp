/*
 * Cuts a stream of single bytes into frames. Take collects the bytes and asks the Judge of the
 * framer in use whether the frame is complete, needs more or cannot be one. Judge sees the whole
 * frame so far and keeps no state, so the collected bytes are the only thing carried between
 * calls.
 */
#include "VidletSerialFraming.h"

#include <algorithm>

namespace tbhardware {

bool VidletSerialFramer::Take(UCHAR aByte, VidletBytes& aFrame) {
  // Control bytes count as frames of their own only between frames; inside one they are plain
  // data.
  if (mFrame.empty() && std::find(mControl.begin(), mControl.end(), aByte) != mControl.end()) {
    aFrame.assign(1, aByte);
    return true;
  }
  mFrame.push_back(aByte);
  switch (Judge(mFrame)) {
    case Progress::COMPLETE:
      aFrame.swap(mFrame);
      mFrame.clear();
      return true;
    case Progress::NOISE:
      // The byte that broke a frame may begin the next one.
      if (mFrame.size() == 1) {
        mFrame.clear();
        return false;
      }
      mFrame.clear();
      // This goes one level deep at most: the byte is now alone, and a lone byte that is noise is
      // dropped above.
      return Take(aByte, aFrame);
    default:
      return false;
  }
}

VidletSerialFramer::Progress VidletTerminatedFramer::Judge(const VidletBytes& aFrame) const {
  if (mTerminator.empty() || aFrame.size() < mTerminator.size()) return Progress::MORE;
  return std::equal(mTerminator.begin(), mTerminator.end(), aFrame.end() - static_cast<std::ptrdiff_t>(mTerminator.size()))
             ? Progress::COMPLETE
             : Progress::MORE;
}

VidletSerialFramer::Progress VidletDelimitedFramer::Judge(const VidletBytes& aFrame) const {
  if (aFrame.front() != mStart) return Progress::NOISE;
  // The end byte is looked for after the start byte only.
  const auto lEnd = std::find(aFrame.begin() + 1, aFrame.end(), mEnd);
  if (lEnd == aFrame.end()) return Progress::MORE;
  // With the end byte at index 4 and a trailer of 1, the frame is whole at 6 bytes.
  const size_t lWhole = static_cast<size_t>(lEnd - aFrame.begin()) + 1 + mTrailer;
  return aFrame.size() >= lWhole ? Progress::COMPLETE : Progress::MORE;
}

VidletSerialFramer::Progress VidletLengthFramer::Judge(const VidletBytes& aFrame) const {
  if (mStart >= 0 && aFrame.front() != static_cast<UCHAR>(mStart)) return Progress::NOISE;
  if (aFrame.size() < mHeaderSize) return Progress::MORE;
  const ULONG lSize = mSizeOf(aFrame.data());
  // A size smaller than the header cannot be right, so the frame is given up as noise.
  if (lSize < mHeaderSize || lSize == 0) return Progress::NOISE;
  return aFrame.size() >= lSize ? Progress::COMPLETE : Progress::MORE;
}

std::unique_ptr<VidletLengthFramer> VidletLengthFramer::Fixed(ULONG aSize, int aStart) {
  return std::make_unique<VidletLengthFramer>(1, [aSize](const UCHAR*) { return aSize; }, aStart);
}

std::unique_ptr<VidletLengthFramer> VidletLengthFramer::LengthByte(ULONG aAt, ULONG aExtra, int aStart) {
  // With the length byte at index 2 holding 5 and 1 extra byte, the frame is 2 + 1 + 5 + 1 = 9
  // bytes.
  return std::make_unique<VidletLengthFramer>(
      aAt + 1, [aAt, aExtra](const UCHAR* aHeader) { return aAt + 1 + aHeader[aAt] + aExtra; }, aStart);
}

VidletSerialFramer::Progress VidletRequestFramer::Judge(const VidletBytes& aFrame) const {
  bool lPrefix = false;
  for (const VidletBytes& lRequest : mRequests) {
    if (lRequest.size() < aFrame.size() || !std::equal(aFrame.begin(), aFrame.end(), lRequest.begin())) continue;
    // A whole match wins at once, even if a longer request starts with the same bytes.
    if (lRequest.size() == aFrame.size()) return Progress::COMPLETE;
    lPrefix = true;
  }
  return lPrefix ? Progress::MORE : Progress::NOISE;
}

}  // namespace tbhardware
