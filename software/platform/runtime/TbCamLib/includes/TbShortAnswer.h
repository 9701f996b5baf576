// The short exchanges of cameras that answer a command with one brief text: the first chunk of
// an answer after a few polls, a command followed by one fixed wait and one read, and the test
// for the "OK" such cameras put in their answers. All reads go through the answer reader.
#pragma once

#include "TbAnswerReader.h"
#include "Win32Types.h"

class TbDevice;

namespace tbcamlib {

// Whole as soon as any byte came: the first chunk the port hands out.
AnswerRule FirstChunk();

// Polls aPort for an answer for aPolls polls of aPollMs, until aRule says it is whole (by
// default its first chunk): 0 with aReceived bytes (what came, whole or not), 30 when nothing
// came, the device's code as it failed.
ULONG PollFirstChunk(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCapacity, UINT aPolls, DWORD aPollMs,
                     UINT& aReceived, const AnswerRule& aRule = FirstChunk());

// Sends aCommand, waits aWaitMs once, then takes what has arrived in one look; an answer the
// look finds begun is gathered until aRule says it is whole or the line falls quiet. 0 with
// aReceived bytes (0 when nothing came), the device's code when the send or the read failed.
ULONG SendWaitReceive(TbDevice& aDevice, ULONG aPort, const char* aCommand, UINT aLength, DWORD aWaitMs,
                      UCHAR* aBuffer, UINT aCapacity, UINT& aReceived, const AnswerRule& aRule = FirstChunk());

// aBytes[0 .. aSize) hold "OK" somewhere.
bool ContainsOK(const UCHAR* aBytes, UINT aSize);

}  // namespace tbcamlib
