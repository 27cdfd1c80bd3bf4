// Fixture for check_portability.sh: three findings.
// The odd spacing is part of what is checked:
// clang-format off
#include <QString>
#include <cstdio>
#include <unistd.h>
#  include <sys/socket.h>
#include "sys_info.h"
// One more: a POSIX type. Methods of the same name and comments pass: setenv("A", "1", 1);
ssize_t readSome(int fd);
void restart(Process &p) { p.fork(); p->getpid(); }
