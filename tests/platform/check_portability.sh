#!/usr/bin/env bash
# check_portability.sh DIR...: the client's sources build on Windows as they
# are: no POSIX-only header is included, no POSIX-only function, type or
# constant is used and no Linux-only path is named, except in a platform layer (a folder named platform/, or a file named
# *_linux.*, *_posix.* or *_unix.*). Prints each finding and a count; fails
# when there is any.
set -euo pipefail

# Headers MSVC does not have, or has only as a fragment of the POSIX one.
posix_headers='unistd\.h|sys/[a-z_/]+\.h|pthread\.h|dlfcn\.h|fcntl\.h|termios\.h|poll\.h|netinet/|arpa/|netdb\.h|dirent\.h|pwd\.h|grp\.h|syslog\.h|sched\.h|semaphore\.h|spawn\.h|glob\.h|fnmatch\.h|libgen\.h|strings\.h|execinfo\.h|ucontext\.h|endian\.h|byteswap\.h|alloca\.h|features\.h|link\.h|elf\.h|err\.h|error\.h|getopt\.h|langinfo\.h|wordexp\.h|regex\.h|mqueue\.h|aio\.h|linux/|X11/|xcb/|gio/gunix|glib-unix\.h'
include_rule="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($posix_headers)"
# A quoted text naming a Linux file-system location or a freedesktop variable.
linux_paths='/(usr|etc|proc|dev|tmp|home|var|run|sys|opt|srv|mnt|media|lib|lib64|bin|sbin)/|~/|\$HOME|\.config/|\.local/share|\.cache/|XDG_[A-Z_]+'
path_rule="\"[^\"]*($linux_paths)[^\"]*\""
# Calls, types and constants MSVC's C library lacks (M_PI needs _USE_MATH_DEFINES there).
posix_names='ssize_t|M_PI|(localtime_r|gmtime_r|setenv|unsetenv|getpid|getuid|geteuid|usleep|strcasecmp|strncasecmp|popen|pclose|mkstemp|realpath|fork|waitpid)[[:space:]]*\('
names_rule="(^|[^A-Za-z0-9_.>])($posix_names)"

in_platform_layer() {
  case "$1" in
    */platform/* | *_linux.* | *_posix.* | *_unix.*) return 0 ;;
  esac
  return 1
}

problems=0
check_file() { # check_file PATH RELATIVE_PATH
  local file="$1"
  in_platform_layer "/$2" && return 0
  while IFS= read -r hit; do
    echo "$file:$hit: POSIX-only header outside a platform layer"
    problems=$((problems + 1))
  done < <(grep -nE "$include_rule" "$file" | cut -d: -f1)
  while IFS= read -r hit; do
    echo "$file:$hit: Linux-only path outside a platform layer"
    problems=$((problems + 1))
  done < <(grep -nE "$path_rule" "$file" | grep -vE '^[0-9]+:[[:space:]]*(//|\*|#)' | cut -d: -f1)
  while IFS= read -r hit; do
    echo "$file:$hit: POSIX-only function, type or constant outside a platform layer"
    problems=$((problems + 1))
  done < <(grep -nE "$names_rule" "$file" | grep -vE '^[0-9]+:[[:space:]]*(//|\*)' | cut -d: -f1)
}

for root in "$@"; do
  while IFS= read -r -d '' file; do
    check_file "$file" "${file#"$root"/}"
  done < <(find "$root" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.qml' -o -name '*.js' \) -print0 | sort -z)
done

echo "found $problems portability problem(s)"
[ "$problems" -eq 0 ]
