/*
 * Copies an environment variable's text into the caller's buffer with one memcpy, reached after
 * the checks have passed.
 */
#include "TrabonSoftwareLocation.h"

#include <cstdlib>
#include <cstring>

#include "TbResultCodes.h"

ULONG TrabonSoftwareLocation(char* aBuffer, ULONG aSize) {
  if (aBuffer == nullptr || aSize == 0) return TB_RESULT_INVALID_ARGUMENT;
  const char* lRoot = std::getenv("VEXLOR_ROOT");
  if (lRoot == nullptr || *lRoot == '\0') return TB_RESULT_NOT_FOUND;
  const std::size_t lLength = std::strlen(lRoot);
  // A root of 8 characters needs an aSize of 9.
  if (lLength >= aSize) return TB_RESULT_BUFFER_TOO_SMALL;
  std::memcpy(aBuffer, lRoot, lLength + 1);
  return TB_RESULT_OK;
}
