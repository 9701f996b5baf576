// The private-profile functions over INI files: "[section]" lines and "key=value" lines.
//
// Choices of this layer:
// - Paths of drive C go through MapSystemPath; a missing folder is made on writing.
// - Sections and keys are found without regard to case; a value is the text after the first
//   '=' without the spaces around it; lines before the first section belong to none.
// - GetPrivateProfileStringA needs a section and a key (the listing forms are not served):
//   the value, else the default, is copied cut to aSize - 1 characters with its NUL; the answer
//   is the number of characters copied. A null default counts as empty.
// - WritePrivateProfileStringA replaces the key's value or appends the key at the end of its
//   section (appending the section when there is none); a null value deletes the key, a null
//   key the whole section. The file is replaced through a temporary file. FALSE when the file
//   cannot be written.
#pragma once

#include "Win32Types.h"

DWORD GetPrivateProfileStringA(LPCSTR aSection, LPCSTR aKey, LPCSTR aDefault, char* aValue, DWORD aSize,
                               LPCSTR aFile);
BOOL WritePrivateProfileStringA(LPCSTR aSection, LPCSTR aKey, LPCSTR aValue, LPCSTR aFile);
