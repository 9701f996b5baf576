#include "TbDisplayFrame.h"

#include <utility>

#include "TbPixelConverter.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbPictureScale.h"
#include "TbResultCodes.h"

ULONG TbMakeDisplayPicture(const UCHAR* aData, ULONG aSize, ULONG aWidth, ULONG aHeight, LONGLONG aPixelType,
                           const TbRGBFilter* aFilter, ULONG aFlags, ULONG aRGBMode,
                           std::shared_ptr<const TbWindowImage>& aPicture, TbPicturePool* aPool) {
  if (aData == nullptr || aWidth == 0 || aHeight == 0) return TB_RESULT_INVALID_ARGUMENT;
  if (static_cast<ULONGLONG>(aWidth) * aHeight > 64ull * 1024 * 1024) return TB_RESULT_INVALID_ARGUMENT;
  std::shared_ptr<TbWindowImage> lPicture;
  if (aPool != nullptr) {
    lPicture = aPool->Take(static_cast<int>(aWidth), static_cast<int>(aHeight));
  } else {
    lPicture = std::make_shared<TbWindowImage>();
    lPicture->mWidth = static_cast<int>(aWidth);
    lPicture->mHeight = static_cast<int>(aHeight);
    lPicture->mPixels.resize(static_cast<size_t>(aWidth) * aHeight * 4);
  }
  const TbPixelConverter& lConverter = TbPixelTypeFactory::GetConverter(aPixelType, TbPixelTypeID::RGB_32);
  ULONG lResult = lConverter.Convert(aFilter, aData, aSize, lPicture->mPixels.data(),
                                     static_cast<ULONG>(lPicture->mPixels.size()), aWidth, aHeight, aFlags, 0);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aRGBMode == 1) {
    for (size_t lAt = 0; lAt + 3 < lPicture->mPixels.size(); lAt += 4) std::swap(lPicture->mPixels[lAt], lPicture->mPixels[lAt + 2]);
  }
  aPicture = std::move(lPicture);
  return TB_RESULT_OK;
}
