// The TbCamComp camera classes: the camera registry of the loaded plug-ins' models, and the
// camera components it hands out (a Camera Link camera also answers ITbCameraLink).
#pragma once

#include "ITbXMLDocument.h"
#include "TbGrabberInterfaces.h"

// {0AADCED2-0992-4748-8D4B-02C02F452C43}
inline const CLSID CLSID_TbCameraRegistry = {0x0AADCED2, 0x0992, 0x4748, {0x8D, 0x4B, 0x02, 0xC0, 0x2F, 0x45, 0x2C, 0x43}};
// {B77FC997-9035-4CCE-BC0B-EE71EE05DF91}
inline const CLSID CLSID_TbCameraInterface = {0xB77FC997, 0x9035, 0x4CCE, {0xBC, 0x0B, 0xEE, 0x71, 0xEE, 0x05, 0xDF, 0x91}};
// {31F4536B-101C-47A7-A1FE-F6B7598C8308}
inline const CLSID CLSID_TbCameraLink = {0x31F4536B, 0x101C, 0x47A7, {0xA1, 0xFE, 0xF6, 0xB7, 0x59, 0x8C, 0x83, 0x08}};

// ParamType: the declared numbering of parameter types.
enum : LONG {
  // The numbers are written out because clients receive them as plain LONG values from
  // ParameterType and ParameterTypeByIndex. Changing one would make existing clients misread a
  // parameter's type: a client that sees 9 takes it for a float.
  STRING_PARAMETER = 0, BYTE_PARAMETER = 1, CHAR_PARAMETER = 2, SHORT_PARAMETER = 3, USHORT_PARAMETER = 4,
  INT_PARAMETER = 5, UINT_PARAMETER = 6, LONG_PARAMETER = 7, ULONG_PARAMETER = 8, FLOAT_PARAMETER = 9,
  // INVALID_PARAMETER stands after the real types. A type added at 13 would take over its number,
  // so a new one needs a value that is not in use.
  DOUBLE_PARAMETER = 10, BOOL_PARAMETER = 11, ENUM_PARAMETER = 12, INVALID_PARAMETER = 13
};

// The camera as clients see it, whatever the model. Settings that many cameras share have
// properties of their own, and others are reached by name through Parameter. As in the image
// buffer's interface, the order of the methods fixes the vtable, so additions belong at the end,
// even where a related method stands far above.
struct ITbCameraInterface : IDispatch {
  static const IID& Iid() {
    // This IID names the exact vtable below, so a changed layout calls for a new interface with
    // its own IID.
    static const IID sIid = {0x43F2BC8D, 0x23E4, 0x44F2, {0xAA, 0xD4, 0x8A, 0xA0, 0x7A, 0x8F, 0x9C, 0x2A}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  // Objects arrive as bare IUnknown here, so the component has to find out at run time whether it
  // got a suitable one. The methods ending in 2 further down take the exact interface types
  // instead.
  virtual HRESULT Initialize(IUnknown* aGrabber, IUnknown* aLimits) = 0;
  virtual HRESULT GetPrivateHandle(LONG* aValue) = 0;
  // By COM's rules a returned interface pointer carries a reference, which the caller releases
  // when done.
  virtual HRESULT get_Grabber(IUnknown** aValue) = 0;
  virtual HRESULT UpdateToCamera() = 0;
  // Counterpart of LoadFromXML; both take the document as IUnknown, and SaveToXML2 and
  // LoadFromXML2 take it as ITbXMLDocument.
  virtual HRESULT SaveToXML(IUnknown* aDocument) = 0;
  virtual HRESULT ShowDialog() = 0;
  virtual HRESULT LoadFromXML(IUnknown* aDocument) = 0;
  virtual HRESULT get_ImageType(LONG* aValue) = 0;
  virtual HRESULT put_ImageType(LONG aValue) = 0;
  virtual HRESULT get_SizeX(LONG* aValue) = 0;
  virtual HRESULT put_SizeX(LONG aValue) = 0;
  virtual HRESULT get_SizeY(LONG* aValue) = 0;
  virtual HRESULT put_SizeY(LONG aValue) = 0;
  virtual HRESULT get_OffsetX(LONG* aValue) = 0;
  virtual HRESULT put_OffsetX(LONG aValue) = 0;
  virtual HRESULT get_OffsetY(LONG* aValue) = 0;
  virtual HRESULT put_OffsetY(LONG aValue) = 0;
  virtual HRESULT get_DecimationX(LONG* aValue) = 0;
  virtual HRESULT put_DecimationX(LONG aValue) = 0;
  virtual HRESULT get_DecimationY(LONG* aValue) = 0;
  virtual HRESULT put_DecimationY(LONG aValue) = 0;
  virtual HRESULT get_BinningX(LONG* aValue) = 0;
  virtual HRESULT put_BinningX(LONG aValue) = 0;
  virtual HRESULT get_TapQuantity(LONG* aValue) = 0;
  virtual HRESULT put_TapQuantity(LONG aValue) = 0;
  virtual HRESULT get_BlackLevel(LONG* aValue) = 0;
  virtual HRESULT put_BlackLevel(LONG aValue) = 0;
  virtual HRESULT get_SynchronizationMode(LONG* aValue) = 0;
  virtual HRESULT put_SynchronizationMode(LONG aValue) = 0;
  virtual HRESULT get_ExposureTime(LONG* aValue) = 0;
  virtual HRESULT put_ExposureTime(LONG aValue) = 0;
  // Frame rate is the one setting typed DOUBLE, so a client can ask for a fraction such as 7.5;
  // the other numeric properties are whole LONG values.
  virtual HRESULT get_FrameRate(DOUBLE* aValue) = 0;
  virtual HRESULT put_FrameRate(DOUBLE aValue) = 0;
  // A property with an index: the caller gives aIndex first and gets the value through the last
  // parameter. Its setter stands further down, after put_DigitalShift, and has to stay there to
  // keep its vtable slot.
  virtual HRESULT get_Gain(LONG aIndex, LONG* aValue) = 0;
  // With ParameterCount and ParameterNameByIndex this lets a client walk through the parameters of
  // a camera it knows nothing about, then read or write them by name.
  virtual HRESULT get_ParameterTypeByIndex(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_ParameterNameByIndex(LONG aIndex, BSTR* aValue) = 0;
  // A client can ask for the type first and so know what kind of value to put in the VARIANT for
  // Parameter.
  virtual HRESULT get_ParameterType(BSTR aName, LONG* aValue) = 0;
  // The VARIANT can carry a string, a number or a truth value, which lets one method serve the
  // different parameter types. The caller clears it after use, as COM expects for an output.
  virtual HRESULT get_Parameter(BSTR aName, VARIANT* aValue) = 0;
  // The VARIANT is passed by value, but a string inside it still belongs to the caller; an
  // implementation that wants to keep it has to copy it.
  virtual HRESULT put_Parameter(BSTR aName, VARIANT aValue) = 0;
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  virtual HRESULT get_PixelType(LONG* aValue) = 0;
  virtual HRESULT put_PixelType(LONG aValue) = 0;
  virtual HRESULT get_DigitalShift(LONG* aValue) = 0;
  virtual HRESULT put_DigitalShift(LONG aValue) = 0;
  // Same property as get_Gain, joined to it by DISPID 21 and not by position. The index comes
  // before the new value, as a property put requires the value to be last.
  virtual HRESULT put_Gain(LONG aIndex, LONG aValue) = 0;
  virtual HRESULT get_Offset(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT put_Offset(LONG aIndex, LONG aValue) = 0;
  virtual HRESULT get_TestPattern(LONG* aValue) = 0;
  virtual HRESULT put_TestPattern(LONG aValue) = 0;
  virtual HRESULT get_ImageFlip(LONG* aValue) = 0;
  virtual HRESULT put_ImageFlip(LONG aValue) = 0;
  // By COM's rules the caller owns the returned BSTR and frees it with SysFreeString; the same
  // goes for the three string getters after it.
  virtual HRESULT get_Vendor(BSTR* aValue) = 0;
  virtual HRESULT get_CameraModel(BSTR* aValue) = 0;
  virtual HRESULT get_ProductID(BSTR* aValue) = 0;
  virtual HRESULT get_SerialNumber(BSTR* aValue) = 0;
  virtual HRESULT ResetCamera() = 0;
  // Takes one call's flags, while StartGrabbing has none. The FLAG_ properties of this interface
  // supply values for aFlags to clients without the C++ headers.
  virtual HRESULT Grab(IUnknown* aChannel, IUnknown* aBuf, LONG aFlags) = 0;
  virtual HRESULT StartGrabbing(IUnknown* aChannel, IUnknown* aBuf) = 0;
  virtual HRESULT StopGrabbing(IUnknown* aChannel) = 0;
  // A property that takes an argument: the channel selects whose state is read, so one camera can
  // give different answers for different channels.
  virtual HRESULT get_IsStarted(IUnknown* aChannel, LONG* aValue) = 0;
  virtual HRESULT get_IsStopped(IUnknown* aChannel, LONG* aValue) = 0;
  virtual HRESULT get_ParameterCount(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_NO_FLUSH(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_NO_WAIT(LONG* aValue) = 0;
  // Start of the typed forms. They were given new names and places after the older methods, so the
  // slots above them keep their positions. A typed pointer lets the C++ compiler reject a wrong
  // object that the IUnknown form would accept.
  virtual HRESULT get_Grabber2(ITbGrabber** aValue) = 0;
  virtual HRESULT SaveToXML2(ITbXMLDocument* aDocument) = 0;
  virtual HRESULT LoadFromXML2(ITbXMLDocument* aDocument) = 0;
  // The buffer is the component interface ITbImageBuffer, not the C++ class TbImageBuffer that
  // lies behind it.
  virtual HRESULT Grab2(ITbChannel* aChannel, ITbImageBuffer* aBuf, LONG aFlags) = 0;
  virtual HRESULT StartGrabbing2(ITbChannel* aChannel, ITbImageBuffer* aBuf) = 0;
  virtual HRESULT StopGrabbing2(ITbChannel* aChannel) = 0;
  virtual HRESULT get_IsStarted2(ITbChannel* aChannel, LONG* aValue) = 0;
  virtual HRESULT get_IsStopped2(ITbChannel* aChannel, LONG* aValue) = 0;
  // Read-only, unlike PixelType, so a client changes it just indirectly.
  virtual HRESULT get_EffectivePixelType(LONG* aValue) = 0;
  virtual HRESULT get_DecimationBlockX(LONG* aValue) = 0;
  virtual HRESULT put_DecimationBlockX(LONG aValue) = 0;
  virtual HRESULT get_DecimationBlockY(LONG* aValue) = 0;
  virtual HRESULT put_DecimationBlockY(LONG aValue) = 0;

 protected:
  // Protected and not virtual, so the vtable holds interface methods alone and lifetime stays with
  // AddRef and Release.
  ~ITbCameraInterface() = default;
};

// The additional interface of a Camera Link camera. A client holding ITbCameraInterface gets it
// with QueryInterface, which fails for a camera that does not offer it, so the result must be
// checked before use.
struct ITbCameraLink : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0xCD896F48, 0x319F, 0x4108, {0x81, 0xE3, 0x1E, 0x5A, 0x92, 0xB3, 0x93, 0x1E}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  // A LONG pair like the camera interface's settings, but reached through this interface's own
  // dispatch table, where it has DISPID 1.
  virtual HRESULT get_SerialSelectFunction(LONG* aValue) = 0;
  virtual HRESULT put_SerialSelectFunction(LONG aValue) = 0;
  // "Initialize" and "Initialize2" by name; named apart in C++ from the camera interface's.
  virtual HRESULT InitializeLink(IUnknown* aGrabber) = 0;
  virtual HRESULT get_DataValidEnabled(LONG* aValue) = 0;
  virtual HRESULT put_DataValidEnabled(LONG aValue) = 0;
  // Typed form of InitializeLink; its place at the end leaves the earlier slots where they were.
  virtual HRESULT InitializeLink2(ITbGrabber* aGrabber) = 0;

 protected:
  ~ITbCameraLink() = default;
};

// Works like a cursor over the known cameras. CreateCamera and Name take no camera ID, so which
// camera they mean has to come from an earlier call such as SelectCamera or one of the Find
// methods. Two clients that share a registry object can therefore disturb each other's choice.
struct ITbCameraRegistry : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0xAA4ABA03, 0xF6F4, 0x4BB2, {0x80, 0xCA, 0xC1, 0xBA, 0x17, 0xC5, 0x67, 0xBB}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT SelectCamera(LONG aCameraID) = 0;
  // Delivers the count as a return value, so it serves as a function in script, though it is a
  // method and not a property.
  virtual HRESULT CountCameras(LONG aID, LONG* aCount) = 0;
  // There is no output parameter, so the caller learns the outcome from the HRESULT alone and
  // should check it before creating a camera.
  virtual HRESULT FindCameraByID(LONG aID) = 0;
  virtual HRESULT FindCameraByName(BSTR aName) = 0;
  // Continues a search, so it makes sense after FindCameraByID; the ID is passed again on each
  // step.
  virtual HRESULT FindNextCameraByID(LONG aID) = 0;
  virtual HRESULT FindNextCameraByName(BSTR aName) = 0;
  // The new camera comes back as IUnknown, and a C++ client has to query it for
  // ITbCameraInterface. CreateCamera2 saves that step.
  virtual HRESULT CreateCamera(IUnknown* aGrabber, IUnknown** aCamera) = 0;
  virtual HRESULT get_Name(BSTR* aValue) = 0;
  // Makes one camera ID out of two parts, so clients need not know how the parts are combined.
  virtual HRESULT GetCameraID(LONG aModId, LONG aSubId, LONG* aValue) = 0;
  virtual HRESULT CreateCamera2(ITbGrabber* aGrabber, ITbCameraInterface** aCamera) = 0;

 protected:
  ~ITbCameraRegistry() = default;
};

// DISPID 45 is not used.
inline const tbcom::DispTable& ITbCameraInterface::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbCameraInterface;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  constexpr WORD PUT = DISPATCH_PROPERTYPUT;
  // Rows follow the vtable and not the DISPIDs, which is why the numbers jump: Gain's getter has
  // 21, the next row 36, and Gain's setter is 21 again some rows later. A number must be unique
  // per property, not per row, so look through the whole table before choosing one; the highest in
  // use is 56.
  static const tbcom::DispTable sTable = {
      Member<&I::Initialize>("Initialize", 1, DISPATCH_METHOD),
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 2, DISPATCH_METHOD, RETVAL),
      Member<&I::get_Grabber>("Grabber", 3, GET, RETVAL),
      Member<&I::UpdateToCamera>("UpdateToCamera", 4, DISPATCH_METHOD),
      Member<&I::SaveToXML>("SaveToXML", 5, DISPATCH_METHOD),
      Member<&I::ShowDialog>("ShowDialog", 6, DISPATCH_METHOD),
      Member<&I::LoadFromXML>("LoadFromXML", 7, DISPATCH_METHOD),
      Member<&I::get_ImageType>("ImageType", 8, GET, RETVAL),
      Member<&I::put_ImageType>("ImageType", 8, PUT),
      Member<&I::get_SizeX>("SizeX", 9, GET, RETVAL),
      Member<&I::put_SizeX>("SizeX", 9, PUT),
      Member<&I::get_SizeY>("SizeY", 10, GET, RETVAL),
      Member<&I::put_SizeY>("SizeY", 10, PUT),
      Member<&I::get_OffsetX>("OffsetX", 11, GET, RETVAL),
      Member<&I::put_OffsetX>("OffsetX", 11, PUT),
      Member<&I::get_OffsetY>("OffsetY", 12, GET, RETVAL),
      Member<&I::put_OffsetY>("OffsetY", 12, PUT),
      Member<&I::get_DecimationX>("DecimationX", 13, GET, RETVAL),
      Member<&I::put_DecimationX>("DecimationX", 13, PUT),
      Member<&I::get_DecimationY>("DecimationY", 14, GET, RETVAL),
      Member<&I::put_DecimationY>("DecimationY", 14, PUT),
      Member<&I::get_BinningX>("BinningX", 15, GET, RETVAL),
      Member<&I::put_BinningX>("BinningX", 15, PUT),
      Member<&I::get_TapQuantity>("TapQuantity", 16, GET, RETVAL),
      Member<&I::put_TapQuantity>("TapQuantity", 16, PUT),
      Member<&I::get_BlackLevel>("BlackLevel", 17, GET, RETVAL),
      Member<&I::put_BlackLevel>("BlackLevel", 17, PUT),
      Member<&I::get_SynchronizationMode>("SynchronizationMode", 18, GET, RETVAL),
      Member<&I::put_SynchronizationMode>("SynchronizationMode", 18, PUT),
      Member<&I::get_ExposureTime>("ExposureTime", 19, GET, RETVAL),
      Member<&I::put_ExposureTime>("ExposureTime", 19, PUT),
      Member<&I::get_FrameRate>("FrameRate", 20, GET, RETVAL),
      Member<&I::put_FrameRate>("FrameRate", 20, PUT),
      Member<&I::get_Gain>("Gain", 21, GET, RETVAL),
      Member<&I::get_ParameterTypeByIndex>("ParameterTypeByIndex", 36, GET, RETVAL),
      Member<&I::get_ParameterNameByIndex>("ParameterNameByIndex", 37, GET, RETVAL),
      Member<&I::get_ParameterType>("ParameterType", 38, GET, RETVAL),
      Member<&I::get_Parameter>("Parameter", 39, GET, RETVAL),
      Member<&I::put_Parameter>("Parameter", 39, PUT),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 40, DISPATCH_METHOD),
      Member<&I::get_PixelType>("PixelType", 41, GET, RETVAL),
      Member<&I::put_PixelType>("PixelType", 41, PUT),
      Member<&I::get_DigitalShift>("DigitalShift", 42, GET, RETVAL),
      Member<&I::put_DigitalShift>("DigitalShift", 42, PUT),
      Member<&I::put_Gain>("Gain", 21, PUT),
      Member<&I::get_Offset>("Offset", 22, GET, RETVAL),
      Member<&I::put_Offset>("Offset", 22, PUT),
      Member<&I::get_TestPattern>("TestPattern", 23, GET, RETVAL),
      Member<&I::put_TestPattern>("TestPattern", 23, PUT),
      Member<&I::get_ImageFlip>("ImageFlip", 24, GET, RETVAL),
      Member<&I::put_ImageFlip>("ImageFlip", 24, PUT),
      Member<&I::get_Vendor>("Vendor", 25, GET, RETVAL),
      Member<&I::get_CameraModel>("CameraModel", 26, GET, RETVAL),
      Member<&I::get_ProductID>("ProductID", 27, GET, RETVAL),
      Member<&I::get_SerialNumber>("SerialNumber", 28, GET, RETVAL),
      Member<&I::ResetCamera>("ResetCamera", 29, DISPATCH_METHOD),
      Member<&I::Grab>("Grab", 30, DISPATCH_METHOD),
      Member<&I::StartGrabbing>("StartGrabbing", 31, DISPATCH_METHOD),
      Member<&I::StopGrabbing>("StopGrabbing", 32, DISPATCH_METHOD),
      Member<&I::get_IsStarted>("IsStarted", 33, GET, RETVAL),
      Member<&I::get_IsStopped>("IsStopped", 34, GET, RETVAL),
      Member<&I::get_ParameterCount>("ParameterCount", 35, GET, RETVAL),
      Member<&I::get_FLAG_NO_FLUSH>("FLAG_NO_FLUSH", 43, GET, RETVAL),
      Member<&I::get_FLAG_NO_WAIT>("FLAG_NO_WAIT", 44, GET, RETVAL),
      Member<&I::get_Grabber2>("Grabber2", 46, GET, RETVAL),
      Member<&I::SaveToXML2>("SaveToXML2", 47, DISPATCH_METHOD),
      Member<&I::LoadFromXML2>("LoadFromXML2", 48, DISPATCH_METHOD),
      Member<&I::Grab2>("Grab2", 49, DISPATCH_METHOD),
      Member<&I::StartGrabbing2>("StartGrabbing2", 50, DISPATCH_METHOD),
      Member<&I::StopGrabbing2>("StopGrabbing2", 51, DISPATCH_METHOD),
      Member<&I::get_IsStarted2>("IsStarted2", 52, GET, RETVAL),
      Member<&I::get_IsStopped2>("IsStopped2", 53, GET, RETVAL),
      Member<&I::get_EffectivePixelType>("EffectivePixelType", 54, GET, RETVAL),
      Member<&I::get_DecimationBlockX>("DecimationBlockX", 55, GET, RETVAL),
      Member<&I::put_DecimationBlockX>("DecimationBlockX", 55, PUT),
      Member<&I::get_DecimationBlockY>("DecimationBlockY", 56, GET, RETVAL),
      Member<&I::put_DecimationBlockY>("DecimationBlockY", 56, PUT),
  };
  // Built at the first call and shared by later ones, so callers must not assume a copy of their
  // own.
  return sTable;
}

inline const tbcom::DispTable& ITbCameraLink::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbCameraLink;
  // DISPIDs have meaning just within one interface: 1 is SerialSelectFunction here but Initialize
  // on the camera interface. The name Initialize likewise leads to 2 here and takes one argument,
  // where the camera's takes two. A script client has to hold the right interface before it calls.
  static const tbcom::DispTable sTable = {
      Member<&I::get_SerialSelectFunction>("SerialSelectFunction", 1, DISPATCH_PROPERTYGET, RETVAL),
      Member<&I::put_SerialSelectFunction>("SerialSelectFunction", 1, DISPATCH_PROPERTYPUT),
      Member<&I::InitializeLink>("Initialize", 2, DISPATCH_METHOD),
      Member<&I::get_DataValidEnabled>("DataValidEnabled", 3, DISPATCH_PROPERTYGET, RETVAL),
      Member<&I::put_DataValidEnabled>("DataValidEnabled", 3, DISPATCH_PROPERTYPUT),
      Member<&I::InitializeLink2>("Initialize2", 4, DISPATCH_METHOD),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbCameraRegistry::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbCameraRegistry;
  // DISPIDs 1 to 10 follow the vtable order. The search methods have no RETVAL, so script gets no
  // value from them and sees a failure as an error. CreateCamera and CreateCamera2 hand back the
  // new camera as the call's result, leaving the grabber as the one argument script passes.
  static const tbcom::DispTable sTable = {
      Member<&I::SelectCamera>("SelectCamera", 1, DISPATCH_METHOD),
      Member<&I::CountCameras>("CountCameras", 2, DISPATCH_METHOD, RETVAL),
      Member<&I::FindCameraByID>("FindCameraByID", 3, DISPATCH_METHOD),
      Member<&I::FindCameraByName>("FindCameraByName", 4, DISPATCH_METHOD),
      Member<&I::FindNextCameraByID>("FindNextCameraByID", 5, DISPATCH_METHOD),
      Member<&I::FindNextCameraByName>("FindNextCameraByName", 6, DISPATCH_METHOD),
      Member<&I::CreateCamera>("CreateCamera", 7, DISPATCH_METHOD, RETVAL),
      Member<&I::get_Name>("Name", 8, DISPATCH_PROPERTYGET, RETVAL),
      Member<&I::GetCameraID>("GetCameraID", 9, DISPATCH_METHOD, RETVAL),
      Member<&I::CreateCamera2>("CreateCamera2", 10, DISPATCH_METHOD, RETVAL),
  };
  return sTable;
}
