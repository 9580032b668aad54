#pragma once
// File operations of the program. All of them throw RunError on failure and honour the fault
// hook of platform/errors.h.
#include "platform/copy.h"
#include "platform/identity.h"
#include "platform/listing.h"
#include "platform/trash.h"
