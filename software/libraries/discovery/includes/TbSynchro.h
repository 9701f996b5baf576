// The base of every waitable object of the system, and the combined wait over several.
//
// Single waits give result codes: 0 signalled, 30 time-out, 29 abandoned, 8 no usable handle.
// A vector wait gives OBJECT_0 plus the index of the signalled member (OBJECT_0 alone for a
// wait for all); OBJECT_0 lies above every result code, so the two never meet.
#pragma once

#include <mutex>
#include <vector>

#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbSynchro : public TbErrorInterface {
 public:
  static constexpr ULONG OBJECT_0 = 0x100;

  // The members of a combined wait, in the order their indices report; not owned.
  class Vector : public TbObject {
   public:
    static constexpr ULONG MAXIMUM_COUNT = 64;  // what one system wait can take

    // 27 (overflow) once MAXIMUM_COUNT members are held, else 0.
    ULONG AddSynchro(const TbSynchro* aSynchro);
    ULONG AddSynchro(const TbSynchro& aSynchro) { return AddSynchro(&aSynchro); }
    ULONG GetCount() const { return static_cast<ULONG>(mMembers.size()); }
    const TbSynchro* GetAt(ULONG aIndex) const { return mMembers.at(aIndex); }
    void Clear() { mMembers.clear(); }

   private:
    std::vector<const TbSynchro*> mMembers;
  };

  virtual ~TbSynchro() = 0;

  // One object is waited on by several threads at once (a semaphore that hands work over):
  // its error record is kept under a lock of its own.
  ULONG SetErrorInfo(const TbErrorInfo& aRecord) const override;
  ULONG SetErrorInfo(const TbErrorInterface& aOther) const override;
  ULONG SetErrorInfo(const char* aMessage, ULONG aCode, const char* aFile, ULONG aLine,
                     ULONG aSystemError) const override;
  ULONG GetErrorInfo(TbErrorInfo* aDestination) const override;
  ULONG ClearErrorInfo() const override;

  virtual ULONG WaitUntilSignaled(ULONG aMilliseconds);
  virtual ULONG WaitUntilSignaled();
  virtual HANDLE GetHandle() const;

  // Waits for any (aAll false) or all members of aVector. Results: OBJECT_0 + index, or for
  // aAll OBJECT_0; 30 time-out; 29 when the wait ended on an abandoned member; 18 for an
  // empty vector or a null member; 8 when a member has no handle or the system wait fails.
  static ULONG WaitUntilSignaled(const Vector& aVector, bool aAll, ULONG aMilliseconds = INFINITE);

 protected:
  TbSynchro() = default;
  TbSynchro(const TbSynchro&) = delete;
  TbSynchro& operator=(const TbSynchro&) = delete;

  // Null until the derived class has created its system object; closed by the destructor.
  HANDLE mHandle = nullptr;

 private:
  mutable std::recursive_mutex mRecordLock;
};
