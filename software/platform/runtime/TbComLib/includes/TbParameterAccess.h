// The two readers by identifier that the configuration, grabber and camera headers share: one
// body for every repository family.
#pragma once

#include "TbParameterRepository.h"

// The parameter's 64-bit integer value cut to its low 32 bits; 0 when the parameter does not
// exist or is not an integer.
ULONG TbGetParameterValue(const TbParameterRepository& aRepository, ULONG aIdentifier);

// aValue := the 64-bit value is not 0. Returns 0, or the repository's current error code when
// the read fails; aValue is then untouched.
ULONG TbGetParameterBool(const TbParameterRepository& aRepository, ULONG aIdentifier,
                         bool& aValue);
