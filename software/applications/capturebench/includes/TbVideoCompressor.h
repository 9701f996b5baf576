// The movie writer: an AVI file of one video stream, written frame by frame through the Video
// for Windows file, stream and compressor calls, with the compressor the user chose. One
// writer serves several movies: the choice and the file name survive Close.
#pragma once

#include <string>
#include <vector>

#include "TbErrorInterface.h"
#include "Vfw.h"
#include "Win32Types.h"

class TbVideoCompressor : public TbErrorInterface {
 public:
  TbVideoCompressor();
  ~TbVideoCompressor() override;
  TbVideoCompressor(const TbVideoCompressor&) = delete;
  TbVideoCompressor& operator=(const TbVideoCompressor&) = delete;

  // The system's compressor choice into aCompVars: 0 when chosen, 1 when cancelled (the record
  // stays as it was).
  static ULONG ChooseCompressor(COMPVARS* aCompVars, HWND aParent);
  ULONG ChooseCompressor(HWND aParent) { return ChooseCompressor(&mCompVars, aParent); }
  // The chosen compressor's name; throws a TbErrorInfo when the compressor cannot be asked.
  static ULONG GetCompressorName(const COMPVARS* aCompVars, std::string& aName);
  // The same for the writer's own choice, the failure recorded on the writer.
  ULONG GetCompressorName(std::string& aName);

  ULONG Open(USHORT aWidth, USHORT aHeight, USHORT aBytesPerPixel, double aFrameRate);
  // One frame of width x height x bytes per pixel, rows from top to bottom.
  ULONG AddFrame(const UCHAR* aData);
  void Close();
  bool IsOpen() const { return mCompressing; }

  COMPVARS mCompVars;
  std::string mFileName;

 private:
  ULONG Fail(const char* aText, ULONG aCode, ULONG aLine);
  void Release();

  PAVIFILE mFile = nullptr;
  PAVISTREAM mStream = nullptr;
  PAVISTREAM mCompressed = nullptr;
  std::vector<UCHAR> mTempBuffer;
  bool mHasTempBuffer = false;
  bool mCompressing = false;
  USHORT mWidth = 0;
  USHORT mHeight = 0;
  USHORT mBytesPerPixel = 0;
  ULONG mFrameSize = 0;
  ULONG mFrameIndex = 0;
};
