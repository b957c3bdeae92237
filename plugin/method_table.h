// The registration table, in registration order.
#pragma once

#include "frame/host.h"

const MethodDefinition *MethodTable();
int32_t MethodTableCount();
