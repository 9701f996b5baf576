// A driver the tool manages: a repository of read-only facts (registry and version resources)
// with a status text, and its removal and update.
#pragma once

#include "TbParameterRepository.h"

class CWnd;

class DriverEntry : public TbParameterRepository {
 public:
  // aInstanceKey: the driver's key under the class key; aCount: devices or services using it.
  DriverEntry(const TbString& aName, const TbString& aClassGuid, const TbString& aInstanceKey, ULONG aCount);

  // 0 when done, else a code whose message the entry recorded.
  virtual ULONG Remove(CWnd* aParent) = 0;
  // 0 when done; 1 when nothing was done and the user was told why; else a recorded code.
  virtual ULONG Update(CWnd* aParent) = 0;

  // The text of a parameter; empty when the entry lacks it.
  TbString GetTextParameter(const char* aName) const;

 protected:
  void AddText(const char* aName, const TbString& aValue);
  // An empty text with attribute bit 1: its presence enables a command.
  void AddFlag(const char* aName);
  // "Status" (and "Update Recommended") from "Installed Version" and "New Version".
  void ApplyStatusRule(bool aSpecialBuild);
  void MakeReadOnly();
};

// -1, 0 or 1 as installed aInstalled compares with packaged aNew; with aSpecialBuild an installed
// fourth number of 20001 or more always asks for an update.
int CompareVersions(const TbString& aInstalled, const TbString& aNew, bool aSpecialBuild);

// The product version text of a file ("\StringFileInfo\<aBlock>\ProductVersion"); false when
// the file has none.
bool ReadProductVersion(const TbString& aPath, const char* aBlock, TbString& aVersion);
