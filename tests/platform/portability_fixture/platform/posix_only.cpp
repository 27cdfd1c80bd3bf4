// Fixture for check_portability.sh: a platform layer may use POSIX.
#include <unistd.h>
const char *kRuntime = "/run/user";
