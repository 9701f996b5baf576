// Named, typed, range-limited parameters reached by index, by name or by identifier: the base
// on which every camera, grabber, device and configuration keeps its settings.
//
// The virtual operations keep one fixed order, which every derived class continues. Operations
// that shape the parameters are protected: only derived classes add, remove, range and describe
// them. Every operation returns a result code unless stated; a failure records its text and
// code in the error record and leaves the data unchanged.
//
// On this platform ULONG and UINT are one type, as are LONG and INT, so each typed family
// carries one form for both (in the ulong and long slots).
//
// No lock: callers serialise access to one repository.
#pragma once

#include "TbErrorInterface.h"
#include "TbParameterEntry.h"
#include "TbParameterTypes.h"
#include "TbString.h"

class TbParameterRepository : public TbErrorInterface {
 public:
  // Answers of the lookups for a parameter that does not exist.
  static constexpr ULONG DEFAULT_NOT_FOUND = 0xFFFFFFFFu;
  // As identifier argument of AddParameter: take the next automatic identifier.
  static constexpr ULONG DEFAULT_AUTOMATIC_ID = 0xFFFFFFFFu;

  TbParameterRepository(const TbString& aName, ULONG aIdentifier);
  TbParameterRepository(const TbParameterRepository&) = delete;
  TbParameterRepository& operator=(const TbParameterRepository&) = delete;
  ~TbParameterRepository() override;

  // --- lookups (no error recorded unless stated) ---
  virtual const TbString& GetName() const;
  virtual ULONG GetID() const;
  virtual ULONG GetParameterCount() const;
  virtual bool HasParameter(const TbString& aName) const;
  virtual bool HasParameter(ULONG aIdentifier) const;
  virtual ULONG GetIndex(ULONG aIdentifier) const;
  virtual ULONG GetIndex(const TbString& aName) const;
  virtual ULONG GetIdentifier(const TbString& aName) const;
  virtual ULONG GetIdentifier(ULONG aIndex) const;
  virtual ULONG GetParameterTypeByIndex(ULONG aIndex) const;
  virtual ULONG GetParameterType(const TbString& aName) const;
  virtual ULONG GetParameterType(ULONG aIdentifier) const;
  virtual const TbString& GetParameterNameByIndex(ULONG aIndex) const;
  virtual const TbString& GetParameterName(ULONG aIdentifier) const;
  virtual const TbString& GetParameterDescriptionByIndex(ULONG aIndex) const;
  virtual const TbString& GetParameterDescription(const TbString& aName) const;
  virtual const TbString& GetParameterDescription(ULONG aIdentifier) const;
  virtual ULONG GetParameterRangeByIndex(ULONG aIndex, double& aMinimum, double& aMaximum) const;
  virtual ULONG GetParameterRangeByIndex(ULONG aIndex, LONGLONG& aMinimum,
                                         LONGLONG& aMaximum) const;
  virtual ULONG GetParameterRange(const TbString& aName, double& aMinimum, double& aMaximum) const;
  virtual ULONG GetParameterRange(ULONG aIdentifier, double& aMinimum, double& aMaximum) const;
  virtual ULONG GetParameterRange(const TbString& aName, LONGLONG& aMinimum,
                                  LONGLONG& aMaximum) const;
  virtual ULONG GetParameterRange(ULONG aIdentifier, LONGLONG& aMinimum, LONGLONG& aMaximum) const;
  virtual ULONG GetAttributesByIndex(ULONG aIndex) const;
  virtual ULONG GetAttributes(const TbString& aName) const;
  virtual ULONG GetAttributes(ULONG aIdentifier) const;

 protected:
  virtual ULONG SetAttributesByIndex(ULONG aIndex, ULONG aAttributes);
  virtual ULONG SetAttributes(const TbString& aName, ULONG aAttributes);
  virtual ULONG SetAttributes(ULONG aIdentifier, ULONG aAttributes);

 public:
  // Gives the change flag and clears it.
  virtual bool HasParameterChangedByIndex(ULONG aIndex) const;
  virtual bool HasParameterChanged(const TbString& aName) const;
  virtual bool HasParameterChanged(ULONG aIdentifier) const;
  virtual ULONG GetDefaultByIndex(ULONG aIndex, double& aDefault) const;
  virtual ULONG GetDefaultByIndex(ULONG aIndex, LONGLONG& aDefault) const;
  virtual ULONG GetDefaultByIndex(ULONG aIndex, TbString& aDefault) const;
  virtual ULONG GetDefault(const TbString& aName, double& aDefault) const;
  virtual ULONG GetDefault(ULONG aIdentifier, double& aDefault) const;
  virtual ULONG GetDefault(const TbString& aName, LONGLONG& aDefault) const;
  virtual ULONG GetDefault(ULONG aIdentifier, LONGLONG& aDefault) const;
  virtual ULONG GetDefault(const TbString& aName, TbString& aDefault) const;
  virtual ULONG GetDefault(ULONG aIdentifier, TbString& aDefault) const;

 protected:
  // --- structure (derived classes shape their parameters) ---
  virtual ULONG AddParameter(const TbString& aName, ULONG aType, double aMinimum, double aMaximum,
                             ULONG aIdentifier, double aDefault);
  virtual ULONG AddParameter(const TbString& aName, ULONG aType, LONGLONG aMinimum,
                             LONGLONG aMaximum, ULONG aIdentifier, LONGLONG aDefault);
  virtual ULONG AddParameter(const TbString& aName, ULONG aType, ULONG aIdentifier,
                             const TbString& aDefault);
  virtual ULONG RemoveParameterByIndex(ULONG aIndex);
  virtual ULONG RemoveParameter(const TbString& aName);
  virtual ULONG RemoveParameter(ULONG aIdentifier);
  virtual ULONG SetParameterRangeByIndex(ULONG aIndex, double aMinimum, double aMaximum);
  virtual ULONG SetParameterRangeByIndex(ULONG aIndex, LONGLONG aMinimum, LONGLONG aMaximum);
  virtual ULONG SetParameterRange(const TbString& aName, double aMinimum, double aMaximum);
  virtual ULONG SetParameterRange(ULONG aIdentifier, double aMinimum, double aMaximum);
  virtual ULONG SetParameterRange(const TbString& aName, LONGLONG aMinimum, LONGLONG aMaximum);
  virtual ULONG SetParameterRange(ULONG aIdentifier, LONGLONG aMinimum, LONGLONG aMaximum);
  virtual ULONG AddEnumParameterValueByIndex(ULONG aIndex, const TbString& aText);
  virtual ULONG AddEnumParameterValue(const TbString& aName, const TbString& aText);
  virtual ULONG AddEnumParameterValue(ULONG aIdentifier, const TbString& aText);
  virtual ULONG ReplaceEnumParameterValueByIndex(ULONG aIndex, LONGLONG aPosition,
                                                 const TbString& aText);
  virtual ULONG ReplaceEnumParameterValue(const TbString& aName, LONGLONG aPosition,
                                          const TbString& aText);
  virtual ULONG ReplaceEnumParameterValue(ULONG aIdentifier, LONGLONG aPosition,
                                          const TbString& aText);
  virtual ULONG SetParameterDescriptionByIndex(ULONG aIndex, const TbString& aText);
  virtual ULONG SetParameterDescription(const TbString& aName, const TbString& aText);
  virtual ULONG SetParameterDescription(ULONG aIdentifier, const TbString& aText);
  // Not offered here: 26, nothing recorded.
  virtual ULONG LoadParameterDescription(const TbString& aFile, ULONG aLanguage);

  // The forms of the plug-ins' headers: 32-bit limits and default widened to 64 bits, the
  // signed ones by sign extension, the unsigned ones without.
  ULONG AddParameter(const TbString& aName, ULONG aType, LONG aMinimum, LONG aMaximum,
                     ULONG aIdentifier, LONG aDefault) {
    return AddParameter(aName, aType, static_cast<LONGLONG>(aMinimum),
                        static_cast<LONGLONG>(aMaximum), aIdentifier,
                        static_cast<LONGLONG>(aDefault));
  }
  ULONG AddParameter(const TbString& aName, ULONG aType, ULONG aMinimum, ULONG aMaximum,
                     ULONG aIdentifier, ULONG aDefault) {
    return AddParameter(aName, aType, static_cast<LONGLONG>(aMinimum),
                        static_cast<LONGLONG>(aMaximum), aIdentifier,
                        static_cast<LONGLONG>(aDefault));
  }

 public:
  // --- value writes; aNotifyOnly runs the set notification on a read-only parameter too and
  // stores nothing ---
  virtual ULONG SetParameterByIndex(ULONG aIndex, bool aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, float aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, ULONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, LONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, USHORT aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, SHORT aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, UCHAR aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, char aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, double aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, LONGLONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameterByIndex(ULONG aIndex, const TbString& aValue, bool aNotifyOnly);

  virtual ULONG SetParameter(const TbString& aName, bool aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, bool aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, float aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, float aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, ULONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, ULONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, LONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, LONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, USHORT aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, USHORT aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, SHORT aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, SHORT aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, UCHAR aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, UCHAR aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, char aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, char aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, double aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, double aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, LONGLONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, LONGLONG aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(const TbString& aName, const TbString& aValue, bool aNotifyOnly);
  virtual ULONG SetParameter(ULONG aIdentifier, const TbString& aValue, bool aNotifyOnly);

  // --- value reads; on failure the output is left as it was ---
  virtual ULONG GetParameterByIndex(ULONG aIndex, float& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, ULONG& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, LONG& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, USHORT& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, SHORT& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, UCHAR& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, char& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, double& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, LONGLONG& aValue) const;
  virtual ULONG GetParameterByIndex(ULONG aIndex, TbString& aValue) const;

  virtual ULONG GetParameter(const TbString& aName, float& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, float& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, ULONG& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, ULONG& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, LONG& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, LONG& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, USHORT& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, USHORT& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, SHORT& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, SHORT& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, UCHAR& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, UCHAR& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, char& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, char& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, double& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, double& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, LONGLONG& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, LONGLONG& aValue) const;
  virtual ULONG GetParameter(const TbString& aName, TbString& aValue) const;
  virtual ULONG GetParameter(ULONG aIdentifier, TbString& aValue) const;

  // --- enumerations ---
  virtual ULONG GetEnumParameterValueByIndex(ULONG aIndex, LONGLONG aPosition,
                                             TbString& aText) const;
  virtual ULONG GetEnumParameterValue(const TbString& aName, LONGLONG aPosition,
                                      TbString& aText) const;
  virtual ULONG GetEnumParameterValue(ULONG aIdentifier, LONGLONG aPosition, TbString& aText) const;
  // The position of the first exact match, or -1 and 25.
  virtual ULONG FindEnumValueByIndex(ULONG aIndex, const TbString& aText,
                                     LONGLONG& aPosition) const;
  virtual ULONG FindEnumValue(const TbString& aName, const TbString& aText,
                              LONGLONG& aPosition) const;
  virtual ULONG FindEnumValue(ULONG aIdentifier, const TbString& aText, LONGLONG& aPosition) const;

  // A public hook for derived classes; 0 here.
  virtual ULONG ApplyChanges();

  // Stores the callback of one slot (TB_CALLBACK_SET/GET/CHANGED) and gives the previous one;
  // a null callback clears the context too.
  virtual TbParameterCallback RegisterCallback(ULONG aCallbackId, TbParameterCallback aCallback,
                                               void* aContext);
  virtual TbParameterCallback GetCallback(ULONG aCallbackId) const;

 protected:
  // Notification hooks, 0 here. A hook that refuses records its own error first. A value
  // written from inside a hook is checked and stored without any further notification.
  virtual ULONG OnParameterGet(ULONG aIndex, ULONG aIdentifier, const TbString& aName);
  virtual ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName,
                               bool aNotifyOnly, const TbString& aValueText, LONGLONG aValue,
                               double aRealValue);
  virtual ULONG OnParameterChanged(ULONG aIndex, ULONG aIdentifier, const TbString& aName,
                                   const TbString& aValueText, LONGLONG aValue, double aRealValue);

 public:
  // --- forms without a slot of their own ---
  // Bool reads: the 64-bit value, non-zero is true; by name or identifier they go by index.
  ULONG GetParameterByIndex(ULONG aIndex, bool& aValue) const;
  ULONG GetParameter(const TbString& aName, bool& aValue) const;
  ULONG GetParameter(ULONG aIdentifier, bool& aValue) const;
  // A literal text would otherwise convert to bool before it converts to TbString.
  ULONG SetParameterByIndex(ULONG aIndex, const char* aValue, bool aNotifyOnly);
  ULONG SetParameter(const TbString& aName, const char* aValue, bool aNotifyOnly);
  ULONG SetParameter(ULONG aIdentifier, const char* aValue, bool aNotifyOnly);

 protected:
  const TbParameterRepositoryData& GetData() const { return *mData; }

 private:
  // The entry at aIndex; records "Parameter does not exists!" (25) and gives null when there
  // is none.
  TbParameterEntry* EntryAt(ULONG aIndex) const;
  // The entry at aIndex when aIsClass accepts its type; else null, with the code (and for a
  // wrong type aText under aCode recorded) in aResult.
  TbParameterEntry* EntryOf(ULONG aIndex, bool (*aIsClass)(ULONG), const char* aText, ULONG aCode,
                            ULONG& aResult) const;
  // The same without recording: the lookups by name and identifier answer quietly.
  TbParameterEntry* Held(ULONG aIndex) const;
  // Whether a hook left the entry of aIdentifier in the table with its type: a hook may remove
  // parameters, so aEntry is compared, never read.
  bool StillHeld(const TbParameterEntry* aEntry, ULONG aIdentifier, ULONG aType) const;
  // The existence check of the by-name and by-identifier forms: 0 with the index, or 25.
  ULONG Resolve(const TbString& aName, ULONG& aIndex) const;
  ULONG Resolve(ULONG aIdentifier, ULONG& aIndex) const;
  template <typename Key, typename Call>
  ULONG Forward(const Key& aKey, Call aCall) const;
  template <typename Narrow>
  ULONG ReadNarrow(ULONG aIndex, Narrow& aValue) const;
  // The end of every write: set notification, then (unless notify-only) aStore, which stores
  // and tells whether the value changed, then the change notification.
  template <typename Store>
  ULONG Commit(TbParameterEntry* aEntry, bool aNotifyOnly, const TbString& aValueText,
               LONGLONG aValue, double aRealValue, Store aStore);
  // One routine for the three callback identifiers; hooks and callbacks never nest. Gives 25
  // when a hook removed the parameter.
  ULONG Notify(ULONG aCallbackId, const TbParameterEntry& aEntry, bool aNotifyOnly,
               const TbString& aValueText, LONGLONG aValue, double aRealValue) const;

  TbParameterRepositoryData* mData;
};
