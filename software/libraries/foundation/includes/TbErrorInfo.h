// The error record: the last outcome an object met, and the exception object of the system
// (link layers, callbacks and hooks throw it by value).
#pragma once

#include <cstddef>

#include "TbResultCodes.h"
#include "Win32Types.h"

struct TbErrorInfo {
  static constexpr std::size_t TEXT_SIZE = 256;  // texts keep at most 255 characters

  TbErrorInfo();
  TbErrorInfo(const char* aMessage, ULONG aCode, const char* aFile, ULONG aLine,
              ULONG aSystemError);

  char mMessage[TEXT_SIZE];
  ULONG mCode;
  char mFile[TEXT_SIZE];
  ULONG mLine;
  ULONG mSystemError;
};

static_assert(sizeof(TbErrorInfo) == 524);
static_assert(offsetof(TbErrorInfo, mMessage) == 0);
static_assert(offsetof(TbErrorInfo, mCode) == 256);
static_assert(offsetof(TbErrorInfo, mFile) == 260);
static_assert(offsetof(TbErrorInfo, mLine) == 516);
static_assert(offsetof(TbErrorInfo, mSystemError) == 520);

// The name text of a result code ("TB_RESULT_TIMEOUT" for 30); "Undefined status code" above 40.
const char* TbGetResultName(ULONG aCode);
