// The TbCamComp grabber class: the acquisition side of one device, over the communication
// components of TbComComp (device, channel, performance monitor) and the image buffer.
#pragma once

#include "TbCamCompInterfaces.h"
#include "TbComCompInterfaces.h"
#include "TbDeviceInterfaces.h"

// {B155C26E-FCCD-4597-B2F6-40BEB0B54E33}
inline const CLSID CLSID_TbGrabber = {0xB155C26E, 0xFCCD, 0x4597, {0xB2, 0xF6, 0x40, 0xBE, 0xB0, 0xB5, 0x4E, 0x33}};
// The camera interface a grabber links to: asked for by this identifier, its private handle
// read by name.
// {43F2BC8D-23E4-44F2-AAD4-8AA07A8F9C2A}
inline const IID IID_TbGrabberLinkCamera = {0x43F2BC8D, 0x23E4, 0x44F2, {0xAA, 0xD4, 0x8A, 0xA0, 0x7A, 0x8F, 0x9C, 0x2A}};

// Every integer is a COM long.
struct ITbGrabber : IDispatch {
  // Names the interface for QueryInterface and CoCreateInstance. The identifier is a local static
  // of an inline function, so the whole program shares one object and the returned reference stays
  // valid for the life of the module.
  static const IID& Iid() {
    static const IID sIid = {0x24C16518, 0x8F89, 0x49E7, {0xAE, 0x25, 0xFE, 0x47, 0x38, 0xE5, 0xE6, 0xA8}};
    return sIid;
  }
  // Declared here and defined below the struct, because the table takes the address of every
  // member listed here. A method added to the interface needs an entry there too, or it can be
  // called through the virtual table but not by name.
  static const tbcom::DispTable& DispatchTable();

  // From here on the order of declaration is the binary contract: a compiled client calls by slot
  // number. Inserting, removing or reordering a method shifts every later slot, so new members
  // belong at the end. The value returned here is a token for the handle table, not an address,
  // which is how a pointer's owner can be named in a LONG.
  virtual HRESULT GetPrivateHandle(LONG* aValue) = 0;
  // The FLAG_ members are constants offered as read-only properties, so that a script can fetch
  // the bits it passes as aFlags by name. They have no put counterpart.
  virtual HRESULT get_FLAG_NO_WAIT(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_NO_FLUSH(LONG* aValue) = 0;
  // Takes the device as a plain IUnknown; Initialize2 is the same step with the device interface
  // in its signature. Calling it again on a component in use replaces the grabber behind it, and a
  // camera made for the earlier one then reports that it is not initialized.
  virtual HRESULT Initialize(IUnknown* aDevice) = 0;
  // The camera stays an IUnknown here and in the next two members, which have no typed twin. The
  // camera is recognised by the link identifier at the top of this header, so this header need not
  // name a camera interface.
  virtual HRESULT LinkTo(IUnknown* aCamera) = 0;
  virtual HRESULT UnlinkFrom(IUnknown* aCamera) = 0;
  // A property with an argument: the camera comes first and the answer last. In Automation the
  // return value is the last parameter, so any further argument would have to go before aValue.
  virtual HRESULT get_IsLinkedTo(IUnknown* aCamera, LONG* aValue) = 0;
  // Start of the image settings. Each is a get and put pair that shares one name and one DISPID in
  // the table, told apart by the invoke flag alone. None takes a channel, so a value applies to
  // the grabber as a whole.
  virtual HRESULT get_OffsetX(LONG* aValue) = 0;
  virtual HRESULT put_OffsetX(LONG aValue) = 0;
  virtual HRESULT get_OffsetY(LONG* aValue) = 0;
  virtual HRESULT put_OffsetY(LONG aValue) = 0;
  virtual HRESULT get_SizeX(LONG* aValue) = 0;
  virtual HRESULT put_SizeX(LONG aValue) = 0;
  virtual HRESULT get_SizeY(LONG* aValue) = 0;
  virtual HRESULT put_SizeY(LONG aValue) = 0;
  virtual HRESULT get_DecimationX(LONG* aValue) = 0;
  virtual HRESULT put_DecimationX(LONG aValue) = 0;
  virtual HRESULT get_DecimationY(LONG* aValue) = 0;
  virtual HRESULT put_DecimationY(LONG aValue) = 0;
  virtual HRESULT get_PixelDepth(LONG* aValue) = 0;
  virtual HRESULT put_PixelDepth(LONG aValue) = 0;
  virtual HRESULT get_TapQuantity(LONG* aValue) = 0;
  virtual HRESULT put_TapQuantity(LONG aValue) = 0;
  // On and off settings travel as LONG, not as VARIANT_BOOL. Test such a value against zero and
  // don't compare it with VARIANT_TRUE, which is -1.
  virtual HRESULT get_RGBEnabled(LONG* aValue) = 0;
  virtual HRESULT put_RGBEnabled(LONG aValue) = 0;
  virtual HRESULT get_Interlaced(LONG* aValue) = 0;
  virtual HRESULT put_Interlaced(LONG aValue) = 0;
  virtual HRESULT get_Normalized(LONG* aValue) = 0;
  virtual HRESULT put_Normalized(LONG aValue) = 0;
  virtual HRESULT get_ImageGenerator(LONG* aValue) = 0;
  virtual HRESULT put_ImageGenerator(LONG aValue) = 0;
  virtual HRESULT get_ForceSingleShot(LONG* aValue) = 0;
  virtual HRESULT put_ForceSingleShot(LONG aValue) = 0;
  virtual HRESULT get_LineScan(LONG* aValue) = 0;
  virtual HRESULT put_LineScan(LONG aValue) = 0;
  virtual HRESULT get_FrameSkip(LONG* aValue) = 0;
  virtual HRESULT put_FrameSkip(LONG aValue) = 0;
  // Neither of these two takes an argument, so what is loaded or saved can't be chosen by the
  // caller; only the HRESULT tells whether it worked.
  virtual HRESULT LoadConfig() = 0;
  virtual HRESULT SaveConfig() = 0;
  // Connection is a state of the grabber, while starting and stopping below are asked for one
  // channel. That is why this property has no channel argument and the next two do.
  virtual HRESULT get_IsConnected(LONG* aValue) = 0;
  virtual HRESULT get_IsStarted(IUnknown* aChannel, LONG* aValue) = 0;
  virtual HRESULT get_IsStopped(IUnknown* aChannel, LONG* aValue) = 0;
  // Object results follow the COM rule: the pointer handed out carries a reference that the caller
  // must release. The caller also has to query this IUnknown for the interface it wants, a step
  // the typed forms further down save.
  virtual HRESULT get_PerformanceMonitor(IUnknown** aValue) = 0;
  virtual HRESULT get_Device(IUnknown** aValue) = 0;
  virtual HRESULT get_ImageSize(LONG* aValue) = 0;
  virtual HRESULT put_ImageSize(LONG aValue) = 0;
  // The configuration is an object and aIndex goes with it as a plain number. Connect2 has the
  // same arguments with a typed configuration, and Connect3 adds flags to that.
  virtual HRESULT Connect(IUnknown* aConfig, LONG aIndex) = 0;
  virtual HRESULT Disconnect() = 0;
  // The buffer is the caller's object and is passed in, not returned: there is no out parameter,
  // so the HRESULT is the only direct answer. The flags are the values read from the FLAG_
  // properties.
  virtual HRESULT Grab(IUnknown* aChannel, IUnknown* aBuf, LONG aFlags) = 0;
  // Takes no flags, unlike Grab. The matching stop names the channel alone, so a caller must keep
  // the channel but need not present the buffer again.
  virtual HRESULT StartGrabbing(IUnknown* aChannel, IUnknown* aBuf) = 0;
  virtual HRESULT StopGrabbing(IUnknown* aChannel) = 0;
  // The counterpart of GetPrivateHandle: aValue is a token of the handle table and aDelete tells
  // whether the component takes over the object's deletion. A zero token is accepted and leaves
  // the component without a grabber, after which the camera registry refuses to make a camera for
  // it.
  virtual HRESULT SetPrivateHandle(LONG aValue, LONG aDelete) = 0;
  virtual HRESULT get_IsMulticastSlave(LONG* aValue) = 0;
  virtual HRESULT get_Packed(LONG* aValue) = 0;
  virtual HRESULT put_Packed(LONG aValue) = 0;
  // From here to StopGrabbing2 the earlier object-taking members return with real interface types.
  // They carry a 2 because dispatch finds members by name, where C++ overloads of one name could
  // not be told apart. The untyped forms keep their slots for clients built against them.
  virtual HRESULT Initialize2(ITbDevice* aDevice) = 0;
  virtual HRESULT get_IsStarted2(ITbChannel* aChannel, LONG* aValue) = 0;
  virtual HRESULT get_IsStopped2(ITbChannel* aChannel, LONG* aValue) = 0;
  // Hands out the monitor's own interface, so no query is needed. The reference still belongs to
  // the caller.
  virtual HRESULT get_PerformanceMonitor2(ITbPerfMonitor** aValue) = 0;
  virtual HRESULT get_Device2(ITbDevice** aValue) = 0;
  virtual HRESULT Connect2(ITbConfig* aConfig, LONG aIndex) = 0;
  virtual HRESULT Grab2(ITbChannel* aChannel, ITbImageBuffer* aBuf, LONG aFlags) = 0;
  virtual HRESULT StartGrabbing2(ITbChannel* aChannel, ITbImageBuffer* aBuf) = 0;
  virtual HRESULT StopGrabbing2(ITbChannel* aChannel) = 0;
  // Two further flags, apart from the first two because the slots in between were already taken.
  // They are read in the same way.
  virtual HRESULT get_FLAG_REUSE_SETTINGS(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_GRAB_RECORDING(LONG* aValue) = 0;
  virtual HRESULT get_InterlacedFieldMode(LONG* aValue) = 0;
  virtual HRESULT put_InterlacedFieldMode(LONG aValue) = 0;
  virtual HRESULT get_GPIOTrigger(LONG* aValue) = 0;
  virtual HRESULT put_GPIOTrigger(LONG aValue) = 0;
  // A setting held for one channel. In the put form the channel is the index and the new value
  // comes last, as Automation requires of a property put; swapping the two would break calls by
  // name.
  virtual HRESULT get_AutoInternalRetrigger(IUnknown* aChannel, LONG* aValue) = 0;
  virtual HRESULT put_AutoInternalRetrigger(IUnknown* aChannel, LONG aValue) = 0;
  virtual HRESULT get_AutoInternalRetrigger2(ITbChannel* aChannel, LONG* aValue) = 0;
  virtual HRESULT put_AutoInternalRetrigger2(ITbChannel* aChannel, LONG aValue) = 0;
  // Indexed by channel in the same way, with the typed pair right after the untyped one. Here each
  // untyped member is followed by its typed twin, unlike the first block, where the twins come
  // much later.
  virtual HRESULT get_PipeCount(IUnknown* aChannel, LONG* aValue) = 0;
  virtual HRESULT put_PipeCount(IUnknown* aChannel, LONG aValue) = 0;
  virtual HRESULT get_PipeCount2(ITbChannel* aChannel, LONG* aValue) = 0;
  virtual HRESULT put_PipeCount2(ITbChannel* aChannel, LONG aValue) = 0;
  // Mind the order of the two LONG arguments: the trigger switch comes before the flags. Both have
  // the same type, so the compiler accepts a swapped call.
  virtual HRESULT StartContinuous(IUnknown* aChannel, LONG aTriggerNow, LONG aFlags) = 0;
  virtual HRESULT StartContinuous2(ITbChannel* aChannel, LONG aTriggerNow, LONG aFlags) = 0;
  // Here the flags come before the quantity, the reverse of StartContinuous, where the flags are
  // last. Copying an argument list from one to the other compiles and passes the wrong numbers.
  virtual HRESULT Trigger(IUnknown* aChannel, LONG aFlags, LONG aQuantity) = 0;
  virtual HRESULT Trigger2(ITbChannel* aChannel, LONG aFlags, LONG aQuantity) = 0;
  // Recording has its own start, stop and query for a channel, separate from those for grabbing.
  // No buffer is passed, unlike in StartGrabbing.
  virtual HRESULT StartRecording(IUnknown* aChannel, LONG aFlags) = 0;
  virtual HRESULT StartRecording2(ITbChannel* aChannel, LONG aFlags) = 0;
  virtual HRESULT StopRecording(IUnknown* aChannel) = 0;
  virtual HRESULT StopRecording2(ITbChannel* aChannel) = 0;
  virtual HRESULT get_IsRecording(IUnknown* aChannel, LONG* aValue) = 0;
  virtual HRESULT get_IsRecording2(ITbChannel* aChannel, LONG* aValue) = 0;
  // Back to settings of the whole grabber: from here to the pixel inversion no member takes a
  // channel.
  virtual HRESULT get_WaterLevel(LONG* aValue) = 0;
  virtual HRESULT put_WaterLevel(LONG aValue) = 0;
  virtual HRESULT get_BadImagePassthrough(LONG* aValue) = 0;
  virtual HRESULT put_BadImagePassthrough(LONG aValue) = 0;
  virtual HRESULT get_IgnoreMissingPackets(LONG* aValue) = 0;
  virtual HRESULT put_IgnoreMissingPackets(LONG aValue) = 0;
  virtual HRESULT get_PixelShifting(LONG* aValue) = 0;
  virtual HRESULT put_PixelShifting(LONG aValue) = 0;
  virtual HRESULT get_PortMapping(LONG* aValue) = 0;
  virtual HRESULT put_PortMapping(LONG aValue) = 0;
  virtual HRESULT get_PixelInversion(LONG* aValue) = 0;
  virtual HRESULT put_PixelInversion(LONG aValue) = 0;
  virtual HRESULT get_ChannelPerformanceMonitor(IUnknown* aChannel, IUnknown** aValue) = 0;
  // Typed in its channel only: the result is still an IUnknown, unlike that of
  // get_PerformanceMonitor2, so the caller has to query it for the monitor interface.
  virtual HRESULT get_ChannelPerformanceMonitor2(ITbChannel* aChannel, IUnknown** aValue) = 0;
  virtual HRESULT get_DecimationBlockX(LONG* aValue) = 0;
  virtual HRESULT put_DecimationBlockX(LONG aValue) = 0;
  virtual HRESULT get_DecimationBlockY(LONG* aValue) = 0;
  virtual HRESULT put_DecimationBlockY(LONG aValue) = 0;
  virtual HRESULT get_UndefinedSizeX(LONG* aValue) = 0;
  virtual HRESULT put_UndefinedSizeX(LONG aValue) = 0;
  virtual HRESULT get_UndefinedSizeY(LONG* aValue) = 0;
  virtual HRESULT put_UndefinedSizeY(LONG aValue) = 0;
  virtual HRESULT get_ImageSequenceInData(LONG* aValue) = 0;
  virtual HRESULT put_ImageSequenceInData(LONG aValue) = 0;
  // Names only the channel, so a grab is given up by where it runs and not by its buffer.
  virtual HRESULT AbortGrab(IUnknown* aChannel) = 0;
  virtual HRESULT AbortGrab2(ITbChannel* aChannel) = 0;
  virtual HRESULT get_MaximumPendingResends(LONG* aValue) = 0;
  virtual HRESULT put_MaximumPendingResends(LONG aValue) = 0;
  // Exists in a typed form only. The 3 marks it as the successor of Connect2, from which it
  // differs by the added flags.
  virtual HRESULT Connect3(ITbConfig* aConfig, LONG aIndex, LONG aFlags) = 0;
  // Ends what StartContinuous began, again by channel. This pair closes the virtual table; a new
  // method goes after it and takes the next DISPID, 0x58.
  virtual HRESULT StopContinuous(IUnknown* aChannel) = 0;
  virtual HRESULT StopContinuous2(ITbChannel* aChannel) = 0;

 protected:
  // Protected and not virtual: a client can't delete the object through this interface and has to
  // call Release, and no destructor slot is added behind the methods.
  ~ITbGrabber() = default;
};

// The DISPIDs follow the virtual table from 1; 0x28 to 0x2A are not used.
inline const tbcom::DispTable& ITbGrabber::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbGrabber;
  // Short names for the two property flags keep each entry on one line. WORD is the type in which
  // IDispatch::Invoke receives its flags.
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  constexpr WORD PUT = DISPATCH_PROPERTYPUT;
  // Built once, on the first call. A property that can be written has two entries with the same
  // name and number, as SizeX has 0x0A for both GET and PUT; with different numbers, a client that
  // looked up the name once could reach only one of them. RETVAL stands on every entry whose last
  // parameter is an out pointer and on no other, so it must follow the signature. Numbers in use
  // must stay, since clients may have stored them: Initialize2 is 0x27 and the next entry 0x2B.
  static const tbcom::DispTable sTable = {
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 0x01, DISPATCH_METHOD, RETVAL),
      Member<&I::get_FLAG_NO_WAIT>("FLAG_NO_WAIT", 0x02, GET, RETVAL),
      Member<&I::get_FLAG_NO_FLUSH>("FLAG_NO_FLUSH", 0x03, GET, RETVAL),
      Member<&I::Initialize>("Initialize", 0x04, DISPATCH_METHOD),
      Member<&I::LinkTo>("LinkTo", 0x05, DISPATCH_METHOD),
      Member<&I::UnlinkFrom>("UnlinkFrom", 0x06, DISPATCH_METHOD),
      Member<&I::get_IsLinkedTo>("IsLinkedTo", 0x07, GET, RETVAL),
      Member<&I::get_OffsetX>("OffsetX", 0x08, GET, RETVAL),
      Member<&I::put_OffsetX>("OffsetX", 0x08, PUT),
      Member<&I::get_OffsetY>("OffsetY", 0x09, GET, RETVAL),
      Member<&I::put_OffsetY>("OffsetY", 0x09, PUT),
      Member<&I::get_SizeX>("SizeX", 0x0A, GET, RETVAL),
      Member<&I::put_SizeX>("SizeX", 0x0A, PUT),
      Member<&I::get_SizeY>("SizeY", 0x0B, GET, RETVAL),
      Member<&I::put_SizeY>("SizeY", 0x0B, PUT),
      Member<&I::get_DecimationX>("DecimationX", 0x0C, GET, RETVAL),
      Member<&I::put_DecimationX>("DecimationX", 0x0C, PUT),
      Member<&I::get_DecimationY>("DecimationY", 0x0D, GET, RETVAL),
      Member<&I::put_DecimationY>("DecimationY", 0x0D, PUT),
      Member<&I::get_PixelDepth>("PixelDepth", 0x0E, GET, RETVAL),
      Member<&I::put_PixelDepth>("PixelDepth", 0x0E, PUT),
      Member<&I::get_TapQuantity>("TapQuantity", 0x0F, GET, RETVAL),
      Member<&I::put_TapQuantity>("TapQuantity", 0x0F, PUT),
      Member<&I::get_RGBEnabled>("RGBEnabled", 0x10, GET, RETVAL),
      Member<&I::put_RGBEnabled>("RGBEnabled", 0x10, PUT),
      Member<&I::get_Interlaced>("Interlaced", 0x11, GET, RETVAL),
      Member<&I::put_Interlaced>("Interlaced", 0x11, PUT),
      Member<&I::get_Normalized>("Normalized", 0x12, GET, RETVAL),
      Member<&I::put_Normalized>("Normalized", 0x12, PUT),
      Member<&I::get_ImageGenerator>("ImageGenerator", 0x13, GET, RETVAL),
      Member<&I::put_ImageGenerator>("ImageGenerator", 0x13, PUT),
      Member<&I::get_ForceSingleShot>("ForceSingleShot", 0x14, GET, RETVAL),
      Member<&I::put_ForceSingleShot>("ForceSingleShot", 0x14, PUT),
      Member<&I::get_LineScan>("LineScan", 0x15, GET, RETVAL),
      Member<&I::put_LineScan>("LineScan", 0x15, PUT),
      Member<&I::get_FrameSkip>("FrameSkip", 0x16, GET, RETVAL),
      Member<&I::put_FrameSkip>("FrameSkip", 0x16, PUT),
      Member<&I::LoadConfig>("LoadConfig", 0x17, DISPATCH_METHOD),
      Member<&I::SaveConfig>("SaveConfig", 0x18, DISPATCH_METHOD),
      Member<&I::get_IsConnected>("IsConnected", 0x19, GET, RETVAL),
      Member<&I::get_IsStarted>("IsStarted", 0x1A, GET, RETVAL),
      Member<&I::get_IsStopped>("IsStopped", 0x1B, GET, RETVAL),
      Member<&I::get_PerformanceMonitor>("PerformanceMonitor", 0x1C, GET, RETVAL),
      Member<&I::get_Device>("Device", 0x1D, GET, RETVAL),
      Member<&I::get_ImageSize>("ImageSize", 0x1E, GET, RETVAL),
      Member<&I::put_ImageSize>("ImageSize", 0x1E, PUT),
      Member<&I::Connect>("Connect", 0x1F, DISPATCH_METHOD),
      Member<&I::Disconnect>("Disconnect", 0x20, DISPATCH_METHOD),
      Member<&I::Grab>("Grab", 0x21, DISPATCH_METHOD),
      Member<&I::StartGrabbing>("StartGrabbing", 0x22, DISPATCH_METHOD),
      Member<&I::StopGrabbing>("StopGrabbing", 0x23, DISPATCH_METHOD),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 0x24, DISPATCH_METHOD),
      Member<&I::get_IsMulticastSlave>("IsMulticastSlave", 0x25, GET, RETVAL),
      Member<&I::get_Packed>("Packed", 0x26, GET, RETVAL),
      Member<&I::put_Packed>("Packed", 0x26, PUT),
      Member<&I::Initialize2>("Initialize2", 0x27, DISPATCH_METHOD),
      Member<&I::get_IsStarted2>("IsStarted2", 0x2B, GET, RETVAL),
      Member<&I::get_IsStopped2>("IsStopped2", 0x2C, GET, RETVAL),
      Member<&I::get_PerformanceMonitor2>("PerformanceMonitor2", 0x2D, GET, RETVAL),
      Member<&I::get_Device2>("Device2", 0x2E, GET, RETVAL),
      Member<&I::Connect2>("Connect2", 0x2F, DISPATCH_METHOD),
      Member<&I::Grab2>("Grab2", 0x30, DISPATCH_METHOD),
      Member<&I::StartGrabbing2>("StartGrabbing2", 0x31, DISPATCH_METHOD),
      Member<&I::StopGrabbing2>("StopGrabbing2", 0x32, DISPATCH_METHOD),
      Member<&I::get_FLAG_REUSE_SETTINGS>("FLAG_REUSE_SETTINGS", 0x33, GET, RETVAL),
      Member<&I::get_FLAG_GRAB_RECORDING>("FLAG_GRAB_RECORDING", 0x34, GET, RETVAL),
      Member<&I::get_InterlacedFieldMode>("InterlacedFieldMode", 0x35, GET, RETVAL),
      Member<&I::put_InterlacedFieldMode>("InterlacedFieldMode", 0x35, PUT),
      Member<&I::get_GPIOTrigger>("GPIOTrigger", 0x36, GET, RETVAL),
      Member<&I::put_GPIOTrigger>("GPIOTrigger", 0x36, PUT),
      Member<&I::get_AutoInternalRetrigger>("AutoInternalRetrigger", 0x37, GET, RETVAL),
      Member<&I::put_AutoInternalRetrigger>("AutoInternalRetrigger", 0x37, PUT),
      Member<&I::get_AutoInternalRetrigger2>("AutoInternalRetrigger2", 0x38, GET, RETVAL),
      Member<&I::put_AutoInternalRetrigger2>("AutoInternalRetrigger2", 0x38, PUT),
      Member<&I::get_PipeCount>("PipeCount", 0x39, GET, RETVAL),
      Member<&I::put_PipeCount>("PipeCount", 0x39, PUT),
      Member<&I::get_PipeCount2>("PipeCount2", 0x3A, GET, RETVAL),
      Member<&I::put_PipeCount2>("PipeCount2", 0x3A, PUT),
      Member<&I::StartContinuous>("StartContinuous", 0x3B, DISPATCH_METHOD),
      Member<&I::StartContinuous2>("StartContinuous2", 0x3C, DISPATCH_METHOD),
      Member<&I::Trigger>("Trigger", 0x3D, DISPATCH_METHOD),
      Member<&I::Trigger2>("Trigger2", 0x3E, DISPATCH_METHOD),
      Member<&I::StartRecording>("StartRecording", 0x3F, DISPATCH_METHOD),
      Member<&I::StartRecording2>("StartRecording2", 0x40, DISPATCH_METHOD),
      Member<&I::StopRecording>("StopRecording", 0x41, DISPATCH_METHOD),
      Member<&I::StopRecording2>("StopRecording2", 0x42, DISPATCH_METHOD),
      Member<&I::get_IsRecording>("IsRecording", 0x43, GET, RETVAL),
      Member<&I::get_IsRecording2>("IsRecording2", 0x44, GET, RETVAL),
      Member<&I::get_WaterLevel>("WaterLevel", 0x45, GET, RETVAL),
      Member<&I::put_WaterLevel>("WaterLevel", 0x45, PUT),
      Member<&I::get_BadImagePassthrough>("BadImagePassthrough", 0x46, GET, RETVAL),
      Member<&I::put_BadImagePassthrough>("BadImagePassthrough", 0x46, PUT),
      Member<&I::get_IgnoreMissingPackets>("IgnoreMissingPackets", 0x47, GET, RETVAL),
      Member<&I::put_IgnoreMissingPackets>("IgnoreMissingPackets", 0x47, PUT),
      Member<&I::get_PixelShifting>("PixelShifting", 0x48, GET, RETVAL),
      Member<&I::put_PixelShifting>("PixelShifting", 0x48, PUT),
      Member<&I::get_PortMapping>("PortMapping", 0x49, GET, RETVAL),
      Member<&I::put_PortMapping>("PortMapping", 0x49, PUT),
      Member<&I::get_PixelInversion>("PixelInversion", 0x4A, GET, RETVAL),
      Member<&I::put_PixelInversion>("PixelInversion", 0x4A, PUT),
      Member<&I::get_ChannelPerformanceMonitor>("ChannelPerformanceMonitor", 0x4B, GET, RETVAL),
      Member<&I::get_ChannelPerformanceMonitor2>("ChannelPerformanceMonitor2", 0x4C, GET, RETVAL),
      Member<&I::get_DecimationBlockX>("DecimationBlockX", 0x4D, GET, RETVAL),
      Member<&I::put_DecimationBlockX>("DecimationBlockX", 0x4D, PUT),
      Member<&I::get_DecimationBlockY>("DecimationBlockY", 0x4E, GET, RETVAL),
      Member<&I::put_DecimationBlockY>("DecimationBlockY", 0x4E, PUT),
      Member<&I::get_UndefinedSizeX>("UndefinedSizeX", 0x4F, GET, RETVAL),
      Member<&I::put_UndefinedSizeX>("UndefinedSizeX", 0x4F, PUT),
      Member<&I::get_UndefinedSizeY>("UndefinedSizeY", 0x50, GET, RETVAL),
      Member<&I::put_UndefinedSizeY>("UndefinedSizeY", 0x50, PUT),
      Member<&I::get_ImageSequenceInData>("ImageSequenceInData", 0x51, GET, RETVAL),
      Member<&I::put_ImageSequenceInData>("ImageSequenceInData", 0x51, PUT),
      Member<&I::AbortGrab>("AbortGrab", 0x52, DISPATCH_METHOD),
      Member<&I::AbortGrab2>("AbortGrab2", 0x53, DISPATCH_METHOD),
      Member<&I::get_MaximumPendingResends>("MaximumPendingResends", 0x54, GET, RETVAL),
      Member<&I::put_MaximumPendingResends>("MaximumPendingResends", 0x54, PUT),
      Member<&I::Connect3>("Connect3", 0x55, DISPATCH_METHOD),
      Member<&I::StopContinuous>("StopContinuous", 0x56, DISPATCH_METHOD),
      Member<&I::StopContinuous2>("StopContinuous2", 0x57, DISPATCH_METHOD),
  };
  // The reference is to the static table, so callers share it and have nothing to free.
  return sTable;
}
