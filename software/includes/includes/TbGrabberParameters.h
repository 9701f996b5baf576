// The standard grabber parameters: the repository identifiers under which every grabber keeps
// its acquisition settings, with the type in which the system reads and writes each of them.
// Per-channel parameters add the channel number (TbChannel::GetID) to a base, per-tap ones the
// tap number. Booleans are read through the parameter's index as a 64-bit value, non-zero
// meaning true.
//
// A grabber need not carry 19, 23, 24, 25, 36, 0x60 + channel and 0x70 + channel: code that uses
// them asks HasParameter first. The image generator is no grabber parameter but parameter 27
// (bool) of the grabber's device.
#pragma once

#include "Win32Types.h"

inline constexpr ULONG TB_GRABBER_SIZE_X = 0;                 // "SizeX", ulong
inline constexpr ULONG TB_GRABBER_SIZE_Y = 1;                 // "SizeY", ulong
inline constexpr ULONG TB_GRABBER_UNDEFINED_SIZE_X = 2;       // "UndefinedSizeX", bool
inline constexpr ULONG TB_GRABBER_UNDEFINED_SIZE_Y = 3;       // "UndefinedSizeY", bool
inline constexpr ULONG TB_GRABBER_OFFSET_X = 4;               // "OffsetX", ulong
inline constexpr ULONG TB_GRABBER_OFFSET_Y = 5;               // "OffsetY", ulong
inline constexpr ULONG TB_GRABBER_DECIMATION_X = 6;           // "DecimationX", ushort
inline constexpr ULONG TB_GRABBER_DECIMATION_Y = 7;           // "DecimationY", ushort
inline constexpr ULONG TB_GRABBER_DECIMATION_BLOCK_X = 8;     // "DecimationBlockX", ushort
inline constexpr ULONG TB_GRABBER_DECIMATION_BLOCK_Y = 9;     // "DecimationBlockY", ushort
inline constexpr ULONG TB_GRABBER_PIXEL_DEPTH = 10;           // "PixelDepth", ushort: bits per pixel
inline constexpr ULONG TB_GRABBER_TAP_QUANTITY = 11;          // "TapQuantity", ushort
inline constexpr ULONG TB_GRABBER_RGB_ENABLED = 12;           // "RGBEnabled", bool
inline constexpr ULONG TB_GRABBER_LINE_SCAN = 13;             // + channel: "LineScan", bool
inline constexpr ULONG TB_GRABBER_INTERLACED = 14;            // "Interlaced", bool
inline constexpr ULONG TB_GRABBER_NORMALIZED = 15;            // "Normalized", bool
inline constexpr ULONG TB_GRABBER_PACKED = 16;                // "Packed", bool
inline constexpr ULONG TB_GRABBER_INTERLACED_FIELD_MODE = 17; // "InterlacedFieldMode", uchar
inline constexpr ULONG TB_GRABBER_IMAGE_SEQUENCE_IN_DATA = 18;  // "ImageSequenceInData", bool
inline constexpr ULONG TB_GRABBER_WATER_LEVEL = 19;           // "WaterLevel", uchar
inline constexpr ULONG TB_GRABBER_BAD_IMAGE_PASSTHROUGH = 20;   // "BadImagePassthrough", bool
inline constexpr ULONG TB_GRABBER_IGNORE_MISSING_PACKETS = 21;  // "IgnoreMissingPackets", bool
inline constexpr ULONG TB_GRABBER_PARAMETER_22 = 22;          // no name; int
inline constexpr ULONG TB_GRABBER_PIXEL_SHIFTING = 23;        // "PixelShifting", uchar: bits dropped
inline constexpr ULONG TB_GRABBER_PIXEL_INVERSION = 24;       // "PixelInversion", bool
inline constexpr ULONG TB_GRABBER_PORT_MAPPING = 25;          // "PortMapping", 64-bit integer
// "ImageSize", ulong: the bytes of one image. The diagnostic threads also divide image IDs by it
// for devices whose device parameter 4 is below 2.
inline constexpr ULONG TB_GRABBER_IMAGE_SIZE = 32;
// No name: the number of data channels; the main program takes it as its channel count.
inline constexpr ULONG TB_GRABBER_CHANNEL_COUNT = 33;
// "VideoChannels", bool: the device carries several video channels (a decoder per channel,
// their number device parameter 26); a camera with one channel leaves it false.
inline constexpr ULONG TB_GRABBER_VIDEO_CHANNELS = 34;
// "MaximumPendingResends" by name, and read by the system as the first video channel: the
// acquisition page adds it to a channel's position to form a buffer identifier and the video
// decoder plug-in to a channel number to index its chip table. 0 unless the device has several
// video channels.
inline constexpr ULONG TB_GRABBER_MAXIMUM_PENDING_RESENDS = 35;
inline constexpr ULONG TB_GRABBER_FIRST_VIDEO_CHANNEL = TB_GRABBER_MAXIMUM_PENDING_RESENDS;
inline constexpr ULONG TB_GRABBER_PARAMETER_36 = 36;          // no name; bool (37, 38 likewise)
inline constexpr ULONG TB_GRABBER_PARAMETER_37 = 37;
inline constexpr ULONG TB_GRABBER_PARAMETER_38 = 38;
inline constexpr ULONG TB_GRABBER_PARAMETER_39 = 39;          // no name; long (40 to 42 likewise;
inline constexpr ULONG TB_GRABBER_PARAMETER_40 = 40;          // the medium-mode grabber treats -1
inline constexpr ULONG TB_GRABBER_PARAMETER_41 = 41;          // in 41 and 42 apart)
inline constexpr ULONG TB_GRABBER_PARAMETER_42 = 42;
inline constexpr ULONG TB_GRABBER_FORCE_SINGLE_SHOT = 0x40;   // + channel: "ForceSingleShot"
inline constexpr ULONG TB_GRABBER_FRAME_SKIP = 0x50;          // + channel: "FrameSkip", ushort
inline constexpr ULONG TB_GRABBER_GPIO_TRIGGER = 0x60;        // + channel: "GPIOTrigger", bool
inline constexpr ULONG TB_GRABBER_AUTO_INTERNAL_RETRIGGER = 0x70;  // + channel: bool
inline constexpr ULONG TB_GRABBER_PIPE_COUNT = 0x80;          // + channel: "PipeCount", ulong
inline constexpr ULONG TB_GRABBER_TAP_FLAG_A = 0x90;          // + tap: no name, bool
inline constexpr ULONG TB_GRABBER_TAP_FLAG_B = 0xA0;          // + tap: no name, bool
// The medium-mode grabber's own: "Medium Mode", "Synchronization Group", "Second Grabber Port
// Mapping".
inline constexpr ULONG TB_GRABBER_MEDIUM_MODE = 512;
inline constexpr ULONG TB_GRABBER_SYNCHRONIZATION_GROUP = 513;
inline constexpr ULONG TB_GRABBER_SECOND_PORT_MAPPING = 514;
