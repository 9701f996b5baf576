// The source filter's one grab engine: the INI file of the filter's two settings, the grabber
// on the configuration file's "Default" entry, the camera of that entry's device type, the
// image buffer and the work image, and the grab of one frame into a sample as 32-bit or
// 24-bit RGB rows, bottom-up as the media type says, reversed when asked.
//
// Choices of this engine:
// - Every pin grabs through one engine: GrabFrame holds the engine's lock for the whole grab,
//   so the frames of several pins never mix in the shared buffer and work image.
// - A frame is converted packed into the work image first, then copied row by row into the
//   destination with the destination's row stride (rows padded to 4 bytes), in order or
//   reversed; a destination smaller than the rows need is left untouched.
// - Paths of drive C ("c:\config.xml", the Windows folder's INI file) are mapped to this
//   machine (Win32SystemPath.h).
#pragma once

#include <atomic>
#include <mutex>

#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "Win32Types.h"

class TbCameraInterface;
class TbChannel;

// The work image (DibImage.h).
class DibImage;

class GrabEngine {
 public:
  static constexpr ULONG TEXT_SIZE = 260;
  static constexpr ULONG CAMERA_TYPE_SIZE = 129;

  GrabEngine();
  virtual ~GrabEngine();
  GrabEngine(const GrabEngine&) = delete;
  GrabEngine& operator=(const GrabEngine&) = delete;

  virtual bool Connect(const char* aConfigFile);
  virtual bool ConvertToRGB32(void* aDestination, const UCHAR* aSource);
  virtual bool ConvertToRGB24(void* aDestination, const UCHAR* aSource);
  virtual bool SetupImage();
  virtual bool CreateDib();
  virtual bool DeleteDib();

  // One frame of aChannel into aDestination of aSize bytes: false without a camera or when
  // the grab failed (the camera is then dropped), true otherwise, also when nothing was written.
  bool GrabFrame(void* aDestination, ULONG aSize, const TbChannel& aChannel);
  // The same at a depth of the caller's (24 or 32): each pin converts to its own.
  bool GrabFrame(void* aDestination, ULONG aSize, const TbChannel& aChannel, INT aDepth);
  void ReadSettings();
  void WriteSettings();
  // "ZADO_VexlorSource<tag> 1.1.0.0"
  static const char* GetVersionLine();

  TbCameraInterface* mCamera = nullptr;
  TbImageBuffer mImageBuffer{1, 1, 0x10001};
  LONGLONG mPixelType = 0;
  TbGrabber mGrabber{true, 0};
  char mCameraType[CAMERA_TYPE_SIZE] = {};
  DibImage* mDib = nullptr;
  USHORT mSizeX = 0;
  USHORT mSizeY = 0;
  USHORT mDecimationX = 0;
  USHORT mDecimationY = 0;
  USHORT mBinningX = 0;
  USHORT mBinningY = 0;
  std::atomic<INT> mBitCount{32};
  std::atomic<INT> mTopBottom{0};
  char mConfigFile[TEXT_SIZE] = "c:\\config.xml";
  char mIniFile[TEXT_SIZE] = "c:\\windows\\ZADO_VexlorSource.ini";

 private:
  std::mutex mGrabLock;
};

// Rows of aSource (aSourceStride bytes apart) into aDestination (aDestinationStride apart),
// the first source row into the last destination row; each row moves the smaller stride.
void FlipCopy(void* aDestination, const void* aSource, ULONG aWidth, ULONG aHeight, ULONG aSourceStride,
              ULONG aDestinationStride, INT aDepth);
// The same rows in their order.
void StraightCopy(void* aDestination, const void* aSource, ULONG aHeight, ULONG aSourceStride,
                  ULONG aDestinationStride);
// aSize bytes; from 64 bytes on in 64-byte blocks with non-temporal stores.
void CopyRow(void* aDestination, const void* aSource, ULONG aSize);
