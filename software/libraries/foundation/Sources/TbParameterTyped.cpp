// The typed family: each narrow form converts and calls the 64-bit or double form of the same
// kind, so checks, messages and notifications are those of the wide form. The wide forms by
// name and identifier check that the parameter exists; the narrow reads by name and
// identifier resolve the index without that check and read by index.
#include <cmath>
#include <type_traits>

#include "TbParameterInternal.h"

using namespace tbparameter;

namespace {

// Zero extension for the unsigned types and bool, sign extension for the signed ones; a
// plain char counts as signed whatever the compiler's choice.
LONGLONG Widen(bool aValue) { return static_cast<UCHAR>(aValue); }
// Byte 0xFF becomes -1 on every compiler; where plain char is unsigned, the template below would
// give 255 instead.
LONGLONG Widen(char aValue) { return static_cast<signed char>(aValue); }
// Serves the remaining integer types, as the exact overloads for bool and char are preferred to a
// template. The source type decides the extension: a USHORT of 65535 stays 65535, a SHORT of -1
// stays -1.
template <typename Integer>
LONGLONG Widen(Integer aValue) {
  return static_cast<LONGLONG>(aValue);
}

// The double rounded to float; beyond the float range it becomes an infinity, as the FPU
// gives it (a plain conversion of such a value is undefined in C++).
float ToFloat(double aValue) {
  // 1e39 becomes INFINITY and -1e39 becomes -INFINITY. NaN fails both comparisons and passes
  // through the cast as NaN.
  if (aValue > FLOAT_LIMIT) return INFINITY;
  if (aValue < -FLOAT_LIMIT) return -INFINITY;
  return static_cast<float>(aValue);
}

// No range check: the low bits of the stored value (300 read as a byte gives 44).
template <typename Narrow>
void Narrowed(LONGLONG aValue, Narrow& aNarrow) {
  aNarrow = static_cast<Narrow>(aValue);
}
// Any bit set counts as true, so 256 reads as true although its low byte is 0.
void Narrowed(LONGLONG aValue, bool& aNarrow) { aNarrow = aValue != 0; }
// The exact match on double keeps floating point values away from the template, which would first
// cut them to a LONGLONG: 2.5 would then read as 2.
void Narrowed(double aValue, float& aNarrow) { aNarrow = ToFloat(aValue); }

}  // namespace

// --- writes by index ---

ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, bool aValue, bool aNotifyOnly) {
  // Widen returns a LONGLONG, and that type selects the 64-bit overload. Without the conversion
  // this call would pick its own overload again and recurse without end; the same holds for the
  // narrow forms below.
  return SetParameterByIndex(aIndex, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, float aValue, bool aNotifyOnly) {
  // The conversion is exact, so the wide form sees the float's true value: 0.1f arrives as about
  // 0.10000000149, not as 0.1. This matters when a limit is given as the double 0.1.
  return SetParameterByIndex(aIndex, static_cast<double>(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, ULONG aValue, bool aNotifyOnly) {
  // Zero extension keeps large unsigned values positive, so they are compared with the limits as
  // the caller meant them.
  return SetParameterByIndex(aIndex, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, LONG aValue, bool aNotifyOnly) {
  // The sign is kept, so a negative value is still negative when it reaches the 64-bit form.
  return SetParameterByIndex(aIndex, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, USHORT aValue, bool aNotifyOnly) {
  return SetParameterByIndex(aIndex, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, SHORT aValue, bool aNotifyOnly) {
  return SetParameterByIndex(aIndex, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, UCHAR aValue, bool aNotifyOnly) {
  return SetParameterByIndex(aIndex, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, char aValue, bool aNotifyOnly) {
  // Stores the character's number, not a text of one character. For a text, pass a string.
  return SetParameterByIndex(aIndex, Widen(aValue), aNotifyOnly);
}
// This overload has to exist: without it a string literal would go to the bool form, because C++
// prefers the built-in conversion from pointer to bool over building a TbString.
ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, const char* aValue,
                                                 bool aNotifyOnly) {
  return SetParameterByIndex(aIndex, TbString(aValue), aNotifyOnly);
}

// --- writes by name and identifier ---

ULONG TbParameterRepository::SetParameter(const TbString& aName, bool aValue, bool aNotifyOnly) {
  // The narrow forms by key convert first and leave the lookup to the wide form by the same key.
  // The key is therefore resolved once, and an unknown one is recorded there.
  return SetParameter(aName, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, bool aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(const TbString& aName, float aValue, bool aNotifyOnly) {
  // Goes to the double form by name, so an integer parameter is treated as it would be for a
  // double.
  return SetParameter(aName, static_cast<double>(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, float aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, static_cast<double>(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(const TbString& aName, ULONG aValue, bool aNotifyOnly) {
  return SetParameter(aName, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, ULONG aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(const TbString& aName, LONG aValue, bool aNotifyOnly) {
  return SetParameter(aName, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, LONG aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(const TbString& aName, USHORT aValue, bool aNotifyOnly) {
  // A USHORT of 65535 is written as 65535; the SHORT form below writes the same bits as -1.
  return SetParameter(aName, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, USHORT aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(const TbString& aName, SHORT aValue, bool aNotifyOnly) {
  return SetParameter(aName, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, SHORT aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(const TbString& aName, UCHAR aValue, bool aNotifyOnly) {
  return SetParameter(aName, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, UCHAR aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(const TbString& aName, char aValue, bool aNotifyOnly) {
  // The char is widened as signed, so a byte above 127 reaches the parameter as a negative number;
  // use the UCHAR form to write 128 to 255.
  return SetParameter(aName, Widen(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, char aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, Widen(aValue), aNotifyOnly);
}
// One of the wide forms that do the lookup. Forward resolves the name, and the captured double
// selects the by-index overload of the same kind. An unknown name returns TB_RESULT_NOT_FOUND
// before anything is written or notified.
ULONG TbParameterRepository::SetParameter(const TbString& aName, double aValue, bool aNotifyOnly) {
  return Forward(aName,
                 [&](ULONG aIndex) { return SetParameterByIndex(aIndex, aValue, aNotifyOnly); });
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, double aValue, bool aNotifyOnly) {
  return Forward(aIdentifier,
                 [&](ULONG aIndex) { return SetParameterByIndex(aIndex, aValue, aNotifyOnly); });
}
// The narrow integer forms by name end here, so a change to this lookup affects all of them.
ULONG TbParameterRepository::SetParameter(const TbString& aName, LONGLONG aValue,
                                          bool aNotifyOnly) {
  return Forward(aName,
                 [&](ULONG aIndex) { return SetParameterByIndex(aIndex, aValue, aNotifyOnly); });
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, LONGLONG aValue, bool aNotifyOnly) {
  return Forward(aIdentifier,
                 [&](ULONG aIndex) { return SetParameterByIndex(aIndex, aValue, aNotifyOnly); });
}
// aValue is captured by reference, so no copy of the text is made on the way to the by-index form.
ULONG TbParameterRepository::SetParameter(const TbString& aName, const TbString& aValue,
                                          bool aNotifyOnly) {
  return Forward(aName,
                 [&](ULONG aIndex) { return SetParameterByIndex(aIndex, aValue, aNotifyOnly); });
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, const TbString& aValue,
                                          bool aNotifyOnly) {
  return Forward(aIdentifier,
                 [&](ULONG aIndex) { return SetParameterByIndex(aIndex, aValue, aNotifyOnly); });
}
// Builds the TbString explicitly, for the same overload reason as the by-index form; the temporary
// lives until the call has returned.
ULONG TbParameterRepository::SetParameter(const TbString& aName, const char* aValue,
                                          bool aNotifyOnly) {
  return SetParameter(aName, TbString(aValue), aNotifyOnly);
}
ULONG TbParameterRepository::SetParameter(ULONG aIdentifier, const char* aValue, bool aNotifyOnly) {
  return SetParameter(aIdentifier, TbString(aValue), aNotifyOnly);
}

// --- narrow reads by index ---

template <typename Narrow>
ULONG TbParameterRepository::ReadNarrow(ULONG aIndex, Narrow& aValue) const {
  // A float is read through a double and everything else through a LONGLONG. The variable's type
  // also selects the wide overload, so it has to be exactly one of these two.
  std::conditional_t<std::is_same_v<Narrow, float>, double, LONGLONG> lValue = 0;
  ULONG lResult = GetParameterByIndex(aIndex, lValue);
  if (lResult != TB_RESULT_OK) {
    // The code held in the record; the read's own code when a hook refused without recording.
    ULONG lRecorded = GetErrorInfo(nullptr);
    return lRecorded != TB_RESULT_OK ? lRecorded : lResult;
  }
  // Reached only after a successful read, so on failure the caller's variable keeps its old
  // contents.
  Narrowed(lValue, aValue);
  return TB_RESULT_OK;
}

// The narrow overloads exist only to fix the type for ReadNarrow. A float read can give an
// infinity when the stored double is beyond the float range.
ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, float& aValue) const {
  return ReadNarrow(aIndex, aValue);
}
// Values that do not fit lose their high bits, and the result code does not show it. Read into a
// LONGLONG when the value may be larger than the target.
ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, ULONG& aValue) const {
  return ReadNarrow(aIndex, aValue);
}
ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, LONG& aValue) const {
  return ReadNarrow(aIndex, aValue);
}
ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, USHORT& aValue) const {
  return ReadNarrow(aIndex, aValue);
}
// The low 16 bits are taken as signed: a stored 40000 reads as -25536, while the USHORT form above
// gives 40000.
ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, SHORT& aValue) const {
  return ReadNarrow(aIndex, aValue);
}
ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, UCHAR& aValue) const {
  return ReadNarrow(aIndex, aValue);
}
// The byte is the parameter's number cut to a char, not the first character of its text.
ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, char& aValue) const {
  return ReadNarrow(aIndex, aValue);
}
// Works on any parameter the 64-bit read accepts, not just on a bool: zero is false and every
// other value is true.
ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, bool& aValue) const {
  return ReadNarrow(aIndex, aValue);
}

// --- reads by name and identifier ---

ULONG TbParameterRepository::GetParameter(const TbString& aName, float& aValue) const {
  // For an unknown name the index is DEFAULT_NOT_FOUND, so the error is the one the by-index read
  // gives for a bad index, not the text about a missing name that the double form records. The
  // narrow reads below behave alike.
  return GetParameterByIndex(GetIndex(aName), aValue);
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, float& aValue) const {
  // Here the ULONG is an identifier and is turned into an index first. Passing it on directly
  // would compile too, but read whichever parameter stands at that position.
  return GetParameterByIndex(GetIndex(aIdentifier), aValue);
}
ULONG TbParameterRepository::GetParameter(const TbString& aName, ULONG& aValue) const {
  return GetParameterByIndex(GetIndex(aName), aValue);
}
// Both parameters are ULONG but differ in role: the first is the key, the second receives the
// value.
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, ULONG& aValue) const {
  return GetParameterByIndex(GetIndex(aIdentifier), aValue);
}
ULONG TbParameterRepository::GetParameter(const TbString& aName, LONG& aValue) const {
  return GetParameterByIndex(GetIndex(aName), aValue);
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, LONG& aValue) const {
  return GetParameterByIndex(GetIndex(aIdentifier), aValue);
}
ULONG TbParameterRepository::GetParameter(const TbString& aName, USHORT& aValue) const {
  return GetParameterByIndex(GetIndex(aName), aValue);
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, USHORT& aValue) const {
  return GetParameterByIndex(GetIndex(aIdentifier), aValue);
}
ULONG TbParameterRepository::GetParameter(const TbString& aName, SHORT& aValue) const {
  return GetParameterByIndex(GetIndex(aName), aValue);
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, SHORT& aValue) const {
  return GetParameterByIndex(GetIndex(aIdentifier), aValue);
}
// The low byte of the stored number, as in the by-index form: 300 gives 44.
ULONG TbParameterRepository::GetParameter(const TbString& aName, UCHAR& aValue) const {
  return GetParameterByIndex(GetIndex(aName), aValue);
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, UCHAR& aValue) const {
  return GetParameterByIndex(GetIndex(aIdentifier), aValue);
}
ULONG TbParameterRepository::GetParameter(const TbString& aName, char& aValue) const {
  return GetParameterByIndex(GetIndex(aName), aValue);
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, char& aValue) const {
  return GetParameterByIndex(GetIndex(aIdentifier), aValue);
}
// Goes through Forward, so an unknown name is recorded as such and aValue stays untouched. The
// captured double reference selects the by-index overload of the same kind.
ULONG TbParameterRepository::GetParameter(const TbString& aName, double& aValue) const {
  return Forward(aName, [&](ULONG aIndex) { return GetParameterByIndex(aIndex, aValue); });
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, double& aValue) const {
  return Forward(aIdentifier, [&](ULONG aIndex) { return GetParameterByIndex(aIndex, aValue); });
}
// Gives the full stored number, so this is the form to use when the narrowing of the others could
// lose bits.
ULONG TbParameterRepository::GetParameter(const TbString& aName, LONGLONG& aValue) const {
  return Forward(aName, [&](ULONG aIndex) { return GetParameterByIndex(aIndex, aValue); });
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, LONGLONG& aValue) const {
  return Forward(aIdentifier, [&](ULONG aIndex) { return GetParameterByIndex(aIndex, aValue); });
}
// The text form resolves the key like the other wide forms; the TbString reference leads to the
// by-index form for texts.
ULONG TbParameterRepository::GetParameter(const TbString& aName, TbString& aValue) const {
  return Forward(aName, [&](ULONG aIndex) { return GetParameterByIndex(aIndex, aValue); });
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, TbString& aValue) const {
  return Forward(aIdentifier, [&](ULONG aIndex) { return GetParameterByIndex(aIndex, aValue); });
}
// Takes the narrow path although it stands among the wide forms: no existence check by name, then
// ReadNarrow through the by-index form.
ULONG TbParameterRepository::GetParameter(const TbString& aName, bool& aValue) const {
  return GetParameterByIndex(GetIndex(aName), aValue);
}
ULONG TbParameterRepository::GetParameter(ULONG aIdentifier, bool& aValue) const {
  return GetParameterByIndex(GetIndex(aIdentifier), aValue);
}
