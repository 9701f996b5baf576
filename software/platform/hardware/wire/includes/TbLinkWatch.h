// Whether a Linux interface is up and has a carrier, kept from the kernel's link
// notifications (rtnetlink), so asking costs no system call: a simulated adapter asks before
// every frame it sends.
#pragma once

#include <atomic>

class TbLinkWatch {
 public:
  TbLinkWatch() = default;
  ~TbLinkWatch();
  TbLinkWatch(const TbLinkWatch&) = delete;
  TbLinkWatch& operator=(const TbLinkWatch&) = delete;

  // Starts watching interface aInterfaceIndex and reads its state now; false with errno kept.
  bool Open(int aInterfaceIndex);
  void Close();
  // Readable when notifications wait: the owner then calls Update.
  int Descriptor() const { return mSocket; }
  // Takes every notification that waits (never blocks).
  void Update();
  bool IsUp() const { return mUp.load(std::memory_order_acquire); }

 private:
  bool Ask();

  int mSocket = -1;
  int mInterfaceIndex = 0;
  unsigned mSequence = 0;
  std::atomic<bool> mUp{false};
};
