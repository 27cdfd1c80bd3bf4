// Planted: the API reaches up into the controller (one fault).
#include "controller/controller.h"
#include "models/record.h"
