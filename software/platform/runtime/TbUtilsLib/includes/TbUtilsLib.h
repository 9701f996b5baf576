// The utility library of the runtime: the XML document (TbXMLDocument.h, whose header lists the
// choices of this implementation), the status texts (TrabonStatusMessage.h), the installation
// root (TrabonSoftwareLocation.h) and the persistent repository (TbPersistentRepository.h, whose
// header gives its XML layout). The status texts are this library's own short English
// descriptions of each result code.
#pragma once

#include "TbPersistentRepository.h"
#include "TbXMLDocument.h"
#include "TrabonSoftwareLocation.h"
#include "TrabonStatusMessage.h"
