// The DirectShow records a source filter and its downstream speak: media types with their
// video format block, sample times, allocator properties, and the GUIDs and results they use.
// The filter's own GUIDs come with the filter; these GUIDs are this layer's.
#pragma once

#include <cstddef>

#include "ComBase.h"
#include "MfcTypes.h"  // RECT, shared with the property pages' dialogs
#include "Win32Bitmap.h"
#include "Win32Types.h"

using REFERENCE_TIME = LONGLONG;

extern const GUID MEDIATYPE_Video;  // {73646976-0000-0010-8000-00AA00389B71}
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID MEDIASUBTYPE_RGB32;
extern const GUID FORMAT_VideoInfo;
extern const GUID GUID_NULL;
extern const GUID AMPROPSETID_Pin;
extern const GUID PIN_CATEGORY_CAPTURE;

inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = TbHr(0x00040103u);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = TbHr(0x80040211u);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = TbHr(0x8004022Au);
inline constexpr HRESULT E_PROP_SET_UNSUPPORTED = TbHr(0x80070492u);
inline constexpr HRESULT E_PROP_ID_UNSUPPORTED = TbHr(0x80070490u);
inline constexpr DWORD AMPROPERTY_PIN_CATEGORY = 0;
inline constexpr DWORD KSPROPERTY_SUPPORT_GET = 1;

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  UCHAR* pbFormat;
};

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40);
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48);

struct TRUECOLORINFO {
  DWORD dwBitMasks[3];
  RGBQUAD bmiColors[256];
};

// The video format block with room for a palette or bit masks.
struct VIDEOINFO {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
  union {
    RGBQUAD bmiColors[256];
    DWORD dwBitMasks[3];
    TRUECOLORINFO TrueColorInfo;
  };
};
static_assert(sizeof(VIDEOINFO) == 1128);
static_assert(offsetof(VIDEOINFO, bmiHeader) == 48);
static_assert(offsetof(VIDEOINFO, bmiColors) == 88);

struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};
