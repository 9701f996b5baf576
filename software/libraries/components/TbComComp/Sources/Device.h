// The device component: one TbDevice, made with the component or referred to by token (a
// grabber's device). Every member converts its arguments, calls the device (or one of its
// block operations) and reports a failure with the device's own error text.
#pragma once

#include "TbDevice.h"
#include "TbDeviceInterfaces.h"
#include "wrapper.h"

// Two bases share the work: TbComponent supplies the ITbDevice side that clients call, and
// Wrapper<TbDevice> ties the component to the device behind it. A device may be owned here or kept
// by another component, so code that replaces or drops it must tell the two cases apart. Held can
// return NULL with error 28 already recorded, so a new member has to test its result before using
// the device and needs no second SetError for that case.
class Device : public TbComponent<ITbDevice>, public Wrapper<TbDevice> {
 public:
  static tbcom::Module& Module();

  // Set-up that can fail belongs here, because the HRESULT can carry the failure to the creator,
  // which a constructor's return cannot.
  HRESULT FinalConstruct();
  // Returns nothing, so a failure during teardown cannot reach the client. If an owned device is
  // deleted on this path, WithdrawOwnConfig has to run first, while the configuration its views
  // refer to still exists.
  void FinalRelease();
  // For failures whose text the caller supplies; the overload with only a code takes its text from
  // the device's error record. Choosing the wrong one would pair the code with unrelated text.
  HRESULT SetError(ULONG aCode, const char* aText) override;
  // The text is the device's error record.
  HRESULT SetError(ULONG aCode) override;

  HRESULT get_IsConnected(LONG* aValue) override;
  // By COM rules an interface pointer handed out here carries a reference that the client
  // releases. That reference keeps the view alive, not the device, which is why views are tied to
  // a token from ConfigToken.
  HRESULT get_Config(IUnknown** aValue) override;
  HRESULT get_Config2(ITbConfig** aValue) override;
  HRESULT get_IsStatusChanged(LONG* aValue) override;
  HRESULT get_DataGenEnable(LONG* aValue) override;
  HRESULT put_DataGenEnable(LONG aValue) override;
  HRESULT GetId(LONG* aDevId, LONG* aModId, LONG* aSubId) override;
  HRESULT get_PacketSize(LONG* aValue) override;
  HRESULT put_PacketSize(LONG aValue) override;
  HRESULT get_AnswerTimeOut(LONG* aValue) override;
  HRESULT put_AnswerTimeOut(LONG aValue) override;
  HRESULT get_FirstPacketTimeOut(LONG* aValue) override;
  HRESULT put_FirstPacketTimeOut(LONG aValue) override;
  HRESULT get_PacketTimeOut(LONG* aValue) override;
  HRESULT put_PacketTimeOut(LONG aValue) override;
  HRESULT get_RequestTimeOut(LONG* aValue) override;
  HRESULT put_RequestTimeOut(LONG aValue) override;
  HRESULT Connect(IUnknown* aConfig, LONG aIndex, LONG aFlags) override;
  // ITbConfig converts implicitly to IUnknown, so both entry points share one implementation and a
  // change to Connect applies to both.
  HRESULT Connect2(ITbConfig* aConfig, LONG aIndex, LONG aFlags) override { return Connect(aConfig, aIndex, aFlags); }
  HRESULT Disconnect() override;
  // A NULL BSTR means an empty string by COM convention, so it is legal input here and in the
  // other BSTR arguments.
  HRESULT ConfigPort(LONG aPort, BSTR aConfig) override;
  HRESULT ResetAnswerQueue(LONG aPort) override;
  // An IUnknown pointer says nothing about the object being a channel, so that has to be
  // established at run time; FlushData2 takes the typed pointer instead.
  HRESULT FlushData(IUnknown* aChannel) override;
  HRESULT Reset() override;
  HRESULT ResetLink() override;
  HRESULT ResetModule() override;
  HRESULT WriteGPIO(LONG aSet, LONG aClear) override;
  HRESULT ReadGPIO(LONG* aCtrl, LONG* aIn) override;
  HRESULT GetPrivateHandle(LONG* aValue) override { return GetHandle(aValue); }
  // The handle is a 32-bit LONG even in a 64-bit Windows process, so it cannot hold an arbitrary
  // address there. Replacing an owned device is subject to the same order as teardown: withdraw
  // the configuration views, then delete.
  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override;
  HRESULT GetPulseGenerator(LONG aIndex, LONG* aDelay, LONG* aWidth, LONG* aGranularity, LONG* aPeriodic, LONG* aLevelTriggered) override;
  HRESULT SetPulseGenerator(LONG aIndex, LONG aDelay, LONG aWidth, LONG aGranularity, LONG aPeriodic, LONG aLevelTriggered) override;
  HRESULT SetGPIOLookUpTable(BSTR aProgram) override;
  HRESULT SetGPIOConfiguration(LONG aLI0, LONG aLI1, LONG aLI2, LONG aLI3, LONG aLI4, LONG aLI5, LONG aLI6, LONG aLI7) override;
  HRESULT GetGPIOConfiguration(LONG* aLI0, LONG* aLI1, LONG* aLI2, LONG* aLI3, LONG* aLI4, LONG* aLI5, LONG* aLI6, LONG* aLI7) override;
  HRESULT SetGPIOFunction(LONG aGPIO0, LONG aGPIO1, LONG aGPIO2, LONG aGPIO3) override;
  HRESULT GetGPIOFunction(LONG* aGPIO0, LONG* aGPIO1, LONG* aGPIO2, LONG* aGPIO3) override;
  HRESULT get_IsMulticastSlave(LONG* aValue) override;
  HRESULT SendCommand(LONG aPort, BSTR aCmd, LONG aInfo) override;
  // By COM rules the returned BSTR belongs to the client, which frees it with SysFreeString.
  HRESULT ReceiveAnswer(LONG aPort, LONG aSize, LONG aInfo, BSTR* aValue) override;
  // A SAFEARRAY carries its own bounds, so aSize is a second, independent count and the two can
  // differ.
  HRESULT SendCommandBin(LONG aPort, SAFEARRAY* aData, LONG aSize, LONG aInfo) override;
  HRESULT ReceiveAnswerBin(LONG aPort, SAFEARRAY** aData, LONG* aSize, LONG aInfo) override;
  HRESULT FlushData2(ITbChannel* aChannel) override;
  HRESULT EnableSystemSerialPort(LONG aPort, LONG aSystemPort, BSTR aConfig) override;
  HRESULT DisableSystemSerialPort() override;
  HRESULT get_SystemSerialPortEnabled(LONG* aValue) override;
  HRESULT get_PulseGeneratorCount(LONG* aValue) override;
  // Differs from SetPulseGenerator only in the last argument, a trigger mode in place of a
  // level-triggered flag.
  HRESULT SetPulseGenerator2(LONG aIndex, LONG aDelay, LONG aWidth, LONG aGranularity, LONG aPeriodic, LONG aTriggerMode) override;
  HRESULT GetPulseGenerator2(LONG aIndex, LONG* aDelay, LONG* aWidth, LONG* aGranularity, LONG* aPeriodic, LONG* aTriggerMode) override;
  HRESULT get_SupportsDebouncing(LONG* aValue) override;
  HRESULT SetDebouncing(LONG aInput0, LONG aInput1) override;
  HRESULT GetDebouncing(LONG* aInput0, LONG* aInput1) override;
  HRESULT get_RescalerCount(LONG* aValue) override;
  HRESULT SetRescaler(LONG aIndex, LONG aGranularity, LONG aMultiplicator, LONG aDivider, LONG aInput, LONG aBackupEnabled, LONG aBackupInput, LONG aBackupWindow) override;
  HRESULT GetRescaler(LONG aIndex, LONG* aGranularity, LONG* aMultiplicator, LONG* aDivider, LONG* aInput, LONG* aBackupEnabled, LONG* aBackupInput, LONG* aBackupWindow) override;
  HRESULT GetRescalerInputFrequency(LONG aIndex, DOUBLE* aFrequency) override;
  // Only reports values. The three results come in the order in which SetRescaler takes them after
  // the index, but the input and backup arguments must still be supplied by the client. As they
  // are LONGs throughout, the compiler will not notice a swapped multiplicator and divider.
  HRESULT GetBestRescalerSettings(LONG aIndex, DOUBLE aTargetFrequency, LONG* aGranularity, LONG* aMultiplicator, LONG* aDivider) override;
  HRESULT get_DelayerCount(LONG* aValue) override;
  HRESULT SetDelayer(LONG aIndex, LONG aDelay, LONG aReference, LONG aInput) override;
  HRESULT GetDelayer(LONG aIndex, LONG* aDelay, LONG* aReference, LONG* aInput) override;
  HRESULT get_CounterCount(LONG* aValue) override;
  HRESULT SetCounter(LONG aIndex, LONG aUpEvent, LONG aDownEvent, LONG aClearEvent, LONG aClearInput) override;
  HRESULT GetCounter(LONG aIndex, LONG* aUpEvent, LONG* aDownEvent, LONG* aClearEvent, LONG* aClearInput) override;
  // Counter values travel as ULONG and so keep the full range, up to 4294967295.
  HRESULT SetCounterCompareValue(LONG aIndex, ULONG aValue) override;
  HRESULT GetCounterCompareValue(LONG aIndex, ULONG* aValue) override;
  HRESULT GetCurrentCounterValue(LONG aIndex, ULONG* aValue) override;
  HRESULT get_SupportsTimestampCounter(LONG* aValue) override;
  HRESULT get_SupportsTimestampTriggers(LONG* aValue) override;
  HRESULT get_TimestampTriggerFIFOFull(LONG* aValue) override;
  HRESULT get_TimestampTriggerFIFOEmpty(LONG* aValue) override;
  // aBroadcast has no counterpart in GetTimestampCounter, so a client that reads the settings and
  // writes them back must choose that argument itself.
  HRESULT SetTimestampCounter(LONG aGranularity, LONG aSetMode, LONG aSetInput, LONG aClearMode, LONG aClearInput, LONG aCounterSelect, LONG aBroadcast) override;
  HRESULT GetTimestampCounter(LONG* aGranularity, LONG* aSetMode, LONG* aSetInput, LONG* aClearMode, LONG* aClearInput, LONG* aCounterSelect) override;
  // Signed, unlike the counter values above: a 32-bit pattern of 0x80000000 shows as -2147483648
  // in a LONG, and a client gets 2147483648 back by casting to ULONG.
  HRESULT get_TimestampCounterSetValue(LONG* aValue) override;
  HRESULT put_TimestampCounterSetValue(LONG aValue) override;
  HRESULT get_TimestampCounterCurrentValue(LONG* aValue) override;
  HRESULT SetTimestampTrigger(LONG aMask, LONG aCounter, LONG aTime) override;
  HRESULT ClearTimestampTriggers() override;
  // Sixteen values, twelve GPIO followed by four CC, against four in SetGPIOFunction. They share
  // one type, so only their position tells them apart.
  HRESULT SetGPIOFunction2(LONG aGPIO0, LONG aGPIO1, LONG aGPIO2, LONG aGPIO3, LONG aGPIO4, LONG aGPIO5, LONG aGPIO6, LONG aGPIO7, LONG aGPIO8, LONG aGPIO9, LONG aGPIO10, LONG aGPIO11, LONG aCC1, LONG aCC2, LONG aCC3, LONG aCC4) override;
  HRESULT GetGPIOFunction2(LONG* aGPIO0, LONG* aGPIO1, LONG* aGPIO2, LONG* aGPIO3, LONG* aGPIO4, LONG* aGPIO5, LONG* aGPIO6, LONG* aGPIO7, LONG* aGPIO8, LONG* aGPIO9, LONG* aGPIO10, LONG* aGPIO11, LONG* aCC1, LONG* aCC2, LONG* aCC3, LONG* aCC4) override;
  HRESULT get_SupportsGPIOFunctionSelect(LONG* aValue) override;
  // Write-only: no matching getter is declared, and the value is read through the property without
  // Broadcast.
  HRESULT put_TimestampCounterSetValueBroadcast(LONG aValue) override;
  HRESULT WriteGPIOBroadcast(LONG aSet, LONG aClear) override;
  HRESULT SetDebouncingEx(LONG aInput0, LONG aInput1, LONG aInput2, LONG aInput3) override;
  HRESULT GetDebouncingEx(LONG* aInput0, LONG* aInput1, LONG* aInput2, LONG* aInput3) override;
  HRESULT get_RescalerSize(LONG* aValue) override;
  HRESULT get_ChannelCount(LONG* aValue) override;
  // An indexed property: the port comes before the result pointer.
  HRESULT get_AnswerQueueSize(LONG aPort, LONG* aValue) override;
  HRESULT get_InterPacketDelay(LONG* aValue) override;
  HRESULT put_InterPacketDelay(LONG aValue) override;
  HRESULT get_FLAG_COMMAND_ONLY(LONG* aValue) override;
  HRESULT get_FLAG_SET_IP_ON_CONNECT(LONG* aValue) override;
  HRESULT get_FLAG_MULTICAST_NO_DATA(LONG* aValue) override;
  HRESULT get_CommandRetryCount(LONG* aValue) override;
  HRESULT put_CommandRetryCount(LONG aValue) override;
  HRESULT get_FLAG_NO_DATA_LINK_CHECK_ON_ERROR(LONG* aValue) override;
  HRESULT get_CanEnableGPIOInterrupts(LONG* aValue) override;
  HRESULT get_GPIOInterrupts(LONG* aValue) override;
  HRESULT put_GPIOInterrupts(LONG aValue) override;

 protected:
  // Protected so that outside code can neither delete the component directly nor place it on the
  // stack; its lifetime follows the COM reference count.
  ~Device() override = default;

 private:
  // The held device; NULL with 28 "Object is not initialized" recorded.
  TbDevice* Held();
  // The token a configuration view on aDevice's configuration gets: an owned device's names
  // this component, which withdraws it before deleting the device; the configuration of a
  // device another component keeps goes with that keeper (WithdrawOwnConfig).
  LONG ConfigToken(TbDevice& aDevice);
  // Before an owned device is deleted: the views on its configuration answer 28 from then on.
  void WithdrawOwnConfig();
  // Returns an HRESULT so that a property getter can pass the outcome straight on. The identifier
  // selects the value, and a ULONG result above 2147483647 appears negative in the LONG;
  // 4294967295 reads as -1.
  HRESULT GetUlong(ULONG aIdentifier, LONG* aValue);
  // The reverse conversion: a negative LONG becomes a large ULONG, so -1 turns into 4294967295
  // unless it is rejected beforehand.
  HRESULT PutUlong(ULONG aIdentifier, LONG aValue);
  HRESULT Has(ULONG aType, LONG* aValue);
  HRESULT CountOf(ULONG aBase, LONG* aValue);
};
