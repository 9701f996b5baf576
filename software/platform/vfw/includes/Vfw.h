// Video for Windows as the system calls it: AVIFile (files and streams, the compressed stream
// made from a stream) and the installable-compressor interface (open, information, format query
// and the user's choice), written through FFmpeg's libraries.
//
// Choices of this implementation:
// - The compressors are the encoders the libraries carry for AVI: "DIB " (uncompressed 32-bit
//   frames, stored as FFmpeg's raw video), "MJPG" (motion JPEG) and "FFV1" (lossless). Each
//   accepts 24- and 32-bit BI_RGB input of any size up to 16384 x 16384.
// - A file is written when its last reference goes (AVIFileRelease after the streams): the
//   header is written with the first frame and the index at the end. A file without frames is
//   still a valid AVI of length 0.
// - Samples are whole frames in the layout of a DIB (rows bottom-up). A stream whose format is
//   not set takes the format of its source stream.
// - ICCompressorChoose shows a list of the compressors on the MFC stand-in (headless: the next
//   scripted dialog answers it); the quality is the record's, 10000 when unset. The choice is
//   type and handler only: it opens no compressor and leaves the record's hic as it was, so
//   copies of a record never share a compressor one of them closes.
// - Errors are AVIERR_ codes (HRESULTs); the failing call's detail goes to the thread's last
//   error where Windows would set one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MfcTypes.h"
#include "Win32Bitmap.h"
#include "Win32Types.h"

using FOURCC = DWORD;
constexpr FOURCC TbMakeFourCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<UCHAR>(a)) | (static_cast<FOURCC>(static_cast<UCHAR>(b)) << 8) |
         (static_cast<FOURCC>(static_cast<UCHAR>(c)) << 16) | (static_cast<FOURCC>(static_cast<UCHAR>(d)) << 24);
}
#define mmioFOURCC(a, b, c, d) TbMakeFourCC((a), (b), (c), (d))

inline constexpr FOURCC ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');
inline constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr FOURCC TB_HANDLER_DIB = mmioFOURCC('D', 'I', 'B', ' ');
inline constexpr FOURCC TB_HANDLER_MJPG = mmioFOURCC('M', 'J', 'P', 'G');
inline constexpr FOURCC TB_HANDLER_FFV1 = mmioFOURCC('F', 'F', 'V', '1');

using HRESULT = LONG;
inline constexpr HRESULT AVIERR_OK = 0;
inline constexpr HRESULT AVIERR_UNSUPPORTED = static_cast<HRESULT>(0x80044065);
inline constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066);
inline constexpr HRESULT AVIERR_MEMORY = static_cast<HRESULT>(0x80044067);
inline constexpr HRESULT AVIERR_INTERNAL = static_cast<HRESULT>(0x80044068);
inline constexpr HRESULT AVIERR_BADPARAM = static_cast<HRESULT>(0x8004406E);
inline constexpr HRESULT AVIERR_FILEWRITE = static_cast<HRESULT>(0x80044074);
inline constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x80044075);
inline constexpr HRESULT AVIERR_NOCOMPRESSOR = static_cast<HRESULT>(0x80044071);

inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_CREATE = 0x1000;

inline constexpr LRESULT ICERR_OK = 0;
inline constexpr LRESULT ICERR_BADFORMAT = -2;
inline constexpr UINT ICMODE_COMPRESS = 1;
inline constexpr UINT ICMODE_QUERY = 4;
inline constexpr UINT ICMF_CHOOSE_ALLCOMPRESSORS = 0x0008;
inline constexpr DWORD AVICOMPRESSF_KEYFRAMES = 0x0004;


struct TbCompressor;
using HIC = TbCompressor*;

// The compressor choice.
struct COMPVARS {
  LONG cbSize;
  DWORD dwFlags;
  HIC hic;
  DWORD fccType;
  DWORD fccHandler;
  void* lpbiIn;
  void* lpbiOut;
  void* lpBitsOut;
  void* lpBitsPrev;
  LONG lFrame;
  LONG lKey;
  LONG lDataRate;
  LONG lQ;
  LONG lKeyCount;
  void* lpState;
  LONG cbState;
};

using WCHAR = char16_t;
struct ICINFO {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
};
static_assert(sizeof(ICINFO) == 568);
static_assert(offsetof(ICINFO, szDescription) == 56);

struct RECT32 {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct AVISTREAMINFO {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  USHORT wPriority;
  USHORT wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT32 rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  void* lpFormat;
  DWORD cbFormat;
  void* lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};

struct TbAviFile;
struct TbAviStream;
using PAVIFILE = TbAviFile*;
using PAVISTREAM = TbAviStream*;

void AVIFileInit();
void AVIFileExit();
HRESULT AVIFileOpen(PAVIFILE* aFile, const char* aPath, UINT aMode, void* aHandler);
ULONG AVIFileRelease(PAVIFILE aFile);
HRESULT AVIFileCreateStream(PAVIFILE aFile, PAVISTREAM* aStream, const AVISTREAMINFO* aInfo);
HRESULT AVIMakeCompressedStream(PAVISTREAM* aCompressed, PAVISTREAM aSource, const AVICOMPRESSOPTIONS* aOptions,
                                void* aHandler);
HRESULT AVIStreamSetFormat(PAVISTREAM aStream, LONG aPosition, const void* aFormat, LONG aSize);
HRESULT AVIStreamWrite(PAVISTREAM aStream, LONG aStart, LONG aSamples, const void* aBuffer, LONG aSize,
                       DWORD aFlags, LONG* aSamplesWritten, LONG* aBytesWritten);
ULONG AVIStreamRelease(PAVISTREAM aStream);

HIC ICOpen(DWORD aType, DWORD aHandler, UINT aMode);
LRESULT ICClose(HIC aCompressor);
// The bytes copied into aInfo (at most aSize), 0 when it fails.
LRESULT ICGetInfo(HIC aCompressor, ICINFO* aInfo, DWORD aSize);
LRESULT ICCompressQuery(HIC aCompressor, const BITMAPINFOHEADER* aInput, const BITMAPINFOHEADER* aOutput);
// True when the user chose; the choice is in aCompVars.
BOOL ICCompressorChoose(HWND aParent, UINT aFlags, const void* aInput, void* aData, COMPVARS* aCompVars,
                        const char* aTitle);
void ICCompressorFree(COMPVARS* aCompVars);
