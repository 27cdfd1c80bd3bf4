// Fixture for check_portability.sh: two findings.
#include <QString>
#include <cstdio>
#include <unistd.h>
#  include <sys/socket.h>
#include "sys_info.h"
