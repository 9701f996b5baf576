// Filling an error record: shared by the record's constructor and TbErrorInterface.
#pragma once

#include "TbErrorInfo.h"

// Zeroes the record, then copies at most 255 characters of each text (null gives "").
void TbFillErrorRecord(TbErrorInfo& aRecord, const char* aMessage, ULONG aCode, const char* aFile,
                       ULONG aLine, ULONG aSystemError);
