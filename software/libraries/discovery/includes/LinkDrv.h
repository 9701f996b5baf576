// The user-mode end of the two receive drivers: a handle to one adapter instance of the
// grabber driver (through its device interface) or of the filter driver (through its control
// device), control requests, and the drivers' statuses turned into result codes and texts.
// Failures are thrown as TbErrorInfo; the static lookups never throw.
#pragma once

#include <cstddef>

#include "TbAdapterID.h"
#include "TbObject.h"
#include "TbString.h"
#include "Win32DeviceIo.h"
#include "Win32Guid.h"

class LinkDrv : public TbObject {
 public:
  LinkDrv();
  virtual ~LinkDrv();
  LinkDrv(const LinkDrv&) = delete;
  LinkDrv& operator=(const LinkDrv&) = delete;

  // The grabber-driver instance whose adapter has that MAC; none: 18 "Adapter ID does not
  // exist".
  void Open(const TbAdapterID& aAdapter);
  // Interface number aInstance; failure: 14 "Cannot connect to the driver".
  void Open(ULONG aInstance);
  // The same through the filter driver's control devices "\\.\nLoop<n>".
  void OpenFilter(const TbAdapterID& aAdapter);
  void OpenFilter(ULONG aInstance);
  void Close();
  bool IsOpen() const { return mHandle != INVALID_HANDLE_VALUE; }
  HANDLE GetHandle() const { return mHandle; }

  // A control request. With a completion event (the utility library's TbResultEvent, asked
  // here in the caller's code for the record it binds to this handle, so that this library
  // needs none of that one) a request that pends returns true and completes through the
  // event; without one the request is synchronous. A failure gives false, or throws the
  // mapped record ("DeviceIoControl failed => " and the status text) when aThrowOnError.
  template <class ResultEvent>
  bool IoControl(ULONG aCode, const void* aInput, ULONG aInputSize, void* aOutput,
                 ULONG aOutputSize, ULONG* aBytesReturned, ResultEvent* aEvent,
                 ULONG aEventArgument, bool aThrowOnError) {
    OVERLAPPED* lOverlapped = aEvent != nullptr ? aEvent->GetOverlapped(mHandle, aEventArgument)
                                                : nullptr;
    return IoControlOverlapped(aCode, aInput, aInputSize, aOutput, aOutputSize, aBytesReturned,
                               lOverlapped, aThrowOnError);
  }
  bool IoControl(ULONG aCode, const void* aInput, ULONG aInputSize, void* aOutput,
                 ULONG aOutputSize, ULONG* aBytesReturned, std::nullptr_t, ULONG,
                 bool aThrowOnError) {
    return IoControlOverlapped(aCode, aInput, aInputSize, aOutput, aOutputSize, aBytesReturned,
                               nullptr, aThrowOnError);
  }
  bool IoControlOverlapped(ULONG aCode, const void* aInput, ULONG aInputSize, void* aOutput,
                           ULONG aOutputSize, ULONG* aBytesReturned, OVERLAPPED* aOverlapped,
                           bool aThrowOnError);

  // Opens interface number aInstance of aClass for reading and writing, shared, overlapped
  // allowed; any failure gives INVALID_HANDLE_VALUE.
  static HANDLE OpenDeviceInterface(const GUID& aClass, ULONG aInstance);
  // The result code of a driver status; the row's text is appended to aText.
  static ULONG TranslateDriverStatus(ULONG aStatus, TbString& aText);

  // Adapter MAC, IP and mask (octets in network order in the words' bytes) of an instance.
  static bool GetAdapterInfo(ULONG aInstance, bool aFilter, TbAdapterID& aAdapter, ULONG& aIP,
                             ULONG& aMask);
  static bool GetAdapterID(ULONG aInstance, bool aFilter, TbAdapterID& aAdapter);
  static bool FindAdapterIndex(const TbAdapterID& aAdapter, bool aFilter, ULONG& aInstance);
  static bool GetAdapterAddress(const TbAdapterID& aAdapter, bool aFilter, ULONG& aIP,
                                ULONG& aMask);

 private:
  void OpenAdapter(const TbAdapterID& aAdapter, bool aFilter);
  void OpenHandle(HANDLE aHandle, ULONG aLastError);

  HANDLE mHandle;
};
