// A data channel of a device: its 0-based index and a name. A value: copied and assigned.
#pragma once

#include "TbString.h"
#include "Win32Types.h"

class TbChannel {
 public:
  explicit TbChannel(ULONG aId = 0, const TbString& aName = TbString()) : mId(aId), mName(aName) {}
  ULONG GetID() const { return mId; }
  const TbString& GetName() const { return mName; }
  bool operator==(const TbChannel& aOther) const { return mId == aOther.mId; }

 private:
  ULONG mId;
  TbString mName;
};
