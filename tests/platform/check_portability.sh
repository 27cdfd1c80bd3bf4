#!/usr/bin/env bash
# check_portability.sh DIR...: the client's sources build on Windows as they
# are: no POSIX-only header is included, no POSIX-only function, type or
# constant is used and no Linux-only path is named, except in a platform layer
# (a folder named platform/ below DIR, or a file named *_linux.*, *_posix.* or
# *_unix.*). Prints each finding and a count; fails when there is any.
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
report() { # report MESSAGE: counts and prints each "file:line:" read from stdin
  local line
  while IFS= read -r line; do
    echo "${line%%:*}:$(cut -d: -f2 <<<"$line"): $1"
    problems=$((problems + 1))
  done
}
comment='^[^:]+:[0-9]+:[[:space:]]*(//|\*|#)'

for root in "$@"; do
  files=()
  while IFS= read -r -d '' file; do
    in_platform_layer "/${file#"$root"/}" || files+=("$file")
  done < <(find "$root" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.qml' -o -name '*.js' \) -print0 | sort -z)
  [ "${#files[@]}" -gt 0 ] || continue
  report "POSIX-only header outside a platform layer" < <(grep -HnE "$include_rule" "${files[@]}" || true)
  report "Linux-only path outside a platform layer" < <(grep -HnE "$path_rule" "${files[@]}" | grep -vE "$comment" || true)
  report "POSIX-only function, type or constant outside a platform layer" \
    < <(grep -HnE "$names_rule" "${files[@]}" | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*)' || true)
done

echo "found $problems portability problem(s)"
[ "$problems" -eq 0 ]
