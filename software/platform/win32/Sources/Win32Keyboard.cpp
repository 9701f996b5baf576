/*
 * Answers key state queries from two inputs: a bitset filled through SetKeyDown and an optional
 * callback given to SetSource. A key counts as down when either says so, and gKeyLock covers both.
 */
#include "Win32Keyboard.h"

#include <bitset>
#include <mutex>

namespace {

std::mutex gKeyLock;
std::bitset<256> gPressed;
std::function<bool(int)> gSource;

bool IsDown(int aVirtualKey) {
  if (aVirtualKey < 0 || aVirtualKey > 255) return false;
  std::lock_guard<std::mutex> lHold(gKeyLock);
  if (gPressed.test(static_cast<size_t>(aVirtualKey))) return true;
  // The callback runs with gKeyLock held, so it must not query or change key state itself: the
  // mutex is not recursive.
  return gSource && gSource(aVirtualKey);
}

bool IsDownEitherSide(int aVirtualKey) {
  switch (aVirtualKey) {
    case VK_SHIFT:
      return IsDown(VK_SHIFT) || IsDown(VK_LSHIFT) || IsDown(VK_RSHIFT);
    case VK_CONTROL:
      return IsDown(VK_CONTROL) || IsDown(VK_LCONTROL) || IsDown(VK_RCONTROL);
    case VK_MENU:
      return IsDown(VK_MENU) || IsDown(VK_LMENU) || IsDown(VK_RMENU);
    default:
      return IsDown(aVirtualKey);
  }
}

}  // namespace

// 0x8000 is the sign bit of a SHORT, so a pressed key reads as negative.
SHORT GetKeyState(int aVirtualKey) { return IsDownEitherSide(aVirtualKey) ? static_cast<SHORT>(0x8000) : 0; }

SHORT GetAsyncKeyState(int aVirtualKey) { return GetKeyState(aVirtualKey); }

namespace tbplatform {

void Keyboard::SetKeyDown(int aVirtualKey, bool aDown) {
  if (aVirtualKey < 0 || aVirtualKey > 255) return;
  std::lock_guard<std::mutex> lHold(gKeyLock);
  gPressed.set(static_cast<size_t>(aVirtualKey), aDown);
}

void Keyboard::ReleaseAll() {
  std::lock_guard<std::mutex> lHold(gKeyLock);
  // Keys that the callback reports stay down.
  gPressed.reset();
}

void Keyboard::SetSource(std::function<bool(int)> aSource) {
  std::lock_guard<std::mutex> lHold(gKeyLock);
  gSource = std::move(aSource);
}

}  // namespace tbplatform
