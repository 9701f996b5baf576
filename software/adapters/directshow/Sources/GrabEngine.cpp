/*
 * Connects to a camera described by an XML document and turns its frames into 24 or 32 bit images.
 * The constructor reads the settings from an ini file, Connect must then succeed before GrabFrame
 * can deliver, and the destructor writes the settings back. A frame goes from the grabber into
 * mImageBuffer, is converted into the DibImage as packed rows, and is copied from there, upright
 * or flipped, into the caller's padded rows. The buffer, the work image and the camera are shared
 * by all callers, so GrabFrame runs under one lock.
 */
#include "GrabEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "DibImage.h"
#include "TbCameraInterface.h"
#include "TbCameraParameters.h"
#include "TbCameraRegistry.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Profile.h"
#include "Win32Shell.h"
#include "Win32SystemPath.h"

namespace {

constexpr const char* kDriverVersion = "1.1.0.0";
constexpr const char* kBuildTag = " (Vidlet)";
constexpr const char* kCaption = "Vidlet: no image yet";

// Division rounded up, so a partly filled last group still counts: 641 by 2 gives 321. The divisor
// must not be zero.
USHORT CeilDiv(USHORT aValue, USHORT aDivisor) {
  return static_cast<USHORT>(aValue / aDivisor + (aValue % aDivisor != 0 ? 1 : 0));
}

// Cuts the text to aSize - 1 characters and always ends it with a zero, so aSize must be at least
// 1.
void CopyText(char* aTarget, const char* aText, std::size_t aSize) {
  const std::size_t lLength = std::min(std::strlen(aText), aSize - 1);
  std::memmove(aTarget, aText, lLength);
  aTarget[lLength] = '\0';
}

}  // namespace

// Fills the colour table with a grey ramp, entry i being the grey of value i.
DibImage::DibImage() {
  for (int i = 0; i < 256; ++i) {
    mInfo.bmiColors[i] = RGBQUAD{static_cast<UCHAR>(i), static_cast<UCHAR>(i), static_cast<UCHAR>(i), 0};
  }
}

DibImage::~DibImage() {
  // The DC goes first: a bitmap still selected into a DC cannot be deleted.
  if (mDC != nullptr) DeleteDC(mDC);
  if (mBitmap != nullptr) DeleteObject(mBitmap);
}

// Returns the pixel memory, which belongs to the bitmap and lives as long as this object, or null
// on failure. Call it once per object, since a second call would overwrite the handles the
// destructor has to release.
void* DibImage::Create(USHORT aWidth, USHORT aHeight, INT aDepth) {
  mDC = CreateCompatibleDC(nullptr);
  BITMAPINFOHEADER& h = mInfo.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = aWidth;
  h.biHeight = aHeight;
  h.biPlanes = 1;
  h.biBitCount = static_cast<USHORT>(aDepth);
  h.biCompression = BI_RGB;
  h.biSizeImage = TbBitmapStride(aWidth, h.biBitCount) * aHeight;
  h.biXPelsPerMeter = 0;
  h.biYPelsPerMeter = 0;
  h.biClrUsed = 256;
  h.biClrImportant = 0;
  mBitmap = CreateDIBSection(mDC, reinterpret_cast<const BITMAPINFO*>(&mInfo), DIB_RGB_COLORS, &mBits, nullptr, 0);
  if (mBitmap == nullptr) return nullptr;
  SelectObject(mDC, mBitmap);
  TextOutA(mDC, 10, 10, kCaption, static_cast<int>(std::strlen(kCaption)));
  return mBits;
}

GrabEngine::GrabEngine() {
  char lFolder[TEXT_SIZE] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, lFolder) == 0) {
    CopyText(mIniFile, (std::string(lFolder) + "\\ZADO_VexlorSource.ini").c_str(), sizeof mIniFile);
  }
  ReadSettings();
}

// The camera was created on the grabber, so it is deleted before the grabber disconnects. This
// also runs for an engine whose Connect failed, which is why the connection is tested first.
GrabEngine::~GrabEngine() {
  WriteSettings();
  delete mCamera;
  mCamera = nullptr;
  if (mGrabber.GetDevice().IsConnected()) mGrabber.Disconnect();
  DeleteDib();
}

const char* GrabEngine::GetVersionLine() {
  // Built on the first call and kept, so the returned pointer stays valid between calls.
  static const std::string sLine = [] {
    char lLine[128];
    std::snprintf(lLine, sizeof lLine, "%s%s %d.%d.%d.%d", "ZADO_VexlorSource", kBuildTag, 1, 1, 0, 0);
    return std::string(lLine);
  }();
  return sLine.c_str();
}

void GrabEngine::ReadSettings() {
  char lValue[TEXT_SIZE] = {};
  // The present path is passed as the default, so a missing key leaves it unchanged, and an empty
  // value is ignored.
  GetPrivateProfileStringA("GENERAL", "CONFIG_FILE", mConfigFile, lValue, TEXT_SIZE, mIniFile);
  if (lValue[0] != '\0') CopyText(mConfigFile, lValue, sizeof mConfigFile);
  GetPrivateProfileStringA("GENERAL", "TOP_BOTTOM", "", lValue, TEXT_SIZE, mIniFile);
  if (lValue[0] != '\0') {
    const int lOrder = std::atoi(lValue);
    // Numbers above 1 become 1, while zero and negative numbers are kept: "5" gives 1, "-1" stays
    // -1. Only 1 makes GrabFrame flip.
    mTopBottom = lOrder >= 1 ? 1 : lOrder;
  }
}

void GrabEngine::WriteSettings() {
  char lOrder[16];
  std::snprintf(lOrder, sizeof lOrder, "%d", mTopBottom.load());
  WritePrivateProfileStringA("DRIVER", "VERSION", kDriverVersion, mIniFile);
  WritePrivateProfileStringA("CLASS", "VERSION", GetVersionLine(), mIniFile);
  WritePrivateProfileStringA("GENERAL", "CONFIG_FILE", mConfigFile, mIniFile);
  WritePrivateProfileStringA("GENERAL", "TOP_BOTTOM", lOrder, mIniFile);
}

// The same document serves twice, first for the device's connection and then for the camera's
// parameters. A failure between connecting and SetupImage undoes the connection here; if
// SetupImage itself fails, the camera and connection stay for the destructor to release.
bool GrabEngine::Connect(const char* aConfigFile) {
  TbXMLDocument lDocument(TbString(tbplatform::MapSystemPath(aConfigFile).c_str()));
  if (lDocument.LoadDocument() != TB_RESULT_OK) return false;
  TbConfig lConfig;
  if (lConfig.LoadFromXML(lDocument) != TB_RESULT_OK) return false;
  // Without an entry named "Default" the first one is used.
  if (lConfig.FindDeviceByName(TbString("Default")) != TB_RESULT_OK) lConfig.SetCurrentIndex(0);
  if (mGrabber.Connect(lConfig, TbDevice::FLAG_SET_IP_ON_CONNECT) != TB_RESULT_OK) return false;
  TbString lType;
  if (lConfig.GetParameter(ULONG{TbConfig::ID_DEVICE_TYPE}, lType) == TB_RESULT_OK &&
      std::strlen(lType.c_str_ascii()) < CAMERA_TYPE_SIZE) {
    CopyText(mCameraType, lType.c_str_ascii(), sizeof mCameraType);
  }
  TbCameraRegistry lRegistry;
  if (lRegistry.FindCamera(TbString(mCameraType)) != TB_RESULT_OK ||
      lRegistry.CreateCamera(&mCamera, &mGrabber) != TB_RESULT_OK) {
    mCamera = nullptr;
    mGrabber.Disconnect();
    return false;
  }
  if (mCamera->LoadFromXML(lDocument) != TB_RESULT_OK || mCamera->UpdateToCamera(false) != TB_RESULT_OK) {
    delete mCamera;
    mCamera = nullptr;
    mGrabber.Disconnect();
    return false;
  }
  return SetupImage();
}

bool GrabEngine::SetupImage() {
  mCamera->GetParameter(TB_CAMERA_SIZE_X, mSizeX);
  mCamera->GetParameter(TB_CAMERA_SIZE_Y, mSizeY);
  mCamera->GetParameter(TB_CAMERA_DECIMATION_X, mDecimationX);
  mCamera->GetParameter(TB_CAMERA_DECIMATION_Y, mDecimationY);
  mCamera->GetParameter(TB_CAMERA_BINNING_X, mBinningX);
  mCamera->GetParameter(TB_CAMERA_BINNING_Y, mBinningY);
  mCamera->GetEffectivePixelType(mPixelType);
  // A zero divisor would crash CeilDiv, so the size is then left as read. Otherwise binning is
  // applied before decimation, each rounded up: 1280 with binning 2 and decimation 3 gives 640,
  // then 214.
  if (mDecimationX != 0 && mDecimationY != 0 && mBinningX != 0 && mBinningY != 0) {
    mSizeX = CeilDiv(CeilDiv(mSizeX, mBinningX), mDecimationX);
    mSizeY = CeilDiv(CeilDiv(mSizeY, mBinningY), mDecimationY);
  }
  mImageBuffer.SetCapacity(mSizeX, mSizeY, mPixelType);
  return CreateDib();
}

bool GrabEngine::CreateDib() {
  // The old image goes first, so after a failure mDib is null and GrabFrame finds nothing to
  // convert into.
  DeleteDib();
  auto* lDib = new (std::nothrow) DibImage;
  if (lDib == nullptr) return false;
  if (lDib->Create(mSizeX, mSizeY, mBitCount) == nullptr) {
    delete lDib;
    return false;
  }
  mDib = lDib;
  return true;
}

bool GrabEngine::DeleteDib() {
  delete mDib;
  mDib = nullptr;
  return true;
}

// Takes the dimensions from the image buffer and does not check the destination's size; GrabFrame
// compares both before calling. Returns false, with nothing written, if the frame's format has no
// converter to the target.
bool GrabEngine::ConvertToRGB32(void* aDestination, const UCHAR* aSource) {
  const TbPixelType lTarget(0x20007, 32, 4, false);
  const TbPixelType& lFormat = mImageBuffer.GetFormat();
  if (!lFormat.HasConverterTo(lTarget)) return false;
  const ULONG x = mImageBuffer.GetSizeX();
  const ULONG y = mImageBuffer.GetSizeY();
  lFormat.GetConverterTo(lTarget).Convert(aSource, x, y, aDestination, x, y, x, y, 0, 0);
  return true;
}

bool GrabEngine::ConvertToRGB24(void* aDestination, const UCHAR* aSource) {
  const TbPixelType lTarget(0x20002, 24, 3, false);
  const TbPixelType& lFormat = mImageBuffer.GetFormat();
  if (!lFormat.HasConverterTo(lTarget)) return false;
  const ULONG x = mImageBuffer.GetSizeX();
  const ULONG y = mImageBuffer.GetSizeY();
  lFormat.GetConverterTo(lTarget).Convert(aSource, x, y, aDestination, x, y, x, y, 0, 0);
  return true;
}

bool GrabEngine::GrabFrame(void* aDestination, ULONG aSize, const TbChannel& aChannel) {
  return GrabFrame(aDestination, aSize, aChannel, mBitCount);
}

// Returns false only when there is no camera any more. A failed grab deletes the camera, so every
// later call, on any channel, fails too. A frame that is locked, does not fit or cannot be
// converted still gives true and leaves the destination untouched.
bool GrabEngine::GrabFrame(void* aDestination, ULONG aSize, const TbChannel& aChannel, INT aDepth) {
  std::lock_guard lGuard(mGrabLock);
  if (mCamera == nullptr) return false;
  if (mCamera->GetGrabber().Grab(aChannel, mImageBuffer, 0) != TB_RESULT_OK) {
    delete mCamera;
    mCamera = nullptr;
    return false;
  }
  const UCHAR* lData = nullptr;
  ULONG lSize = 0;
  if (mImageBuffer.LockForRead(&lData, &lSize, TbImageBuffer::FLAG_NO_WAIT) != TB_RESULT_OK) return true;
  const INT lDepth = aDepth;
  const ULONG lStride = TbBitmapStride(mSizeX, static_cast<USHORT>(lDepth));
  const ULONG lPacked = static_cast<ULONG>(mSizeX) * static_cast<ULONG>(lDepth / 8);
  // At 24 bits a row of 1001 pixels has 3003 packed bytes and a stride of 3004. The products are
  // taken in 64 bits so that a large image cannot wrap and seem to fit.
  const bool lFits = mDib != nullptr && static_cast<ULONGLONG>(lStride) * mSizeY <= aSize &&
                     static_cast<ULONGLONG>(lPacked) * mSizeY <= mDib->GetSize() &&
                     mImageBuffer.GetSizeX() == mSizeX && mImageBuffer.GetSizeY() == mSizeY;
  bool lConverted = false;
  if (lFits) {
    // Packed rows into the work image, then padded rows into the sample.
    if (lDepth == 32) {
      lConverted = ConvertToRGB32(mDib->GetBits(), lData);
    } else if (lDepth == 24) {
      lConverted = ConvertToRGB24(mDib->GetBits(), lData);
    }
  }
  // lData points into the image buffer, so the read ends only after the conversion; the copy below
  // needs just the work image.
  mImageBuffer.SignalReadEnd();
  if (lConverted) {
    if (mTopBottom == 1) {
      FlipCopy(aDestination, mDib->GetBits(), mSizeX, mSizeY, lPacked, lStride, lDepth);
    } else {
      StraightCopy(aDestination, mDib->GetBits(), mSizeY, lPacked, lStride);
    }
  }
  return true;
}
