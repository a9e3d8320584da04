#pragma once
// A lower layer that reaches up: the layer check must name this include.
#include <string>

#include "high/alarm.h"
#include "low/tick.h"
