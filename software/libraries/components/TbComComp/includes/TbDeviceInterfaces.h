// The TbComComp device class: one network video device, its ports, GPIO and hardware blocks.
#pragma once

#include "TbComCompInterfaces.h"

// {CD7DA83C-93EB-4BE3-9503-B22E25AC0F14}
inline const CLSID CLSID_TbDevice = {0xCD7DA83C, 0x93EB, 0x4BE3, {0x95, 0x03, 0xB2, 0x2E, 0x25, 0xAC, 0x0F, 0x14}};

// Every integer is a COM long; ports are PORT_SERIAL_0, PORT_SERIAL_1, PORT_I2C. Its private
// handle is the token of the device it holds.
struct ITbDevice : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0xA28B8C90, 0x5E57, 0x42BA, {0x8F, 0x60, 0x83, 0x21, 0xB4, 0xF4, 0xBA, 0xBD}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  // On/off answers in this interface are LONG and not VARIANT_BOOL, whose true value is -1. Test
  // them against zero and do not compare them with VARIANT_TRUE.
  virtual HRESULT get_IsConnected(LONG* aValue) = 0;
  virtual HRESULT get_Config(IUnknown** aValue) = 0;
  virtual HRESULT get_IsStatusChanged(LONG* aValue) = 0;
  virtual HRESULT get_DataGenEnable(LONG* aValue) = 0;
  virtual HRESULT put_DataGenEnable(LONG aValue) = 0;
  // Three outputs in one call, so no single one can be the return value. The table leaves RETVAL
  // off and a late-bound client passes all three by reference.
  virtual HRESULT GetId(LONG* aDevId, LONG* aModId, LONG* aSubId) = 0;
  // The packet size and the four time-outs also exist under the same names in ITbDeviceConfig.
  // There they belong to a configuration entry, here to the device object, so take care which of
  // the two a change is meant for.
  virtual HRESULT get_PacketSize(LONG* aValue) = 0;
  virtual HRESULT put_PacketSize(LONG aValue) = 0;
  virtual HRESULT get_AnswerTimeOut(LONG* aValue) = 0;
  virtual HRESULT put_AnswerTimeOut(LONG aValue) = 0;
  virtual HRESULT get_FirstPacketTimeOut(LONG* aValue) = 0;
  virtual HRESULT put_FirstPacketTimeOut(LONG aValue) = 0;
  virtual HRESULT get_PacketTimeOut(LONG* aValue) = 0;
  virtual HRESULT put_PacketTimeOut(LONG aValue) = 0;
  virtual HRESULT get_RequestTimeOut(LONG* aValue) = 0;
  virtual HRESULT put_RequestTimeOut(LONG aValue) = 0;
  // A configuration can hold several devices, so aIndex says which entry to use. The configuration
  // comes as IUnknown; Connect2 takes the same index and flags with an ITbConfig.
  virtual HRESULT Connect(IUnknown* aConfig, LONG aIndex, LONG aFlags) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConfigPort(LONG aPort, BSTR aConfig) = 0;
  virtual HRESULT ResetAnswerQueue(LONG aPort) = 0;
  virtual HRESULT FlushData(IUnknown* aChannel) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT ResetLink() = 0;
  virtual HRESULT ResetModule() = 0;
  virtual HRESULT WriteGPIO(LONG aSet, LONG aClear) = 0;
  virtual HRESULT ReadGPIO(LONG* aCtrl, LONG* aIn) = 0;
  virtual HRESULT GetPrivateHandle(LONG* aValue) = 0;
  // As with the other components, aDelete decides whether this object becomes the owner of the
  // device behind the handle. With a borrowed device, the real owner has to keep it alive for as
  // long as this object uses it.
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  // The outputs stand in the same order as the inputs of SetPulseGenerator, so a client can read
  // all five, change one and write them back. There is no call that changes a single field, and
  // skipping the read means choosing values for the other four.
  virtual HRESULT GetPulseGenerator(LONG aIndex, LONG* aDelay, LONG* aWidth, LONG* aGranularity, LONG* aPeriodic, LONG* aLevelTriggered) = 0;
  virtual HRESULT SetPulseGenerator(LONG aIndex, LONG aDelay, LONG aWidth, LONG aGranularity, LONG aPeriodic, LONG aLevelTriggered) = 0;
  virtual HRESULT SetGPIOLookUpTable(BSTR aProgram) = 0;
  // Eight plain LONG arguments in a row: two swapped values still compile and simply reach the
  // wrong input. The getter below lists its outputs in the same order.
  virtual HRESULT SetGPIOConfiguration(LONG aLI0, LONG aLI1, LONG aLI2, LONG aLI3, LONG aLI4, LONG aLI5, LONG aLI6, LONG aLI7) = 0;
  virtual HRESULT GetGPIOConfiguration(LONG* aLI0, LONG* aLI1, LONG* aLI2, LONG* aLI3, LONG* aLI4, LONG* aLI5, LONG* aLI6, LONG* aLI7) = 0;
  virtual HRESULT SetGPIOFunction(LONG aGPIO0, LONG aGPIO1, LONG aGPIO2, LONG aGPIO3) = 0;
  virtual HRESULT GetGPIOFunction(LONG* aGPIO0, LONG* aGPIO1, LONG* aGPIO2, LONG* aGPIO3) = 0;
  virtual HRESULT get_IsMulticastSlave(LONG* aValue) = 0;
  // Commands and answers are separate calls joined only by the port, so an answer left unread can
  // be taken for the reply to a later command. ResetAnswerQueue on the same port is there to drop
  // old answers.
  virtual HRESULT SendCommand(LONG aPort, BSTR aCmd, LONG aInfo) = 0;
  // aSize and aInfo are inputs; the text comes back in the last parameter and is the call's result
  // for late-bound clients. The caller frees the BSTR.
  virtual HRESULT ReceiveAnswer(LONG aPort, LONG aSize, LONG aInfo, BSTR* aValue) = 0;
  // The array carries its own bounds and aSize is passed beside them, so the two can differ. Keep
  // aSize within the number of elements in the array.
  virtual HRESULT SendCommandBin(LONG aPort, SAFEARRAY* aData, LONG aSize, LONG aInfo) = 0;
  // Here the array and its size are both outputs while aInfo, the last parameter, is an input.
  // That order rules out a RETVAL mark, so this is called differently from its text twin. By the
  // COM rules the caller destroys the returned array.
  virtual HRESULT ReceiveAnswerBin(LONG aPort, SAFEARRAY** aData, LONG* aSize, LONG aInfo) = 0;
  virtual HRESULT get_Config2(ITbConfig** aValue) = 0;
  virtual HRESULT Connect2(ITbConfig* aConfig, LONG aIndex, LONG aFlags) = 0;
  virtual HRESULT FlushData2(ITbChannel* aChannel) = 0;
  // aPort is a port of the device and aSystemPort one of the computer, both plain LONG, so the
  // compiler will not notice if they are swapped. The matching DisableSystemSerialPort takes no
  // arguments, so it cannot be told which link to end.
  virtual HRESULT EnableSystemSerialPort(LONG aPort, LONG aSystemPort, BSTR aConfig) = 0;
  virtual HRESULT DisableSystemSerialPort() = 0;
  virtual HRESULT get_SystemSerialPortEnabled(LONG* aValue) = 0;
  virtual HRESULT get_PulseGeneratorCount(LONG* aValue) = 0;
  // Differs from SetPulseGenerator only in the last argument, a trigger mode in place of the
  // level-triggered flag. Pair it with GetPulseGenerator2, so that the value read back has the
  // same meaning as the value written.
  virtual HRESULT SetPulseGenerator2(LONG aIndex, LONG aDelay, LONG aWidth, LONG aGranularity, LONG aPeriodic, LONG aTriggerMode) = 0;
  virtual HRESULT GetPulseGenerator2(LONG aIndex, LONG* aDelay, LONG* aWidth, LONG* aGranularity, LONG* aPeriodic, LONG* aTriggerMode) = 0;
  virtual HRESULT get_SupportsDebouncing(LONG* aValue) = 0;
  // Covers inputs 0 and 1; SetDebouncingEx further down takes inputs 0 to 3. Read
  // SupportsDebouncing first, since the interface treats debouncing as something a device may
  // lack.
  virtual HRESULT SetDebouncing(LONG aInput0, LONG aInput1) = 0;
  virtual HRESULT GetDebouncing(LONG* aInput0, LONG* aInput1) = 0;
  virtual HRESULT get_RescalerCount(LONG* aValue) = 0;
  // RescalerCount tells how many rescalers there are, and aIndex picks one. The call replaces the
  // main and the backup settings together, so read them with GetRescaler first to keep those that
  // should not change.
  virtual HRESULT SetRescaler(LONG aIndex, LONG aGranularity, LONG aMultiplicator, LONG aDivider, LONG aInput, LONG aBackupEnabled, LONG aBackupInput, LONG aBackupWindow) = 0;
  virtual HRESULT GetRescaler(LONG aIndex, LONG* aGranularity, LONG* aMultiplicator, LONG* aDivider, LONG* aInput, LONG* aBackupEnabled, LONG* aBackupInput, LONG* aBackupWindow) = 0;
  // The frequency is a DOUBLE in the last parameter, but its table row has no RETVAL, so a
  // late-bound client passes a variable by reference and does not get a return value.
  virtual HRESULT GetRescalerInputFrequency(LONG aIndex, DOUBLE* aFrequency) = 0;
  // The three outputs have the names and the order of the first three settings of SetRescaler. A
  // client asks for a target frequency here and then passes the results on there; as the interface
  // describes it, this call only works out values.
  virtual HRESULT GetBestRescalerSettings(LONG aIndex, DOUBLE aTargetFrequency, LONG* aGranularity, LONG* aMultiplicator, LONG* aDivider) = 0;
  virtual HRESULT get_DelayerCount(LONG* aValue) = 0;
  // Three settings are written at once for the delayer that aIndex picks from DelayerCount.
  // GetDelayer returns them in the same order.
  virtual HRESULT SetDelayer(LONG aIndex, LONG aDelay, LONG aReference, LONG aInput) = 0;
  virtual HRESULT GetDelayer(LONG aIndex, LONG* aDelay, LONG* aReference, LONG* aInput) = 0;
  virtual HRESULT get_CounterCount(LONG* aValue) = 0;
  // The events and the clear input are set here, but the compare value has its own pair of calls.
  // Setting up a counter fully therefore takes two calls, and neither one includes the other's
  // value.
  virtual HRESULT SetCounter(LONG aIndex, LONG aUpEvent, LONG aDownEvent, LONG aClearEvent, LONG aClearInput) = 0;
  virtual HRESULT GetCounter(LONG aIndex, LONG* aUpEvent, LONG* aDownEvent, LONG* aClearEvent, LONG* aClearInput) = 0;
  // Counter values are ULONG, unlike the LONG used elsewhere in this interface. A count of
  // 3000000000 fits here but would read as -1294967296 in a LONG, so keep client variables
  // unsigned.
  virtual HRESULT SetCounterCompareValue(LONG aIndex, ULONG aValue) = 0;
  virtual HRESULT GetCounterCompareValue(LONG aIndex, ULONG* aValue) = 0;
  virtual HRESULT GetCurrentCounterValue(LONG aIndex, ULONG* aValue) = 0;
  virtual HRESULT get_SupportsTimestampCounter(LONG* aValue) = 0;
  virtual HRESULT get_SupportsTimestampTriggers(LONG* aValue) = 0;
  virtual HRESULT get_TimestampTriggerFIFOFull(LONG* aValue) = 0;
  virtual HRESULT get_TimestampTriggerFIFOEmpty(LONG* aValue) = 0;
  // Takes seven arguments, while GetTimestampCounter returns only six: aBroadcast applies to the
  // call and cannot be read back. Code that copies settings from the getter has to choose it anew.
  virtual HRESULT SetTimestampCounter(LONG aGranularity, LONG aSetMode, LONG aSetInput, LONG aClearMode, LONG aClearInput, LONG aCounterSelect, LONG aBroadcast) = 0;
  virtual HRESULT GetTimestampCounter(LONG* aGranularity, LONG* aSetMode, LONG* aSetInput, LONG* aClearMode, LONG* aClearInput, LONG* aCounterSelect) = 0;
  // The set value and the current value are separate properties. The set value can be written; the
  // current value has only a getter.
  virtual HRESULT get_TimestampCounterSetValue(LONG* aValue) = 0;
  virtual HRESULT put_TimestampCounterSetValue(LONG aValue) = 0;
  virtual HRESULT get_TimestampCounterCurrentValue(LONG* aValue) = 0;
  // ClearTimestampTriggers takes no arguments, so there is no way here to withdraw one chosen
  // trigger. TimestampTriggerFIFOFull can be read beforehand to learn whether the queue has room.
  virtual HRESULT SetTimestampTrigger(LONG aMask, LONG aCounter, LONG aTime) = 0;
  virtual HRESULT ClearTimestampTriggers() = 0;
  // Twelve GPIO lines and four CC lines make sixteen arguments, against four in SetGPIOFunction. A
  // dispatch call stores arguments in reverse, so aCC4 is rgvarg[0] and aGPIO0 is rgvarg[15]. Code
  // that fills the array by hand must allow for that.
  virtual HRESULT SetGPIOFunction2(LONG aGPIO0, LONG aGPIO1, LONG aGPIO2, LONG aGPIO3, LONG aGPIO4, LONG aGPIO5, LONG aGPIO6, LONG aGPIO7, LONG aGPIO8, LONG aGPIO9, LONG aGPIO10, LONG aGPIO11, LONG aCC1, LONG aCC2, LONG aCC3, LONG aCC4) = 0;
  virtual HRESULT GetGPIOFunction2(LONG* aGPIO0, LONG* aGPIO1, LONG* aGPIO2, LONG* aGPIO3, LONG* aGPIO4, LONG* aGPIO5, LONG* aGPIO6, LONG* aGPIO7, LONG* aGPIO8, LONG* aGPIO9, LONG* aGPIO10, LONG* aGPIO11, LONG* aCC1, LONG* aCC2, LONG* aCC3, LONG* aCC4) = 0;
  virtual HRESULT get_SupportsGPIOFunctionSelect(LONG* aValue) = 0;
  // Has a setter and no getter, under an id of its own and not that of TimestampCounterSetValue. A
  // client that tries to read the property finds no entry for it.
  virtual HRESULT put_TimestampCounterSetValueBroadcast(LONG aValue) = 0;
  virtual HRESULT WriteGPIOBroadcast(LONG aSet, LONG aClear) = 0;
  virtual HRESULT SetDebouncingEx(LONG aInput0, LONG aInput1, LONG aInput2, LONG aInput3) = 0;
  virtual HRESULT GetDebouncingEx(LONG* aInput0, LONG* aInput1, LONG* aInput2, LONG* aInput3) = 0;
  virtual HRESULT get_RescalerSize(LONG* aValue) = 0;
  virtual HRESULT get_ChannelCount(LONG* aValue) = 0;
  // A property with an index: the port goes in first and the size comes back last. Late-bound
  // clients read it as AnswerQueueSize(port).
  virtual HRESULT get_AnswerQueueSize(LONG aPort, LONG* aValue) = 0;
  virtual HRESULT get_InterPacketDelay(LONG* aValue) = 0;
  virtual HRESULT put_InterPacketDelay(LONG aValue) = 0;
  // The FLAG_ members are constants offered as read-only properties, so a script that cannot see
  // C++ definitions reads them by name. Take the values from here and do not copy the numbers into
  // client code.
  virtual HRESULT get_FLAG_COMMAND_ONLY(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_SET_IP_ON_CONNECT(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_MULTICAST_NO_DATA(LONG* aValue) = 0;
  virtual HRESULT get_CommandRetryCount(LONG* aValue) = 0;
  virtual HRESULT put_CommandRetryCount(LONG aValue) = 0;
  virtual HRESULT get_FLAG_NO_DATA_LINK_CHECK_ON_ERROR(LONG* aValue) = 0;
  // Tells whether the interrupt property below can be used; ask it before writing GPIOInterrupts.
  virtual HRESULT get_CanEnableGPIOInterrupts(LONG* aValue) = 0;
  virtual HRESULT get_GPIOInterrupts(LONG* aValue) = 0;
  virtual HRESULT put_GPIOInterrupts(LONG aValue) = 0;

 protected:
  // Keeps lifetime in the hands of AddRef and Release: deleting through an ITbDevice pointer does
  // not compile. Making it public and virtual would also add to the vtable after the last method.
  ~ITbDevice() = default;
};

// Inline, and built once on the first call, so including the header in several files gives one
// table. The interface is already complete at this point, which lets each row name its methods.
inline const tbcom::DispTable& ITbDevice::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbDevice;
  // Short local names for the read and write flags. A property with both needs two rows, one for
  // each flag, under the same name and id.
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  constexpr WORD PUT = DISPATCH_PROPERTYPUT;
  // The rows follow the declarations and the ids rise with them from 0x01 to 0x58. Ten properties
  // have a get and a put under one id, so 98 methods use 88 ids. An id is therefore no vtable
  // position: GPIOInterrupts has id 0x58, which is 88, but its put method is slot 104 counted from
  // 0. A new member takes 0x59 and goes last both here and in the interface.
  static const tbcom::DispTable sTable = {
      Member<&I::get_IsConnected>("IsConnected", 0x01, GET, RETVAL),
      Member<&I::get_Config>("Config", 0x02, GET, RETVAL),
      Member<&I::get_IsStatusChanged>("IsStatusChanged", 0x03, GET, RETVAL),
      Member<&I::get_DataGenEnable>("DataGenEnable", 0x04, GET, RETVAL),
      Member<&I::put_DataGenEnable>("DataGenEnable", 0x04, PUT),
      Member<&I::GetId>("GetId", 0x05, DISPATCH_METHOD),
      Member<&I::get_PacketSize>("PacketSize", 0x06, GET, RETVAL),
      Member<&I::put_PacketSize>("PacketSize", 0x06, PUT),
      Member<&I::get_AnswerTimeOut>("AnswerTimeOut", 0x07, GET, RETVAL),
      Member<&I::put_AnswerTimeOut>("AnswerTimeOut", 0x07, PUT),
      Member<&I::get_FirstPacketTimeOut>("FirstPacketTimeOut", 0x08, GET, RETVAL),
      Member<&I::put_FirstPacketTimeOut>("FirstPacketTimeOut", 0x08, PUT),
      Member<&I::get_PacketTimeOut>("PacketTimeOut", 0x09, GET, RETVAL),
      Member<&I::put_PacketTimeOut>("PacketTimeOut", 0x09, PUT),
      Member<&I::get_RequestTimeOut>("RequestTimeOut", 0x0A, GET, RETVAL),
      Member<&I::put_RequestTimeOut>("RequestTimeOut", 0x0A, PUT),
      Member<&I::Connect>("Connect", 0x0B, DISPATCH_METHOD),
      Member<&I::Disconnect>("Disconnect", 0x0C, DISPATCH_METHOD),
      Member<&I::ConfigPort>("ConfigPort", 0x0D, DISPATCH_METHOD),
      Member<&I::ResetAnswerQueue>("ResetAnswerQueue", 0x0E, DISPATCH_METHOD),
      Member<&I::FlushData>("FlushData", 0x0F, DISPATCH_METHOD),
      Member<&I::Reset>("Reset", 0x10, DISPATCH_METHOD),
      Member<&I::ResetLink>("ResetLink", 0x11, DISPATCH_METHOD),
      Member<&I::ResetModule>("ResetModule", 0x12, DISPATCH_METHOD),
      Member<&I::WriteGPIO>("WriteGPIO", 0x13, DISPATCH_METHOD),
      Member<&I::ReadGPIO>("ReadGPIO", 0x14, DISPATCH_METHOD),
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 0x15, DISPATCH_METHOD, RETVAL),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 0x16, DISPATCH_METHOD),
      Member<&I::GetPulseGenerator>("GetPulseGenerator", 0x17, DISPATCH_METHOD),
      Member<&I::SetPulseGenerator>("SetPulseGenerator", 0x18, DISPATCH_METHOD),
      Member<&I::SetGPIOLookUpTable>("SetGPIOLookUpTable", 0x19, DISPATCH_METHOD),
      Member<&I::SetGPIOConfiguration>("SetGPIOConfiguration", 0x1A, DISPATCH_METHOD),
      Member<&I::GetGPIOConfiguration>("GetGPIOConfiguration", 0x1B, DISPATCH_METHOD),
      Member<&I::SetGPIOFunction>("SetGPIOFunction", 0x1C, DISPATCH_METHOD),
      Member<&I::GetGPIOFunction>("GetGPIOFunction", 0x1D, DISPATCH_METHOD),
      Member<&I::get_IsMulticastSlave>("IsMulticastSlave", 0x1E, GET, RETVAL),
      Member<&I::SendCommand>("SendCommand", 0x1F, DISPATCH_METHOD),
      Member<&I::ReceiveAnswer>("ReceiveAnswer", 0x20, DISPATCH_METHOD, RETVAL),
      Member<&I::SendCommandBin>("SendCommandBin", 0x21, DISPATCH_METHOD),
      Member<&I::ReceiveAnswerBin>("ReceiveAnswerBin", 0x22, DISPATCH_METHOD),
      Member<&I::get_Config2>("Config2", 0x23, GET, RETVAL),
      Member<&I::Connect2>("Connect2", 0x24, DISPATCH_METHOD),
      Member<&I::FlushData2>("FlushData2", 0x25, DISPATCH_METHOD),
      Member<&I::EnableSystemSerialPort>("EnableSystemSerialPort", 0x26, DISPATCH_METHOD),
      Member<&I::DisableSystemSerialPort>("DisableSystemSerialPort", 0x27, DISPATCH_METHOD),
      Member<&I::get_SystemSerialPortEnabled>("SystemSerialPortEnabled", 0x28, GET, RETVAL),
      Member<&I::get_PulseGeneratorCount>("PulseGeneratorCount", 0x29, GET, RETVAL),
      Member<&I::SetPulseGenerator2>("SetPulseGenerator2", 0x2A, DISPATCH_METHOD),
      Member<&I::GetPulseGenerator2>("GetPulseGenerator2", 0x2B, DISPATCH_METHOD),
      Member<&I::get_SupportsDebouncing>("SupportsDebouncing", 0x2C, GET, RETVAL),
      Member<&I::SetDebouncing>("SetDebouncing", 0x2D, DISPATCH_METHOD),
      Member<&I::GetDebouncing>("GetDebouncing", 0x2E, DISPATCH_METHOD),
      Member<&I::get_RescalerCount>("RescalerCount", 0x2F, GET, RETVAL),
      Member<&I::SetRescaler>("SetRescaler", 0x30, DISPATCH_METHOD),
      Member<&I::GetRescaler>("GetRescaler", 0x31, DISPATCH_METHOD),
      Member<&I::GetRescalerInputFrequency>("GetRescalerInputFrequency", 0x32, DISPATCH_METHOD),
      Member<&I::GetBestRescalerSettings>("GetBestRescalerSettings", 0x33, DISPATCH_METHOD),
      Member<&I::get_DelayerCount>("DelayerCount", 0x34, GET, RETVAL),
      Member<&I::SetDelayer>("SetDelayer", 0x35, DISPATCH_METHOD),
      Member<&I::GetDelayer>("GetDelayer", 0x36, DISPATCH_METHOD),
      Member<&I::get_CounterCount>("CounterCount", 0x37, GET, RETVAL),
      Member<&I::SetCounter>("SetCounter", 0x38, DISPATCH_METHOD),
      Member<&I::GetCounter>("GetCounter", 0x39, DISPATCH_METHOD),
      Member<&I::SetCounterCompareValue>("SetCounterCompareValue", 0x3A, DISPATCH_METHOD),
      Member<&I::GetCounterCompareValue>("GetCounterCompareValue", 0x3B, DISPATCH_METHOD),
      Member<&I::GetCurrentCounterValue>("GetCurrentCounterValue", 0x3C, DISPATCH_METHOD),
      Member<&I::get_SupportsTimestampCounter>("SupportsTimestampCounter", 0x3D, GET, RETVAL),
      Member<&I::get_SupportsTimestampTriggers>("SupportsTimestampTriggers", 0x3E, GET, RETVAL),
      Member<&I::get_TimestampTriggerFIFOFull>("TimestampTriggerFIFOFull", 0x3F, GET, RETVAL),
      Member<&I::get_TimestampTriggerFIFOEmpty>("TimestampTriggerFIFOEmpty", 0x40, GET, RETVAL),
      Member<&I::SetTimestampCounter>("SetTimestampCounter", 0x41, DISPATCH_METHOD),
      Member<&I::GetTimestampCounter>("GetTimestampCounter", 0x42, DISPATCH_METHOD),
      Member<&I::get_TimestampCounterSetValue>("TimestampCounterSetValue", 0x43, GET, RETVAL),
      Member<&I::put_TimestampCounterSetValue>("TimestampCounterSetValue", 0x43, PUT),
      Member<&I::get_TimestampCounterCurrentValue>("TimestampCounterCurrentValue", 0x44, GET, RETVAL),
      Member<&I::SetTimestampTrigger>("SetTimestampTrigger", 0x45, DISPATCH_METHOD),
      Member<&I::ClearTimestampTriggers>("ClearTimestampTriggers", 0x46, DISPATCH_METHOD),
      Member<&I::SetGPIOFunction2>("SetGPIOFunction2", 0x47, DISPATCH_METHOD),
      Member<&I::GetGPIOFunction2>("GetGPIOFunction2", 0x48, DISPATCH_METHOD),
      Member<&I::get_SupportsGPIOFunctionSelect>("SupportsGPIOFunctionSelect", 0x49, GET, RETVAL),
      Member<&I::put_TimestampCounterSetValueBroadcast>("TimestampCounterSetValueBroadcast", 0x4A, PUT),
      Member<&I::WriteGPIOBroadcast>("WriteGPIOBroadcast", 0x4B, DISPATCH_METHOD),
      Member<&I::SetDebouncingEx>("SetDebouncingEx", 0x4C, DISPATCH_METHOD),
      Member<&I::GetDebouncingEx>("GetDebouncingEx", 0x4D, DISPATCH_METHOD),
      Member<&I::get_RescalerSize>("RescalerSize", 0x4E, GET, RETVAL),
      Member<&I::get_ChannelCount>("ChannelCount", 0x4F, GET, RETVAL),
      Member<&I::get_AnswerQueueSize>("AnswerQueueSize", 0x50, GET, RETVAL),
      Member<&I::get_InterPacketDelay>("InterPacketDelay", 0x51, GET, RETVAL),
      Member<&I::put_InterPacketDelay>("InterPacketDelay", 0x51, PUT),
      Member<&I::get_FLAG_COMMAND_ONLY>("FLAG_COMMAND_ONLY", 0x52, GET, RETVAL),
      Member<&I::get_FLAG_SET_IP_ON_CONNECT>("FLAG_SET_IP_ON_CONNECT", 0x53, GET, RETVAL),
      Member<&I::get_FLAG_MULTICAST_NO_DATA>("FLAG_MULTICAST_NO_DATA", 0x54, GET, RETVAL),
      Member<&I::get_CommandRetryCount>("CommandRetryCount", 0x55, GET, RETVAL),
      Member<&I::put_CommandRetryCount>("CommandRetryCount", 0x55, PUT),
      Member<&I::get_FLAG_NO_DATA_LINK_CHECK_ON_ERROR>("FLAG_NO_DATA_LINK_CHECK_ON_ERROR", 0x56, GET, RETVAL),
      Member<&I::get_CanEnableGPIOInterrupts>("CanEnableGPIOInterrupts", 0x57, GET, RETVAL),
      Member<&I::get_GPIOInterrupts>("GPIOInterrupts", 0x58, GET, RETVAL),
      Member<&I::put_GPIOInterrupts>("GPIOInterrupts", 0x58, PUT),
  };
  return sTable;
}
