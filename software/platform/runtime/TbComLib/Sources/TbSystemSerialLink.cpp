/*
 * Runs a pseudo-terminal with one worker thread that serves both directions in turn through the
 * two callbacks. Each pass waits briefly for typed bytes, hands them to mWriter, then asks mReader
 * for device bytes and writes them to the master side. The callbacks run on that worker, so
 * whatever they use must outlive this object.
 */
#include "TbSystemSerialLink.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// How long the worker waits for typed bytes before it asks the device for received ones.
constexpr int kPollMs = 10;
constexpr size_t kChunk = 256;

}  // namespace

TbSystemSerialLink::TbSystemSerialLink(Writer aWriter, Reader aReader)
    : mWriter(std::move(aWriter)), mReader(std::move(aReader)) {}

TbSystemSerialLink::~TbSystemSerialLink() {
  // The worker sees the flag after its current pass, whose poll lasts at most 10 ms. It must be
  // joined before the descriptors close, since it still uses mMaster.
  mStop = true;
  if (mWorker.joinable()) mWorker.join();
  if (mSlave >= 0) ::close(mSlave);
  if (mMaster >= 0) ::close(mMaster);
}

bool TbSystemSerialLink::Open(std::string& aError) {
  mMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // On this and the later failures the open descriptors stay in their members for the destructor
  // to close.
  if (mMaster < 0 || ::grantpt(mMaster) != 0 || ::unlockpt(mMaster) != 0) {
    aError = std::string("Cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char lName[128];
  if (::ptsname_r(mMaster, lName, sizeof lName) != 0) {
    aError = std::string("Cannot name the pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  mSlave = ::open(lName, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (mSlave < 0) {
    aError = std::string("Cannot open the pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  // Bytes pass unchanged: no echo, no line editing, no translation of line ends.
  termios lMode{};
  if (::tcgetattr(mSlave, &lMode) == 0) {
    ::cfmakeraw(&lMode);
    ::tcsetattr(mSlave, TCSANOW, &lMode);
  }
  mPath = lName;
  // Started last, when the terminal is in raw mode and mPath is set.
  mWorker = std::thread([this] { Run(); });
  return true;
}

bool TbSystemSerialLink::ToTerminal(const std::vector<UCHAR>& aBytes) {
  // A write may take only part: if 100 of 300 bytes go, the next one starts at byte 100. An
  // interrupted call is repeated.
  for (size_t lDone = 0; lDone < aBytes.size();) {
    const ssize_t lWritten = ::write(mMaster, aBytes.data() + lDone, aBytes.size() - lDone);
    if (lWritten < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    lDone += static_cast<size_t>(lWritten);
  }
  return true;
}

void TbSystemSerialLink::Run() {
  std::vector<UCHAR> lReceived;
  UCHAR lTyped[kChunk];
  while (!mStop) {
    pollfd lWait{mMaster, POLLIN, 0};
    const int lReady = ::poll(&lWait, 1, kPollMs);
    if (lReady > 0 && (lWait.revents & POLLIN) != 0) {
      // Takes at most 256 bytes; the rest waits for the next pass, so device bytes get their turn
      // in between.
      const ssize_t lCount = ::read(mMaster, lTyped, sizeof lTyped);
      if (lCount > 0) mWriter(lTyped, static_cast<UINT>(lCount));
    }
    lReceived.clear();
    // A failed device read is simply tried again in the next pass; only a failed terminal write
    // ends the worker.
    if (mReader(lReceived) == 0 && !lReceived.empty() && !ToTerminal(lReceived)) break;
  }
}
