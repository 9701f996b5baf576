// The base through which every library object keeps its last error.
//
// The record is reached through a pointer so that const objects can record too. The record is
// not locked: a thread that needs its own error state uses its own object.
#pragma once

#include "TbErrorInfo.h"
#include "TbObject.h"

class TbErrorInterface : public TbObject {
 public:
  TbErrorInterface();
  // Copies get a record of their own holding the same outcome.
  TbErrorInterface(const TbErrorInterface& aOther);
  TbErrorInterface& operator=(const TbErrorInterface& aOther);
  virtual ~TbErrorInterface();

  virtual ULONG SetErrorInfo(const TbErrorInfo& aRecord) const;
  // Takes aOther's outcome through its GetErrorInfo and this object's record writer, so a
  // derived class that locks its record (TbSynchro) is read and written under that lock.
  virtual ULONG SetErrorInfo(const TbErrorInterface& aOther) const;
  virtual ULONG SetErrorInfo(const char* aMessage, ULONG aCode, const char* aFile, ULONG aLine,
                             ULONG aSystemError) const;
  // Copies the record when aDestination is not null; returns the recorded code either way.
  virtual ULONG GetErrorInfo(TbErrorInfo* aDestination) const;
  virtual ULONG ClearErrorInfo() const;

 private:
  TbErrorInfo* mErrorInfo;
};
