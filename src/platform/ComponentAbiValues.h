// Property values of the message store in and out of the component ABI's blocks.
#pragma once

#include <vector>

#include "platform/ComponentAbi.h"
#include "platform/MessagePropertyStore.h"

// One malloc'd block holding the values (array first, then their bytes); null when memory
// cannot be had. The receiver frees it with free.
QrvPropValue* PackPropValues(const std::vector<SPropValue>& values);
// A value of such a block as the store's own type.
SPropValue UnpackPropValue(const QrvPropValue& value);
