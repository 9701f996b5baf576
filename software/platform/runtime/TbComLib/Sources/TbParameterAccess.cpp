/*
 * Reads repository parameters by identifier, as a 32-bit number or a flag.
 */
#include "TbParameterAccess.h"

ULONG TbGetParameterValue(const TbParameterRepository& aRepository, ULONG aIdentifier) {
  const ULONG lIndex = aRepository.GetIndex(aIdentifier);
  LONGLONG lValue = 0;
  // A failed read looks the same as a stored 0.
  if (aRepository.GetParameterByIndex(lIndex, lValue) != TB_RESULT_OK) return 0;
  // Keeps the low 32 bits: -1 becomes 0xFFFFFFFF.
  return static_cast<ULONG>(static_cast<ULONGLONG>(lValue) & 0xFFFFFFFFu);
}

ULONG TbGetParameterBool(const TbParameterRepository& aRepository, ULONG aIdentifier,
                         bool& aValue) {
  const ULONG lIndex = aRepository.GetIndex(aIdentifier);
  LONGLONG lValue = 0;
  if (aRepository.GetParameterByIndex(lIndex, lValue) != TB_RESULT_OK) {
    // Returns the code the repository recorded; aValue is left unchanged.
    return aRepository.GetErrorInfo(nullptr);
  }
  aValue = lValue != 0;
  return TB_RESULT_OK;
}
