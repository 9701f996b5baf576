/*
 * Writes Ethernet frames to a capture file in the classic pcap format, with one file header from
 * Open and one record header before each frame. A lock guards the file and the frame count, so
 * records from several threads do not mix.
 */
#include "TbPcapWriter.h"

#include "Win32Clock.h"

namespace {

// Lowest byte first on any host: 0xA1B2C3D4 becomes D4 C3 B2 A1, from which readers learn the
// file's byte order.
void PutLe32(std::uint8_t* aAt, std::uint32_t aValue) {
  for (int i = 0; i < 4; ++i) aAt[i] = static_cast<std::uint8_t>(aValue >> (8 * i));
}

constexpr std::uint32_t kSnapLength = 65535;
constexpr std::uint32_t kLinkTypeEthernet = 1;

}  // namespace

TbPcapWriter::~TbPcapWriter() { Close(); }

bool TbPcapWriter::Open(const std::string& aPath) {
  std::lock_guard<std::mutex> lHold(mLock);
  if (mFile != nullptr) std::fclose(mFile);
  mFile = std::fopen(aPath.c_str(), "wb");
  if (mFile == nullptr) return false;
  std::uint8_t lHeader[24] = {};
  PutLe32(lHeader, 0xA1B2C3D4u);  // microsecond time stamps
  lHeader[4] = 2;                 // version 2.4
  lHeader[6] = 4;
  PutLe32(lHeader + 16, kSnapLength);
  PutLe32(lHeader + 20, kLinkTypeEthernet);
  std::fwrite(lHeader, 1, sizeof(lHeader), mFile);
  std::fflush(mFile);
  mFrames = 0;
  return true;
}

void TbPcapWriter::Close() {
  std::lock_guard<std::mutex> lHold(mLock);
  if (mFile != nullptr) std::fclose(mFile);
  mFile = nullptr;
}

bool TbPcapWriter::IsOpen() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mFile != nullptr;
}

void TbPcapWriter::Write(const std::uint8_t* aFrame, std::size_t aLength) {
  tbplatform::Nanoseconds lNow = tbplatform::Clock::Now();
  // A frame of 70000 bytes is cut to 65535, while the record's last field still gives 70000.
  std::uint32_t lCaptured =
      aLength > kSnapLength ? kSnapLength : static_cast<std::uint32_t>(aLength);
  std::uint8_t lRecord[16];
  PutLe32(lRecord, static_cast<std::uint32_t>(lNow / tbplatform::kSecond));
  PutLe32(lRecord + 4,
          static_cast<std::uint32_t>((lNow % tbplatform::kSecond) / tbplatform::kMicrosecond));
  PutLe32(lRecord + 8, lCaptured);
  PutLe32(lRecord + 12, static_cast<std::uint32_t>(aLength));
  std::lock_guard<std::mutex> lHold(mLock);
  if (mFile == nullptr) return;
  std::fwrite(lRecord, 1, sizeof(lRecord), mFile);
  std::fwrite(aFrame, 1, lCaptured, mFile);
  // Flushed per frame, so the file can be read while capturing goes on.
  std::fflush(mFile);
  ++mFrames;
}

// Still gives the last file's count after Close; only a successful Open resets it.
std::uint64_t TbPcapWriter::FrameCount() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mFrames;
}
