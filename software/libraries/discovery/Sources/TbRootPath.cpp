/*
 * Copies the VEXLOR_ROOT environment variable into the caller's buffer, which stays untouched on
 * failure.
 */
#include "TbRootPath.h"

#include <cstdlib>
#include <cstring>

#include "TbResultCodes.h"

ULONG TbGetRootPath(char* aBuffer, ULONG aSize) {
  const char* lRoot = std::getenv("VEXLOR_ROOT");
  if (lRoot == nullptr) return TB_RESULT_NOT_FOUND;
  std::size_t lLength = std::strlen(lRoot);
  // One byte is kept for the terminator: a four-character path needs aSize 5.
  if (aBuffer == nullptr || aSize == 0 || lLength > aSize - 1) return TB_RESULT_BUFFER_TOO_SMALL;
  std::memcpy(aBuffer, lRoot, lLength + 1);
  return TB_RESULT_OK;
}
