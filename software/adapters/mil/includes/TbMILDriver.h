// TbMILDriver: a Vidlet as a digitizer of a program written for the MIL imaging library. The
// program calls these functions in place of MIL's digitizer functions, with MIL's arguments and
// constants; each digitizer identifier stands for one Vidlet with its camera.
//
// The names are plain C names: MIL's calling convention (stdcall, with decorated names on
// 32-bit Windows) means nothing on x86-64, where every function has one convention.
//
// Where MIL's controls 5006, 5008 and 5010 carry the address of the program's character
// buffer in their double, this system carries a memory token of the handle table
// (ComHandleTable.h: address and size), so no transfer passes the end of the buffer.
#pragma once

#include "Win32Types.h"

class TbCameraInterface;

extern "C" {

// A hook handler of the program: hook type, event (always 0), the program's data.
using TbMilHookHandler = LONG (*)(LONG aHookType, LONG aEventID, void* aUserDataPtr);

LONG TbMdigAlloc(LONG aSystemID, LONG aDevNum, const char* aDataFormat, LONG aInitFlag, LONG* aDigIDPtr);
void TbMdigFree(LONG aDigID);
void TbMdigChannel(LONG aDigID, LONG aChannel);
LONG TbMdigInquire(LONG aDigID, LONG aInquireType, void* aUserVarPtr);
void TbMdigControl(LONG aDigID, LONG aControlType, double aValue);
void TbMdigGrab(LONG aDigID, LONG aDestImageBufID);
void TbMdigGrabContinuous(LONG aDigID, LONG aDestImageBufID);
void TbMdigGrabWait(LONG aDigID, LONG aFlag);
void TbMdigHalt(LONG aDigID);
TbMilHookHandler TbMdigHookFunction(LONG aDigID, LONG aHookType, TbMilHookHandler aHandler, void* aUserDataPtr);
void TbMdigReference(LONG aDigID, LONG aReferenceType, double aReferenceLevel);
void TbMdigLut(LONG aDigID, LONG aLutBufID);
void TbMdigAverage(LONG aDigID, LONG aDestImageBufID, LONG aAverageType, LONG aNbIteration, LONG aDelay);
void TbMdigFocus(LONG aDigID, LONG aDestImageBufID, LONG aFocusImageBufID, void* aFocusHookPtr, void* aUserDataPtr,
                 LONG aMinPosition, LONG aStartPosition, LONG aMaxPosition, LONG aMaxPositionVariation, LONG aProcMode,
                 LONG* aResultPtr);
// The digitizer's camera, owned by the digitizer (deleted by TbMdigFree); null for an unknown id.
TbCameraInterface* TbMdigGetCamera(LONG aDigID);
// The number of frame buffers each new digitizer takes (at least 4; 32 at load).
ULONG TbMdigGetBufferCount();
void TbMdigSetBufferCount(ULONG aBufferCount);
}
