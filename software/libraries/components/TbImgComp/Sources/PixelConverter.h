// The pixel converter component: refers to a converter of the library (or owns one a client
// handed it), converting byte arrays or buffers named by memory tokens.
#pragma once

#include "TbImgCompInterfaces.h"
#include "TbPixelConverter.h"
#include "TbRGBFilter.h"
#include "wrapper.h"

// Defines the COM face of one library pixel converter: Wrapper holds the object and its handle,
// and TbComponent supplies the interface side. A client gives it a converter with SetPrivateHandle
// and then queries or converts. Conversion comes in array and memory token forms, each with or
// without a filter, and all of them end in Run by way of a Job.
class PixelConverter : public TbComponent<ITbPixelConverter>, public Wrapper<TbPixelConverter> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  // The handle calls of the interface are answered by Wrapper, which does the work for both.
  HRESULT GetPrivateHandle(LONG* aHandle) override { return GetHandle(aHandle); }
  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override { return SetHandle(aHandle, aDelete); }
  HRESULT get_SourceType(PixelTypeID* aValue) override;
  HRESULT get_DestinationType(PixelTypeID* aValue) override;
  HRESULT Convert(SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY, SAFEARRAY** aOut, LONG aOutSizeX, LONG aOutSizeY,
                  LONG aSizeX, LONG aSizeY, LONG aFlags) override;
  HRESULT get_SourceByteSize(LONG aPixelCount, LONG* aValue) override;
  HRESULT get_DestinationByteSize(LONG aPixelCount, LONG* aValue) override;
  HRESULT ConvertPtr(LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut, LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX,
                     LONG aSizeY, LONG aFlags) override;
  HRESULT ConvertPtr2(IUnknown* aFilter, LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut, LONG aOutSizeX,
                      LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) override;
  HRESULT ConvertPtr3(ITbRGBFilter* aFilter, LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut, LONG aOutSizeX,
                      LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) override;
  HRESULT Convert2(IUnknown* aFilter, SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY, SAFEARRAY** aOut, LONG aOutSizeX,
                   LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) override;
  HRESULT Convert3(ITbRGBFilter* aFilter, SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY, SAFEARRAY** aOut,
                   LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) override;
  // The flag properties hand out the library's constants, to be used in the aFlags argument of the
  // conversion forms.
  HRESULT get_FLAG_INVERT_DEINTERLACER(LONG* aValue) override { return Flag(TbPixelConverter::FLAG_INVERT_DEINTERLACER, aValue); }
  HRESULT get_FLAG_BAYER_GRBG(LONG* aValue) override { return Flag(TbPixelConverter::FLAG_BAYER_GRBG, aValue); }
  HRESULT get_FLAG_BAYER_GBRG(LONG* aValue) override { return Flag(TbPixelConverter::FLAG_BAYER_GBRG, aValue); }
  HRESULT get_FLAG_BAYER_RGGB(LONG* aValue) override { return Flag(TbPixelConverter::FLAG_BAYER_RGGB, aValue); }
  HRESULT get_FLAG_BAYER_BGGR(LONG* aValue) override { return Flag(TbPixelConverter::FLAG_BAYER_BGGR, aValue); }
  HRESULT get_FLAG_BAYER_INTERPOLATE(LONG* aValue) override {
    return Flag(TbPixelConverter::FLAG_BAYER_INTERPOLATE, aValue);
  }

 protected:
  // Protected, so outside code cannot delete the component directly; its life is governed by its
  // reference count.
  ~PixelConverter() override = default;

 private:
  // One conversion as every form makes it.
  struct Job {
    // The arrays are read only when mPointers is false. They are kept as the interface passes
    // them, with two levels of pointer, and Run tests both.
    SAFEARRAY** mInArray = nullptr;
    SAFEARRAY** mOutArray = nullptr;
    LONG mIn = 0;  // memory tokens of the Ptr forms
    LONG mOut = 0;
    // Chooses the pair in use: tokens when true, arrays when false.
    bool mPointers = false;
    // Kept apart from mFilter so that a filtered call with a null filter can be told from an
    // unfiltered one.
    bool mFiltered = false;
    IUnknown* mFilter = nullptr;
    // These have no default values, so whoever builds a Job must give all seven.
    LONG mInSizeX, mInSizeY, mOutSizeX, mOutSizeY, mSizeX, mSizeY, mFlags;
  };
  // Expects an unchecked Job and does all the checking itself, so the public forms only pack their
  // arguments.
  HRESULT Run(const Job& aJob);
  // The held converter, or null after reporting error 28.
  TbPixelConverter* Converter();
  // Bytes an image of aSizeX x aSizeY pixels of the source (or destination) type needs; above
  // 32 bits when it cannot be held.
  ULONGLONG Needed(const TbPixelConverter& aConverter, bool aSource, LONG aSizeX, LONG aSizeY) const;
  static HRESULT Flag(ULONG aFlag, LONG* aValue);
};
