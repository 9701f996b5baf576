// The TbCamComp server's identifiers and its dual interfaces, for clients and partner components.
#pragma once

#include "ComDispatch.h"

// {88FC2111-6462-4BB4-9E42-F5997DB9FAF4}
inline const GUID LIBID_TBCAMCOMPLib = {0x88FC2111, 0x6462, 0x4BB4, {0x9E, 0x42, 0xF5, 0x99, 0x7D, 0xB9, 0xFA, 0xF4}};
// {088F12FD-E36D-476D-AC3C-87D974104B82}
inline const CLSID CLSID_TbImageBuffer = {0x088F12FD, 0xE36D, 0x476D, {0xAC, 0x3C, 0x87, 0xD9, 0x74, 0x10, 0x4B, 0x82}};

// Dual interface: C++ clients call through the vtable and script clients through IDispatch by name
// or DISPID. The order of the virtual methods is therefore part of the binary contract. Inserting,
// removing or reordering one shifts the slots after it and breaks clients built against the old
// layout.
struct ITbImageBuffer : IDispatch {
  static const IID& Iid() {
    // Held in a function-local static so that Iid can return a reference, whose address the
    // module's interface list stores.
    static const IID sIid = {0xF3A33F5F, 0xD421, 0x4D7F, {0x82, 0x0C, 0x8A, 0xB4, 0x34, 0x73, 0xA9, 0xAC}};
    return sIid;
  }
  // Declared here and defined below the interface, where the table can take the address of every
  // method.
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT Initialize(LONG aSizeX, LONG aSizeY, LONG aType) = 0;
  virtual HRESULT get_SizeX(LONG* aValue) = 0;
  virtual HRESULT get_SizeY(LONG* aValue) = 0;
  virtual HRESULT SetCapacity(LONG aX, LONG aY, LONG aType) = 0;
  virtual HRESULT Load(BSTR aFileName, LONG aType, LONG aFlag) = 0;
  virtual HRESULT GetPrivateHandle(LONG* aValue) = 0;
  virtual HRESULT Save(BSTR aFileName, LONG aType, LONG aFlag) = 0;
  virtual HRESULT get_FLAG_NO_FLUSH(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_NO_WAIT(LONG* aValue) = 0;
  // The image as a byte array the client owns (bounds 0 .. size - 1).
  virtual HRESULT LockForRead(LONG aFlags, SAFEARRAY** aImage) = 0;
  // Ends a read without naming the image; SignalReadEnd2 takes the ID that LockForRead2 or
  // LockForReadPtr2 gave.
  virtual HRESULT SignalReadEnd() = 0;
  // The image as a memory token (tbcom::HandleTable::AddMemory), valid until it is released.
  virtual HRESULT LockForReadPtr(LONG aFlags, LONG* aImage) = 0;
  // The FLAG_ members are read-only properties, so script clients, which cannot see C++ constants,
  // can fetch the values to pass as aFlags.
  virtual HRESULT get_FLAG_ERROR_IF_EMPTY(LONG* aValue) = 0;
  virtual HRESULT get_QueueSize(LONG* aValue) = 0;
  virtual HRESULT put_QueueSize(LONG aValue) = 0;
  virtual HRESULT get_QueueItemCount(LONG* aValue) = 0;
  // aID is an output as well, but just aImage is the return value in the dispatch table. A script
  // client must pass a variable by reference to receive the ID.
  virtual HRESULT LockForRead2(LONG aFlags, LONG* aID, SAFEARRAY** aImage) = 0;
  virtual HRESULT LockForReadPtr2(LONG aFlags, LONG* aID, LONG* aImage) = 0;
  virtual HRESULT SignalReadEnd2(LONG aID) = 0;
  // The eleven Read properties from here on take no ID; the eleven that follow them repeat the
  // same order with a 2 in the name and an image ID as first argument. Keep the two groups in step
  // when adding one.
  virtual HRESULT get_ReadImageStatus(LONG* aValue) = 0;
  virtual HRESULT get_ReadSubChannelID(LONG* aValue) = 0;
  virtual HRESULT get_ReadTimestamp(LONG* aValue) = 0;
  virtual HRESULT get_ReadSize(LONG* aValue) = 0;
  virtual HRESULT get_ReadImageID(LONG* aValue) = 0;
  virtual HRESULT get_ReadExpectedResendCount(LONG* aValue) = 0;
  virtual HRESULT get_ReadIgnoredPacketCount(LONG* aValue) = 0;
  virtual HRESULT get_ReadLostPacketCount(LONG* aValue) = 0;
  virtual HRESULT get_ReadResendRequestCount(LONG* aValue) = 0;
  virtual HRESULT get_ReadStartPacketCount(LONG* aValue) = 0;
  virtual HRESULT get_ReadUnexpectedResendCount(LONG* aValue) = 0;
  // With an explicit ID a client that holds several locked images can say which one it asks about.
  virtual HRESULT get_ReadImageStatus2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadSubChannelID2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadTimestamp2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadSize2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadImageID2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadExpectedResendCount2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadIgnoredPacketCount2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadLostPacketCount2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadResendRequestCount2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadStartPacketCount2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT get_ReadUnexpectedResendCount2(LONG aID, LONG* aValue) = 0;
  virtual HRESULT ClearQueue() = 0;
  virtual HRESULT get_QueueMode(LONG* aValue) = 0;
  virtual HRESULT put_QueueMode(LONG aValue) = 0;

 protected:
  // Not virtual, since a virtual destructor would add vtable slots that COM clients do not expect.
  // Being protected, it stops a delete through the interface; clients call Release instead.
  ~ITbImageBuffer() = default;
};

// Inline because the header is included by several source files, which would otherwise each define
// the function and clash at link time.
inline const tbcom::DispTable& ITbImageBuffer::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbImageBuffer;
  // The kind of access tells apart two rows with one DISPID: QueueSize is 0x0E for both reading
  // and writing, and Invoke's flags choose get_QueueSize or put_QueueSize.
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  constexpr WORD PUT = DISPATCH_PROPERTYPUT;
  constexpr WORD METHOD = DISPATCH_METHOD;
  // Rows follow the vtable order, and DISPIDs run from 1 to 0x2A without a gap. RETVAL marks the
  // members whose last parameter is handed back as the call's result. An ID taking the 2 form lies
  // 0x0B above its plain form: ReadTimestamp is 0x15 and ReadTimestamp2 is 0x20. Clients may have
  // stored these numbers, so give a new member a new one and do not renumber.
  static const tbcom::DispTable sTable = {
      Member<&I::Initialize>("Initialize", 1, METHOD),
      Member<&I::get_SizeX>("SizeX", 2, GET, RETVAL),
      Member<&I::get_SizeY>("SizeY", 3, GET, RETVAL),
      Member<&I::SetCapacity>("SetCapacity", 4, METHOD),
      Member<&I::Load>("Load", 5, METHOD),
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 6, METHOD, RETVAL),
      Member<&I::Save>("Save", 7, METHOD),
      Member<&I::get_FLAG_NO_FLUSH>("FLAG_NO_FLUSH", 8, GET, RETVAL),
      Member<&I::get_FLAG_NO_WAIT>("FLAG_NO_WAIT", 9, GET, RETVAL),
      Member<&I::LockForRead>("LockForRead", 0x0A, METHOD, RETVAL),
      Member<&I::SignalReadEnd>("SignalReadEnd", 0x0B, METHOD),
      Member<&I::LockForReadPtr>("LockForReadPtr", 0x0C, METHOD, RETVAL),
      Member<&I::get_FLAG_ERROR_IF_EMPTY>("FLAG_ERROR_IF_EMPTY", 0x0D, GET, RETVAL),
      Member<&I::get_QueueSize>("QueueSize", 0x0E, GET, RETVAL),
      Member<&I::put_QueueSize>("QueueSize", 0x0E, PUT),
      Member<&I::get_QueueItemCount>("QueueItemCount", 0x0F, GET, RETVAL),
      Member<&I::LockForRead2>("LockForRead2", 0x10, METHOD, RETVAL),
      Member<&I::LockForReadPtr2>("LockForReadPtr2", 0x11, METHOD, RETVAL),
      Member<&I::SignalReadEnd2>("SignalReadEnd2", 0x12, METHOD),
      Member<&I::get_ReadImageStatus>("ReadImageStatus", 0x13, GET, RETVAL),
      Member<&I::get_ReadSubChannelID>("ReadSubChannelID", 0x14, GET, RETVAL),
      Member<&I::get_ReadTimestamp>("ReadTimestamp", 0x15, GET, RETVAL),
      Member<&I::get_ReadSize>("ReadSize", 0x16, GET, RETVAL),
      Member<&I::get_ReadImageID>("ReadImageID", 0x17, GET, RETVAL),
      Member<&I::get_ReadExpectedResendCount>("ReadExpectedResendCount", 0x18, GET, RETVAL),
      Member<&I::get_ReadIgnoredPacketCount>("ReadIgnoredPacketCount", 0x19, GET, RETVAL),
      Member<&I::get_ReadLostPacketCount>("ReadLostPacketCount", 0x1A, GET, RETVAL),
      Member<&I::get_ReadResendRequestCount>("ReadResendRequestCount", 0x1B, GET, RETVAL),
      Member<&I::get_ReadStartPacketCount>("ReadStartPacketCount", 0x1C, GET, RETVAL),
      Member<&I::get_ReadUnexpectedResendCount>("ReadUnexpectedResendCount", 0x1D, GET, RETVAL),
      Member<&I::get_ReadImageStatus2>("ReadImageStatus2", 0x1E, GET, RETVAL),
      Member<&I::get_ReadSubChannelID2>("ReadSubChannelID2", 0x1F, GET, RETVAL),
      Member<&I::get_ReadTimestamp2>("ReadTimestamp2", 0x20, GET, RETVAL),
      Member<&I::get_ReadSize2>("ReadSize2", 0x21, GET, RETVAL),
      Member<&I::get_ReadImageID2>("ReadImageID2", 0x22, GET, RETVAL),
      Member<&I::get_ReadExpectedResendCount2>("ReadExpectedResendCount2", 0x23, GET, RETVAL),
      Member<&I::get_ReadIgnoredPacketCount2>("ReadIgnoredPacketCount2", 0x24, GET, RETVAL),
      Member<&I::get_ReadLostPacketCount2>("ReadLostPacketCount2", 0x25, GET, RETVAL),
      Member<&I::get_ReadResendRequestCount2>("ReadResendRequestCount2", 0x26, GET, RETVAL),
      Member<&I::get_ReadStartPacketCount2>("ReadStartPacketCount2", 0x27, GET, RETVAL),
      Member<&I::get_ReadUnexpectedResendCount2>("ReadUnexpectedResendCount2", 0x28, GET, RETVAL),
      Member<&I::ClearQueue>("ClearQueue", 0x29, METHOD),
      Member<&I::get_QueueMode>("QueueMode", 0x2A, GET, RETVAL),
      Member<&I::put_QueueMode>("QueueMode", 0x2A, PUT),
  };
  // The table is static, so the reference stays good after the call and later calls reuse the same
  // table.
  return sTable;
}
