// The standard camera parameters: the repository identifiers under which every camera keeps
// its generic settings, with the names hosts see. Gain and offset channels are numbered from 1,
// so channel A is 0x41 (gain) and 0x61 (offset).
#pragma once

#include "Win32Types.h"

inline constexpr ULONG TB_CAMERA_SIZE_X = 0;               // "SizeX", ulong
inline constexpr ULONG TB_CAMERA_SIZE_Y = 1;               // "SizeY", ulong
inline constexpr ULONG TB_CAMERA_OFFSET_X = 2;             // "OffsetX", ulong
inline constexpr ULONG TB_CAMERA_OFFSET_Y = 3;             // "OffsetY", ulong
inline constexpr ULONG TB_CAMERA_DECIMATION_X = 4;         // "DecimationX", ushort
inline constexpr ULONG TB_CAMERA_DECIMATION_Y = 5;         // "DecimationY", ushort
inline constexpr ULONG TB_CAMERA_DECIMATION_BLOCK_X = 6;   // "DecimationBlockX", ushort
inline constexpr ULONG TB_CAMERA_DECIMATION_BLOCK_Y = 7;   // "DecimationBlockY", ushort
inline constexpr ULONG TB_CAMERA_BINNING_X = 8;            // "BinningX", ushort
inline constexpr ULONG TB_CAMERA_BINNING_Y = 9;            // "BinningY", ushort
inline constexpr ULONG TB_CAMERA_PIXEL_TYPE = 10;          // "PixelType", 64-bit identifier
inline constexpr ULONG TB_CAMERA_TAP_QUANTITY = 11;        // "TapQuantity", uchar
inline constexpr ULONG TB_CAMERA_IMAGE_TYPE = 12;          // "ImageType", 0 line scan, 1 area scan
inline constexpr ULONG TB_CAMERA_SYNCHRONIZATION_MODE = 13;  // "SynchronizationMode", 0 to 4
inline constexpr ULONG TB_CAMERA_EXPOSURE_TIME = 14;       // "ExposureTime", ulong (µs)
inline constexpr ULONG TB_CAMERA_FRAME_RATE = 15;          // "FrameRate", double
inline constexpr ULONG TB_CAMERA_DIGITAL_SHIFT = 16;       // "DigitalShift", ushort
inline constexpr ULONG TB_CAMERA_TEST_PATTERN = 17;        // "TestPattern", ushort
inline constexpr ULONG TB_CAMERA_IMAGE_FLIP = 18;          // "ImageFlip", bool
inline constexpr ULONG TB_CAMERA_BLACK_LEVEL = 19;         // "BlackLevel", ushort
inline constexpr ULONG TB_CAMERA_VENDOR = 20;              // "Vendor", text
inline constexpr ULONG TB_CAMERA_MODEL = 21;               // "CameraModel", text
inline constexpr ULONG TB_CAMERA_PRODUCT_ID = 22;          // "ProductID", text
inline constexpr ULONG TB_CAMERA_SERIAL_NUMBER = 23;       // "SerialNumber", text
// A flag of the camera base that some models set to true; it is kept and saved, and means
// what the model that sets it makes of it.
inline constexpr ULONG TB_CAMERA_MODEL_FLAG = 25;          // "ModelFlag", bool
inline constexpr ULONG TB_CAMERA_BAYER_FILTER = 32;        // "BayerFilter", ulong (converter flag)
inline constexpr ULONG TB_CAMERA_BAYER_ENABLED = 33;       // "BayerEnabled", bool
inline constexpr ULONG TB_CAMERA_DISPLAY_FLAGS = 34;       // "DisplayFlags", ulong: display and save
inline constexpr ULONG TB_CAMERA_GAIN = 0x40;              // + channel: "GainA", "GainB", ... long
inline constexpr ULONG TB_CAMERA_OFFSET = 0x60;            // + channel: "OffsetA", ... long
// The Camera Link signal settings of TbCameraLink.
inline constexpr ULONG TB_CAMERA_LINK_FIRST = 0x100;
// TbCameraLVDS's "GPIOOutputEnabled", bool: the module's GPIO lines driven as outputs.
inline constexpr ULONG TB_CAMERA_GPIO_OUTPUT_ENABLED = TB_CAMERA_LINK_FIRST + 0x0A;
