// A parameter repository that saves its parameters to an XML document and loads them back: the
// base of the camera and grabber objects.
//
// The two grouping operations continue the repository's virtual operations; the camera and
// grabber classes continue after them.
//
// How this implementation keeps parameters in a document:
// - Everything happens under the document's current element (the object's element), and the
//   cursor stands there again when the call returns, failures included.
// - One element per parameter: <parameter name="SizeX">640</parameter>. The name travels in an
//   attribute, so every parameter name is allowed (spaces and all).
// - Grouped (GroupParametersInXML(true)), the parameter elements sit inside one element
//   <parameters name="repository name"> under the object's element; not grouped (the default),
//   they sit directly under it.
// - Value texts: bool "true"/"false"; every other integer type, enumerations included (as the
//   position), in decimal; float and double as their shortest round-trip text; strings as they
//   are. Read-only parameters are neither written nor read: they are derived values.
// - Saving replaces what an earlier save left (the group, or each parameter's element), so
//   saving twice leaves one copy.
// - Loading reads every element first and changes nothing unless all of them convert to their
//   parameter's type and fit its range (9 for a text that does not convert or a value outside
//   the range, with the parameter's name); a parameter without an element keeps its value;
//   elements of unknown parameters are ignored. Grouped, a missing group gives 9. A
//   notification that refuses a value ends the load with its code after the values before it
//   were stored.
#pragma once

#include "TbParameterRepository.h"

class TbXMLDocument;

class TbPersistentRepository : public TbParameterRepository {
 public:
  TbPersistentRepository(const TbString& aName, ULONG aIdentifier);
  ~TbPersistentRepository() override;

  virtual void GroupParametersInXML(bool aGrouped);
  virtual bool ParametersAreGroupedInXML() const;

  // Writes every parameter under the document's current element.
  ULONG SaveParametersToXML(TbXMLDocument& aDocument) const;
  // Reads them back from under the document's current element.
  ULONG LoadParametersFromXML(TbXMLDocument& aDocument);

 private:
  ULONG SaveEntries(TbXMLDocument& aDocument) const;
  ULONG LoadEntries(TbXMLDocument& aDocument);

  bool mGrouped = false;
};
