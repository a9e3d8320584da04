#pragma once
// A higher layer using the one below it, as it may.
#include "low/tick.h"
