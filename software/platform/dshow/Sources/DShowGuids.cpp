/*
 * Defines the identifiers the streaming layer compares when it matches interfaces, media types and
 * classes. Apart from MEDIATYPE_Video and GUID_NULL, which are spelled out, they come from one
 * helper that varies a single field.
 */
#include "DShowFactory.h"
#include "DShowInterfaces.h"

namespace {
// Only the first field differs between results, so each number may be used once. Being constexpr,
// it lets the constants be set before any dynamic initialiser runs.
constexpr GUID Ours(ULONG aNumber) {
  // This layer's identifiers: one family, numbered.
  return GUID{aNumber, 0x7A1E, 0x4D53, {0x96, 0x0B, 0x56, 0x45, 0x58, 0x4C, 0x4F, 0x52}};
}
}  // namespace

const GUID MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID MEDIASUBTYPE_RGB24 = Ours(0x44530001);
const GUID MEDIASUBTYPE_RGB32 = Ours(0x44530002);
const GUID FORMAT_VideoInfo = Ours(0x44530003);
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID AMPROPSETID_Pin = Ours(0x44530004);
const GUID PIN_CATEGORY_CAPTURE = Ours(0x44530005);
const IID IID_IMediaSample = Ours(0x44530101);
const IID IID_IMemAllocator = Ours(0x44530102);
const IID IID_IMemInputPin = Ours(0x44530103);
const IID IID_IPin = Ours(0x44530104);
const IID IID_IQualityControl = Ours(0x44530105);
const IID IID_IAMStreamConfig = Ours(0x44530106);
const IID IID_IKsPropertySet = Ours(0x44530107);
const IID IID_ISpecifyPropertyPages = Ours(0x44530108);
const IID IID_IBaseFilter = Ours(0x44530109);
const CLSID CLSID_FilterMapper2 = Ours(0x44530201);
const CLSID CLSID_LegacyAmFilterCategory = Ours(0x44530202);
const IID IID_IFilterMapper2 = Ours(0x44530203);
