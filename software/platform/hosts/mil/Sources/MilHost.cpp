/*
 * Holds the host's answer, buffers and histories in one process-wide object, so a caller can set
 * up the host, let the ordinals be called and then read what was asked and put. Both put ordinals
 * fill a Put and pass it to one function, which calls the handler, copies the data and appends to
 * the history. One mutex guards all of this state. The Take functions empty the history they
 * return, so the next call sees only newer entries.
 */
#include "MilHost.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

struct HostBuffer {
  std::vector<UCHAR> mData;
  std::size_t mPuts = 0;
};

struct Host {
  std::mutex mLock;
  LONG mAnswer = 0;
  std::vector<LONG> mInquiries;
  std::map<LONG, HostBuffer> mBuffers;
  std::vector<tbmilhost::Put> mPuts;
  std::function<void(LONG)> mPutHandler;
};

Host& TheHost() {
  static Host sHost;
  return sHost;
}

// Takes the lock twice and calls a copy of the handler in between. The mutex is not recursive, so
// a handler that reads BufferData would deadlock under it, and a slow one would block the other
// threads.
void Record(tbmilhost::Put aPut, const void* aData) {
  Host& lHost = TheHost();
  std::function<void(LONG)> lHandler;
  {
    std::lock_guard<std::mutex> lHold(lHost.mLock);
    lHandler = lHost.mPutHandler;
  }
  if (lHandler) lHandler(aPut.mBuffer);
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  // Looked up only after the handler has run, since the handler may itself create or free the
  // buffer.
  auto lAt = lHost.mBuffers.find(aPut.mBuffer);
  if (lAt != lHost.mBuffers.end() && aData != nullptr) {
    // The buffer's size alone sets the length, so aData must hold at least that much: a 4-byte
    // buffer given 6 bytes takes the first 4.
    std::memcpy(lAt->second.mData.data(), aData, lAt->second.mData.size());
    aPut.mCopied = lAt->second.mData.size();
    ++lAt->second.mPuts;
  }
  lHost.mPuts.push_back(aPut);
}

}  // namespace

extern "C" void MilOrdinal106(LONG aType, LONG* aValue) {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  lHost.mInquiries.push_back(aType);
  if (aValue != nullptr) *aValue = lHost.mAnswer;
}

extern "C" void MilOrdinal133(LONG aBuffer, const void* aData) {
  tbmilhost::Put lPut;
  lPut.mOrdinal = 133;
  lPut.mBuffer = aBuffer;
  Record(lPut, aData);
}

extern "C" void MilOrdinal134(LONG aBuffer, LONG aFormat, LONG aBand, const void* aData) {
  tbmilhost::Put lPut;
  lPut.mOrdinal = 134;
  lPut.mBuffer = aBuffer;
  lPut.mFormat = aFormat;
  lPut.mBand = aBand;
  Record(lPut, aData);
}

namespace tbmilhost {

void SetMessageAnswer(LONG aAnswer) {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  lHost.mAnswer = aAnswer;
}

std::vector<LONG> TakeInquiries() {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  return std::exchange(lHost.mInquiries, {});
}

void CreateBuffer(LONG aBuffer, std::size_t aSize) {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  // Replacing the entry also sets its put count back to 0; puts already in the history stay there.
  lHost.mBuffers[aBuffer] = HostBuffer{std::vector<UCHAR>(aSize, 0), 0};
}

void FreeBuffer(LONG aBuffer) {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  lHost.mBuffers.erase(aBuffer);
}

std::vector<UCHAR> BufferData(LONG aBuffer) {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  auto lAt = lHost.mBuffers.find(aBuffer);
  return lAt != lHost.mBuffers.end() ? lAt->second.mData : std::vector<UCHAR>();
}

std::vector<Put> TakePuts() {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  return std::exchange(lHost.mPuts, {});
}

std::size_t PutCount(LONG aBuffer) {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  auto lAt = lHost.mBuffers.find(aBuffer);
  return lAt != lHost.mBuffers.end() ? lAt->second.mPuts : 0;
}

void SetPutHandler(std::function<void(LONG aBuffer)> aHandler) {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  lHost.mPutHandler = std::move(aHandler);
}

void Reset() {
  Host& lHost = TheHost();
  std::lock_guard<std::mutex> lHold(lHost.mLock);
  lHost.mPutHandler = nullptr;
  lHost.mAnswer = 0;
  lHost.mInquiries.clear();
  lHost.mBuffers.clear();
  lHost.mPuts.clear();
}

}  // namespace tbmilhost
