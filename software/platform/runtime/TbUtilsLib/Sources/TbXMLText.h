// Texts between the document and its callers: the code-page boundary, names and value texts.
#pragma once

#include <string>

#include "TbString.h"
#include "Win32Types.h"

// ANSI-code-page bytes to UTF-8 and back; what the code page cannot carry becomes '?'.
std::string TbXMLToUtf8(const TbString& aText);
TbString TbXMLFromUtf8(const char* aText);

// An XML name as this document accepts it (bytes from 0x80 count as name characters).
bool TbXMLIsName(const std::string& aName);

// The text form of a value, and back; ParseValue gives false (aValue untouched) when the whole
// text is not a value of the type.
std::string TbXMLFormatValue(bool aValue);
std::string TbXMLFormatValue(char aValue);
std::string TbXMLFormatValue(UCHAR aValue);
std::string TbXMLFormatValue(SHORT aValue);
std::string TbXMLFormatValue(USHORT aValue);
std::string TbXMLFormatValue(INT aValue);
std::string TbXMLFormatValue(ULONG aValue);
std::string TbXMLFormatValue(LONGLONG aValue);
std::string TbXMLFormatValue(float aValue);
std::string TbXMLFormatValue(double aValue);

bool TbXMLParseValue(const char* aText, bool& aValue);
bool TbXMLParseValue(const char* aText, char& aValue);
bool TbXMLParseValue(const char* aText, UCHAR& aValue);
bool TbXMLParseValue(const char* aText, SHORT& aValue);
bool TbXMLParseValue(const char* aText, USHORT& aValue);
bool TbXMLParseValue(const char* aText, INT& aValue);
bool TbXMLParseValue(const char* aText, ULONG& aValue);
bool TbXMLParseValue(const char* aText, LONGLONG& aValue);
bool TbXMLParseValue(const char* aText, float& aValue);
bool TbXMLParseValue(const char* aText, double& aValue);
