// The compressors of this implementation and the input formats they take.
#pragma once

#include <vector>

#include "Vfw.h"

struct TbCodecEntry {
  DWORD mHandler;
  const char* mDescription;
  const char* mLibraryName;  // the encoder's name in libavcodec
};

const std::vector<TbCodecEntry>& TbCodecTable();
// Handler 0 is "DIB "; null for an unknown handler.
const TbCodecEntry* TbFindCodec(DWORD aHandler);
bool TbAcceptsFormat(const BITMAPINFOHEADER& aFormat);
