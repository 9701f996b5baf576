// Key state queries (GetKeyState, GetAsyncKeyState) and the virtual-key codes the system's
// code tests. The state comes from a source that the user-interface backend installs (the Qt
// backend asks Qt for the held modifiers); tests press keys with SetKeyDown. Without either,
// every key is up.
#pragma once

#include <functional>

#include "Win32Types.h"

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;

// High bit set (negative) while the key is down. VK_SHIFT, VK_CONTROL and VK_MENU are down
// when either of their left and right keys is.
SHORT GetKeyState(int aVirtualKey);
SHORT GetAsyncKeyState(int aVirtualKey);

namespace tbplatform {

class Keyboard {
 public:
  // Keys pressed by a test; they stay down until released.
  static void SetKeyDown(int aVirtualKey, bool aDown);
  static void ReleaseAll();
  // A source asked for keys that no test pressed (null: none).
  static void SetSource(std::function<bool(int aVirtualKey)> aSource);
};

}  // namespace tbplatform
