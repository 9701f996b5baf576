/*
 * Creates, copies, reads and destroys SAFEARRAYs of plain numeric elements. Each array is two
 * allocations: a Block holding the element type and the descriptor, and a separate zeroed data
 * buffer. Callers see only the SAFEARRAY inside the Block, and BlockOf steps back from it to reach
 * the type. Dimensions are numbered from 1, leftmost first, at the interface but stored in
 * reverse, so the functions convert between the two orders.
 */
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ComVariant.h"

namespace {

constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr UINT MAX_DIMS = 32;

// The array's element type travels in front of the record, where the platform keeps it too.
struct Block {
  VARTYPE mType;
  SAFEARRAY mArray;
};

// Works only for arrays made by SafeArrayCreate; for others the memory in front is not a Block.
Block* BlockOf(SAFEARRAY* aArray) {
  return reinterpret_cast<Block*>(reinterpret_cast<char*>(aArray) - offsetof(Block, mArray));
}

// Zero marks a type that can't be stored, and SafeArrayCreate refuses it.
ULONG ElementSize(VARTYPE aType) {
  switch (aType) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
      return 4;
    case VT_R8:
      return 8;
    default:
      return 0;
  }
}

std::size_t ByteCount(const SAFEARRAY* aArray) {
  std::size_t lCount = aArray->cbElements;
  // A 2 by 3 array of VT_I4 gives 4 * 2 * 3 = 24. One empty dimension makes the total zero.
  for (UINT lDim = 0; lDim < aArray->cDims; ++lDim) lCount *= aArray->rgsabound[lDim].cElements;
  return lCount;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE aType, UINT aDims, const SAFEARRAYBOUND* aBounds) {
  ULONG lSize = ElementSize(aType);
  if (lSize == 0 || aDims == 0 || aDims > MAX_DIMS || aBounds == nullptr) return nullptr;
  // The whole array must be addressable with 32 bits, as on the platform.
  std::uint64_t lBytes = lSize;
  for (UINT lDim = 0; lDim < aDims; ++lDim) {
    lBytes *= aBounds[lDim].cElements;
    if (lBytes > 0x7FFFFFFFu) return nullptr;  // checked at each step, so it never wraps
  }
  // SAFEARRAY already contains one bound, so only the other aDims - 1 need extra space behind it.
  std::size_t lRecord = sizeof(Block) + (aDims - 1) * sizeof(SAFEARRAYBOUND);
  void* lMemory = std::calloc(1, lRecord);
  if (lMemory == nullptr) return nullptr;
  auto* lBlock = new (lMemory) Block{};
  lBlock->mType = aType;
  SAFEARRAY* lArray = &lBlock->mArray;
  lArray->cDims = static_cast<USHORT>(aDims);
  lArray->fFeatures = FADF_HAVEVARTYPE;
  lArray->cbElements = lSize;
  // Bounds are given leftmost first and kept rightmost first.
  for (UINT lDim = 0; lDim < aDims; ++lDim) lArray->rgsabound[lDim] = aBounds[aDims - 1 - lDim];
  std::size_t lData = static_cast<std::size_t>(lBytes);
  // An empty array still gets one byte, so a null pvData can only mean a failed allocation.
  lArray->pvData = std::calloc(1, lData == 0 ? 1 : lData);
  if (lArray->pvData == nullptr) {
    std::free(lMemory);
    return nullptr;
  }
  return lArray;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE aType, LONG aLowerBound, ULONG aCount) {
  SAFEARRAYBOUND lBound{aCount, aLowerBound};
  return SafeArrayCreate(aType, 1, &lBound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* aArray) {
  if (aArray == nullptr) return S_OK;
  // A locked array is left whole, since someone may still hold its data pointer.
  if (aArray->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  std::free(aArray->pvData);
  std::free(BlockOf(aArray));
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* aSource, SAFEARRAY** aCopy) {
  if (aCopy == nullptr) return E_POINTER;
  *aCopy = nullptr;
  if (aSource == nullptr) return S_OK;
  SAFEARRAYBOUND lBounds[MAX_DIMS];
  // The stored bounds are turned back to leftmost first, because SafeArrayCreate reverses them
  // again. The buffer has room for the largest number of dimensions it allows.
  for (UINT lDim = 0; lDim < aSource->cDims; ++lDim) lBounds[lDim] = aSource->rgsabound[aSource->cDims - 1 - lDim];
  SAFEARRAY* lCopy = SafeArrayCreate(BlockOf(aSource)->mType, aSource->cDims, lBounds);
  if (lCopy == nullptr) return E_OUTOFMEMORY;
  // A byte copy is enough because the supported elements are plain numbers that own nothing. The
  // copy starts unlocked even if the source is locked.
  std::memcpy(lCopy->pvData, aSource->pvData, ByteCount(aSource));
  *aCopy = lCopy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* aArray) { return aArray == nullptr ? 0 : aArray->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* aArray) { return aArray == nullptr ? 0 : aArray->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* aArray, VARTYPE* aType) {
  if (aArray == nullptr || aType == nullptr) return E_INVALIDARG;
  *aType = BlockOf(aArray)->mType;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* aArray, UINT aDim, LONG* aBound) {
  if (aArray == nullptr || aBound == nullptr) return E_INVALIDARG;
  if (aDim == 0 || aDim > aArray->cDims) return DISP_E_BADINDEX;
  *aBound = aArray->rgsabound[aArray->cDims - aDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* aArray, UINT aDim, LONG* aBound) {
  if (aArray == nullptr || aBound == nullptr) return E_INVALIDARG;
  if (aDim == 0 || aDim > aArray->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& lBound = aArray->rgsabound[aArray->cDims - aDim];
  *aBound = static_cast<LONG>(static_cast<LONGLONG>(lBound.lLbound) + lBound.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* aArray, void** aData) {
  if (aArray == nullptr || aData == nullptr) return E_INVALIDARG;
  // Each successful access needs one SafeArrayUnaccessData, or SafeArrayDestroy keeps refusing the
  // array.
  ++aArray->cLocks;
  *aData = aArray->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* aArray) {
  if (aArray == nullptr) return E_INVALIDARG;
  // An unlock without a matching lock is refused, which keeps the count from wrapping below zero.
  if (aArray->cLocks == 0) return E_UNEXPECTED;
  --aArray->cLocks;
  return S_OK;
}

namespace tbcom {

LONGLONG ByteArraySize(SAFEARRAY* aArray) {
  if (aArray == nullptr || aArray->cDims != 1 || aArray->cbElements != 1) return -1;
  VARTYPE lType = BlockOf(aArray)->mType;
  // VT_I1 elements are also one byte wide, so the size test alone would let signed bytes through.
  // The result -1 means not a one-dimensional byte array, while 0 is a valid empty one.
  if (lType != VT_UI1) return -1;
  return aArray->rgsabound[0].cElements;
}

}  // namespace tbcom
