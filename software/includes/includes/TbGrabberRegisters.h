// The device registers of the grabber module (32-bit words of the device's register space), as
// the grabber library writes them in SaveConfig and reads them in LoadConfig, and the register
// window of the video controller that passes transfers on to a decoder chip.
//
// 12 to 24 are the image geometry the device sends by: the image size in bytes is what one
// block carries. The registers from 0x40 describe how the camera's pixels are taken: a device
// that crops, decimates or re-packs acts on them, one that does not keeps them as written.
#pragma once

#include "Win32Types.h"

inline constexpr ULONG TB_REGISTER_IMAGE_SIZE = 0x0C;   // bytes of one image
inline constexpr ULONG TB_REGISTER_WIDTH = 0x10;        // low 16 bits
inline constexpr ULONG TB_REGISTER_HEIGHT = 0x14;       // low 16 bits
inline constexpr ULONG TB_REGISTER_DEPTH = 0x18;        // depth code, TbDepthCode
inline constexpr ULONG TB_REGISTER_OFFSET_X = 0x40;
inline constexpr ULONG TB_REGISTER_OFFSET_Y = 0x44;
inline constexpr ULONG TB_REGISTER_DECIMATION = 0x48;        // X in bits 0-15, Y in 16-31
inline constexpr ULONG TB_REGISTER_DECIMATION_BLOCK = 0x4C;  // X in bits 0-15, Y in 16-31
inline constexpr ULONG TB_REGISTER_TAPS = 0x50;
inline constexpr ULONG TB_REGISTER_FORMAT = 0x54;            // TB_FORMAT_ bits
inline constexpr ULONG TB_REGISTER_PIXEL_SHIFT = 0x58;       // bits dropped from each pixel
// LVDS modules share the GPIO lines with the camera's data: bit 0 set drives them as outputs.
inline constexpr ULONG TB_REGISTER_GPIO_OUTPUT = 0x5C;
inline constexpr ULONG TB_GPIO_OUTPUT_ENABLED = 0x01;

inline constexpr ULONG TB_FORMAT_NORMALIZED = 0x01;
inline constexpr ULONG TB_FORMAT_PACKED = 0x02;
inline constexpr ULONG TB_FORMAT_RGB = 0x04;
inline constexpr ULONG TB_FORMAT_INTERLACED = 0x08;
inline constexpr ULONG TB_FORMAT_LINE_SCAN = 0x10;            // channel 0
inline constexpr ULONG TB_FORMAT_PIXEL_INVERSION = 0x20;

// Video controller register i is device register TB_REGISTER_VIDEO_CONTROLLER + 4 i (i 0 to 15).
inline constexpr ULONG TB_REGISTER_VIDEO_CONTROLLER = 0x100;
inline constexpr ULONG TB_VIDEO_CONTROLLER_REGISTERS = 16;

// The depth code of register 24: 1 byte per pixel 0, 2 bytes 0x400000, 3 bytes 0x600000,
// 4 bytes 0x800000, and on in steps of 0x200000 per byte (6 bytes 0xC00000, 8 bytes 0x1000000).
constexpr ULONG TbDepthCode(ULONG aBytesPerPixel) {
  return aBytesPerPixel <= 1 || aBytesPerPixel > 8 ? 0 : aBytesPerPixel << 21;
}
// The bytes per pixel of a depth code; a code outside the table is 1 byte.
constexpr ULONG TbBytesOfDepthCode(ULONG aCode) {
  const ULONG lBytes = aCode >> 21;
  return (aCode & 0x1FFFFF) == 0 && lBytes >= 2 && lBytes <= 8 ? lBytes : 1;
}
