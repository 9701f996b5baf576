// The identity of a host network adapter: its MAC address.
//
// The default adapter (FF:FF:FF:FF:FF:FF, not valid) means no particular adapter wherever an
// adapter is asked for. Adapters compare by their six bytes only.
#pragma once

#include "TbString.h"
#include "Win32Types.h"

struct TbAdapterIDData;

class TbAdapterID {
 public:
  TbAdapterID();
  explicit TbAdapterID(const UCHAR aMAC[6]);
  // Restores an adapter from its identifier text (colons, as GetIdentifier gives it; hyphens
  // are read too). A text that names no MAC gives the default adapter.
  explicit TbAdapterID(const TbString& aIdentifier);
  TbAdapterID(const TbAdapterID& aOther);
  TbAdapterID& operator=(const TbAdapterID& aOther);
  ~TbAdapterID();

  bool operator==(const TbAdapterID& aOther) const;
  bool operator!=(const TbAdapterID& aOther) const { return !(*this == aOther); }
  // Unsigned order of the six bytes, for use as a map key.
  bool operator<(const TbAdapterID& aOther) const;

  const TbString& GetIdentifier() const;
  const UCHAR* GetMAC() const;
  bool IsValid() const;

  // The adapter with that index among those the search of aMode walks: the system's adapter
  // list for MODE_UDP, the grabber driver's instances for MODE_DRV, the filter driver's for
  // MODE_FILTER. Callers enumerate from index 0 until false.
  static bool GetIdentifier(ULONG aMode, ULONG aIndex, TbAdapterID& aAdapter);

 private:
  TbAdapterIDData* mData;
};
