/*
 * Writes images as frames of an AVI movie through the Video for Windows interface. The order is
 * Open, AddFrame for each image, then Close; the compressor chosen beforehand is held in
 * mCompVars. Open builds a chain of file, stream and compressed stream, which Release takes down
 * again after a failure or at the end. mCompressing is true only while that chain is complete and
 * ready for frames.
 */
#include "TbVideoCompressor.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "TbErrorInfo.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace {

// The AVIFile library spans the whole process.
struct TbAviFileLibrary {
  // Being a static object, this starts the library before main and ends it when the process exits.
  TbAviFileLibrary() { AVIFileInit(); }
  ~TbAviFileLibrary() { AVIFileExit(); }
};
const TbAviFileLibrary sLibrary;

constexpr DWORD kDescriptionCharacters = 256;
constexpr DWORD kQueryHeaderSize = 44;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

}  // namespace

// All zero means that no compressor is chosen: the null hic makes Open skip its query and the
// destructor skip ICClose.
TbVideoCompressor::TbVideoCompressor() { std::memset(&mCompVars, 0, sizeof mCompVars); }

TbVideoCompressor::~TbVideoCompressor() {
  // The movie is finished before the compressor's handle is closed. Close asserts a running
  // compression, hence the test.
  if (mCompressing) Close();
  if (mCompVars.hic != nullptr) ICClose(mCompVars.hic);
}

ULONG TbVideoCompressor::ChooseCompressor(COMPVARS* aCompVars, HWND aParent) {
  assert(aCompVars != nullptr);
  // The dialog works on a copy, so the caller's settings stay as they were when it returns without
  // a choice.
  COMPVARS lChoice = *aCompVars;
  lChoice.cbSize = static_cast<LONG>(sizeof(COMPVARS));
  if (!ICCompressorChoose(aParent, ICMF_CHOOSE_ALLCOMPRESSORS, nullptr, nullptr, &lChoice, nullptr)) return 1;
  *aCompVars = lChoice;
  return 0;
}

// No choice gives an empty name and still counts as success. Uncompressed frames have a fixed
// name, as there is no driver to ask. Failures with a driver are thrown as TbErrorInfo, which the
// overload without COMPVARS turns into a result code.
ULONG TbVideoCompressor::GetCompressorName(const COMPVARS* aCompVars, std::string& aName) {
  assert(aCompVars != nullptr);
  aName.clear();
  if (aCompVars->fccType == 0 || aCompVars->fccHandler == 0) return 0;
  if (aCompVars->fccHandler == TB_HANDLER_DIB) {
    aName = "Full Frames (Uncompressed)";
    return 0;
  }
  HIC lCompressor = ICOpen(aCompVars->fccType, aCompVars->fccHandler, ICMODE_QUERY);
  if (lCompressor == nullptr) {
    throw TbErrorInfo("Cannot open the video compressor!", TB_RESULT_UNEXPECTED_EXCEPTION, __FILE__, __LINE__,
                      GetLastError());
  }
  ICINFO lInfo{};
  lInfo.dwSize = sizeof lInfo;
  if (ICGetInfo(lCompressor, &lInfo, sizeof lInfo) == 0) {
    // The handle is known only to this function, so it is closed before the exception leaves.
    ICClose(lCompressor);
    throw TbErrorInfo("Cannot get compressor information!", TB_RESULT_UNEXPECTED_EXCEPTION, __FILE__, __LINE__,
                      GetLastError());
  }
  if (ICClose(lCompressor) != ICERR_OK) {
    throw TbErrorInfo("Cannot close compressor!", TB_RESULT_UNEXPECTED_EXCEPTION, __FILE__, __LINE__, GetLastError());
  }
  // The description runs on into the driver text when it has no end of its own.
  const WCHAR* lText = lInfo.szDescription;
  // Only the low byte of each wide character is kept: ASCII comes through unchanged, while U+0141
  // turns into "A".
  for (DWORD i = 0; i < kDescriptionCharacters && lText[i] != 0; ++i) aName.push_back(static_cast<char>(lText[i] & 0xFF));
  return 0;
}

ULONG TbVideoCompressor::GetCompressorName(std::string& aName) {
  try {
    return GetCompressorName(&mCompVars, aName);
  } catch (const TbErrorInfo& aError) {
    return SetErrorInfo(aError);
  }
}

ULONG TbVideoCompressor::Fail(const char* aText, ULONG aCode, ULONG aLine) {
  // The error is recorded before the release, whose own calls could change the value of
  // GetLastError. The line passed in is that of the failing step in Open.
  const ULONG lResult = SetErrorInfo(aText, aCode, __FILE__, aLine, GetLastError());
  Release();
  return lResult;
}

// Goes backwards through the chain, since each link was made from the one before. Null pointers
// are skipped, so a half-built chain can be released, and resetting them makes a second call
// harmless.
void TbVideoCompressor::Release() {
  if (mCompressed != nullptr) AVIStreamRelease(mCompressed);
  if (mStream != nullptr) AVIStreamRelease(mStream);
  if (mFile != nullptr) AVIFileRelease(mFile);
  mCompressed = nullptr;
  mStream = nullptr;
  mFile = nullptr;
}

ULONG TbVideoCompressor::Open(USHORT aWidth, USHORT aHeight, USHORT aBytesPerPixel, double aFrameRate) {
  // A movie still open is finished first. If a later step fails, mCompressing stays false and
  // Close is not needed.
  if (mCompressing) Close();
  const ULONG lFrameSize = static_cast<ULONG>(aWidth) * aHeight * aBytesPerPixel;
  BITMAPINFOHEADER lFormat{};
  // The compressor's query gets a size field of 44; the stream's own format below, the one
  // players read, is the plain 40-byte header.
  lFormat.biSize = kQueryHeaderSize;
  lFormat.biWidth = aWidth;
  lFormat.biHeight = aHeight;
  lFormat.biPlanes = 1;
  lFormat.biBitCount = static_cast<USHORT>(8 * aBytesPerPixel);
  lFormat.biCompression = BI_RGB;
  lFormat.biSizeImage = lFrameSize;
  lFormat.biXPelsPerMeter = 10000;
  lFormat.biYPelsPerMeter = 10000;
  if (mCompVars.hic != nullptr && ICCompressQuery(mCompVars.hic, &lFormat, nullptr) != ICERR_OK) {
    return Fail("Image format not accepted by compressor!", TB_RESULT_UNEXPECTED_EXCEPTION, __LINE__);
  }
  mTempBuffer.clear();
  mHasTempBuffer = false;
  try {
    mTempBuffer.resize(lFrameSize);
    mHasTempBuffer = true;
  } catch (const std::bad_alloc&) {
    return Fail("Cannot allocate memory for a temporary buffer!", TB_RESULT_NOT_ENOUGH_MEMORY, __LINE__);
  }
  if (AVIFileOpen(&mFile, mFileName.c_str(), OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
    return Fail("Cannot open movie file for writing!", TB_RESULT_CANNOT_OPEN_FILE, __LINE__);
  }
  AVISTREAMINFO lInfo{};
  lInfo.fccType = streamtypeVIDEO;
  lInfo.fccHandler = mCompVars.fccHandler;
  lInfo.dwScale = 100;
  // The frame rate is rate divided by scale, which keeps two decimals: 12.5 frames per second
  // become 1250 over 100.
  lInfo.dwRate = static_cast<DWORD>(std::trunc(aFrameRate * 100.0));
  lInfo.dwSuggestedBufferSize = lFrameSize;
  lInfo.dwQuality = static_cast<DWORD>(mCompVars.lQ);
  lInfo.dwSampleSize = lFrameSize;
  lInfo.rcFrame = RECT32{0, aHeight, aWidth, 0};
  std::strncpy(lInfo.szName, "Video Stream", sizeof lInfo.szName - 1);
  if (AVIFileCreateStream(mFile, &mStream, &lInfo) != AVIERR_OK) {
    return Fail("Cannot create video stream!", TB_RESULT_UNEXPECTED_EXCEPTION, __LINE__);
  }
  BITMAPINFOHEADER lCompressedFormat = lFormat;
  lCompressedFormat.biSize = sizeof lCompressedFormat;
  AVICOMPRESSOPTIONS lOptions{};
  lOptions.fccType = streamtypeVIDEO;
  lOptions.fccHandler = mCompVars.fccHandler;
  // Asks for a key frame at least every 15 frames; the value counts only because
  // AVICOMPRESSF_KEYFRAMES is set below.
  lOptions.dwKeyFrameEvery = 15;
  lOptions.dwQuality = static_cast<DWORD>(mCompVars.lQ);
  lOptions.dwFlags = AVICOMPRESSF_KEYFRAMES;
  lOptions.lpFormat = &lCompressedFormat;
  lOptions.cbFormat = sizeof lCompressedFormat;
  const HRESULT lMade = AVIMakeCompressedStream(&mCompressed, mStream, &lOptions, nullptr);
  if (lMade == AVIERR_NOCOMPRESSOR) {
    return Fail("Cannot find a suitable compressor!", TB_RESULT_UNEXPECTED_EXCEPTION, __LINE__);
  }
  if (lMade == AVIERR_MEMORY) {
    return Fail("Not enough memory to start the compressor!", TB_RESULT_UNEXPECTED_EXCEPTION, __LINE__);
  }
  if (lMade != AVIERR_OK) {
    return Fail("Compression is not supported for this image buffer!", TB_RESULT_UNEXPECTED_EXCEPTION, __LINE__);
  }
  // The compressed stream must know the format of its input before the first frame is written.
  if (AVIStreamSetFormat(mCompressed, 0, &lCompressedFormat, sizeof lCompressedFormat) != AVIERR_OK) {
    return Fail("Cannot set stream format. It probably isn't supported by the Codec!", TB_RESULT_UNEXPECTED_EXCEPTION,
                __LINE__);
  }
  // Reached only when every step has worked; AddFrame relies on these values matching the format
  // just set.
  mWidth = aWidth;
  mHeight = aHeight;
  mBytesPerPixel = aBytesPerPixel;
  mFrameSize = lFrameSize;
  mFrameIndex = 0;
  mCompressing = true;
  return 0;
}

ULONG TbVideoCompressor::AddFrame(const UCHAR* aData) {
  assert(mCompressing && mHasTempBuffer);
  if (!mCompressing || aData == nullptr) {
    return SetErrorInfo("Cannot compress image!", TB_RESULT_UNEXPECTED_EXCEPTION, __FILE__, __LINE__, 0);
  }
  const size_t lRow = static_cast<size_t>(mWidth) * mBytesPerPixel;
  for (size_t i = 0; i < mHeight; ++i) {
    // A positive biHeight means that the bottom row comes first, so the rows are turned over: of
    // three rows, row 0 goes to place 2.
    std::memcpy(mTempBuffer.data() + (mHeight - 1 - i) * lRow, aData + i * lRow, lRow);
  }
  LONG lSamples = 0;
  LONG lBytes = 0;
  // Only the write's own cause may be reported with its failure.
  SetLastError(0);
  const HRESULT lResult = AVIStreamWrite(mCompressed, static_cast<LONG>(mFrameIndex), 1, mTempBuffer.data(),
                                         static_cast<LONG>(mFrameSize), 0, &lSamples, &lBytes);
  // A write that reports success but stores no sample or no bytes counts as failed too.
  if (lResult != AVIERR_OK || lSamples < 1 || lBytes < 1) {
    return SetErrorInfo("Cannot compress image!", TB_RESULT_UNEXPECTED_EXCEPTION, __FILE__, __LINE__, GetLastError());
  }
  // Moves on only after a successful write, so a failed frame leaves no gap in the numbering.
  ++mFrameIndex;
  return 0;
}

void TbVideoCompressor::Close() {
  assert(mHasTempBuffer && mCompressing);
  mCompressing = false;
  mTempBuffer.clear();
  // Clearing alone would keep the memory of a whole frame until the next movie.
  mTempBuffer.shrink_to_fit();
  mHasTempBuffer = false;
  // Letting go of the last references is what completes the movie file.
  Release();
}
