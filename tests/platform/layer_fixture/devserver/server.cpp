// Planted: the server includes a client layer (one fault).
#include "../src/models/record.h"
