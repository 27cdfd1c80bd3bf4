// Prompts is an interface; this unit gives its meta-object a home.
#include "prompts.h"
