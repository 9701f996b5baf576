// The utility library of the runtime: the XML document (TbXMLDocument.h, whose header lists the
// choices of this implementation), the status texts (TrabonStatusMessage.h), the
// installation root (TrabonSoftwareLocation.h), the persistent repository
// (TbPersistentRepository.h, whose header gives its XML layout), and the event, semaphore and
// result event over TbDiscovery's synchronisation base. The status texts are this library's own
// short English descriptions of each result code.
#pragma once

#include "TbEvent.h"
#include "TbPersistentRepository.h"
#include "TbResultEvent.h"
#include "TbSemaphore.h"
#include "TbXMLDocument.h"
#include "TrabonSoftwareLocation.h"
#include "TrabonStatusMessage.h"
