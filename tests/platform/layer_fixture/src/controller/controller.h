/*
 * A controller that holds one Record by value, needing its full definition.
 */
#pragma once
#include "models/record.h"

struct Controller {
    Record record;
};
