// The PC side of a device serial port linked to a system serial port: a pseudo-terminal whose
// slave path any serial terminal program opens. A worker thread carries the bytes typed there
// to the device port and what the device port received back to the terminal.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Win32Types.h"

class TbSystemSerialLink {
 public:
  // Sends bytes to the device port; result code.
  using Writer = std::function<ULONG(const UCHAR* aData, UINT aSize)>;
  // Takes what the device port received since the last call; result code.
  using Reader = std::function<ULONG(std::vector<UCHAR>& aBytes)>;

  TbSystemSerialLink(Writer aWriter, Reader aReader);
  // Stops the worker and removes the terminal.
  ~TbSystemSerialLink();
  TbSystemSerialLink(const TbSystemSerialLink&) = delete;
  TbSystemSerialLink& operator=(const TbSystemSerialLink&) = delete;

  // Creates the terminal and starts the worker; false with the reason in aError.
  bool Open(std::string& aError);
  // The terminal's path ("/dev/pts/N"), empty before Open.
  const std::string& GetPath() const { return mPath; }

 private:
  void Run();
  // Writes all of aBytes to the terminal; false when it is gone.
  bool ToTerminal(const std::vector<UCHAR>& aBytes);

  Writer mWriter;
  Reader mReader;
  int mMaster = -1;
  // Held open so the terminal stays up between two programs that use it.
  int mSlave = -1;
  std::string mPath;
  std::atomic<bool> mStop{false};
  std::thread mWorker;
};
