/*
 * Looks up pixel types and converters by identifier, creating shared ones on first request in a
 * registry guarded by one mutex. CreatePixelType and the two Has queries bypass that registry.
 */
#include "TbPixelTypeFactory.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "TbPixelConverter.h"
#include "TbPixelFormat.h"

namespace {

// The library's own objects, made on first request and kept until the process ends.
struct Registry {
  std::mutex mLock;
  // The maps own their objects through pointers and nothing erases entries, so references handed
  // out stay valid as the maps grow.
  std::map<LONGLONG, std::unique_ptr<TbPixelType>> mTypes;
  std::map<std::pair<LONGLONG, LONGLONG>, std::unique_ptr<TbPixelConverter>> mConverters;
};

Registry& TheRegistry() {
  static Registry* sRegistry = new Registry;  // never destroyed: references outlive statics
  return *sRegistry;
}

}  // namespace

bool TbPixelTypeFactory::HasPixelType(const LONGLONG& aTypeID) {
  return TbDescribePixelType(aTypeID).IsKnown();
}

const TbPixelType& TbPixelTypeFactory::GetPixelType(const LONGLONG& aTypeID) {
  Registry& lRegistry = TheRegistry();
  // Held from lookup through creation, so two threads asking for one identifier get the same
  // object.
  std::lock_guard lGuard(lRegistry.mLock);
  auto& lSlot = lRegistry.mTypes[aTypeID];
  if (!lSlot) lSlot = std::make_unique<TbPixelType>(aTypeID);
  return *lSlot;
}

TbPixelType* TbPixelTypeFactory::CreatePixelType(const LONGLONG& aTypeID) {
  if (!HasPixelType(aTypeID)) return nullptr;
  return new TbPixelType(aTypeID);
}

bool TbPixelTypeFactory::HasConverter(const LONGLONG& aSource, const LONGLONG& aDestination) {
  // Asks a temporary converter, so a mere query adds nothing to the registry.
  return TbPixelConverter(aSource, aDestination).IsSupported();
}

const TbPixelConverter& TbPixelTypeFactory::GetConverter(const LONGLONG& aSource,
                                                         const LONGLONG& aDestination) {
  Registry& lRegistry = TheRegistry();
  std::lock_guard lGuard(lRegistry.mLock);
  // The key is ordered: each direction of a pair has its own converter.
  auto& lSlot = lRegistry.mConverters[{aSource, aDestination}];
  if (!lSlot) lSlot = std::make_unique<TbPixelConverter>(aSource, aDestination);
  return *lSlot;
}
