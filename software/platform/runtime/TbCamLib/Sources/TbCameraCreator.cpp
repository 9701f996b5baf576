#include "TbCameraCreator.h"

#include "TbCameraRegistry.h"

// Has TbCameraRegistry remove this creator as it is destroyed.
TbCameraCreator::~TbCameraCreator() { TbCameraRegistry::RemoveCreator(this); }
