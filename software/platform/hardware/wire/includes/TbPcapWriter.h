// Writes frames to a pcap file (link type Ethernet) that tshark and tcpdump read. Time stamps
// come from the clock seam, so a capture on a virtual clock shows virtual time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class TbPcapWriter {
 public:
  TbPcapWriter() = default;
  ~TbPcapWriter();
  TbPcapWriter(const TbPcapWriter&) = delete;
  TbPcapWriter& operator=(const TbPcapWriter&) = delete;

  // Creates (truncates) the file and writes the file header.
  bool Open(const std::string& aPath);
  void Close();
  bool IsOpen() const;
  // Safe from several threads; each record is written whole.
  void Write(const std::uint8_t* aFrame, std::size_t aLength);
  std::uint64_t FrameCount() const;

 private:
  mutable std::mutex mLock;
  std::FILE* mFile = nullptr;
  std::uint64_t mFrames = 0;
};
