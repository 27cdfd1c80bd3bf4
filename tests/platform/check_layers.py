#!/usr/bin/env python3
"""check_layers.py ROOT: no layer includes a layer above it.

Reads the quoted #include lines of every C++ file below ROOT's src/, qml/,
devserver/, tests/, bench/ and fuzz/, resolves each the way the compiler does
(the including file's folder first, then the folders the libraries publish)
and compares the layer of the included file with the arrows below. Prints
each upward include with the fix and a count; fails when there is any.
"""
import os
import re
import sys

# An arrow means "may include". Each layer may also include itself.
ALLOWED = {
    "models": set(),
    "api": {"models"},
    # What the client last knew, sealed on disk: it keeps what the api gives.
    "store": {"api", "models"},
    "signalr": set(),
    "realtime": {"store", "api", "signalr", "models"},
    "webrtc": set(),
    "voice": {"realtime", "webrtc", "signalr", "store", "api", "models"},
    "controller": {"voice", "realtime", "webrtc", "signalr", "store", "api", "models"},
    "screens": {"controller", "voice", "realtime", "webrtc", "signalr", "store", "api", "models"},
    # The views' C++ side: fonts, style and the module's registration.
    "qml": {"screens", "controller", "voice", "realtime", "webrtc", "signalr", "store", "api", "models"},
    "app": {"qml", "screens", "controller", "voice", "realtime", "webrtc", "signalr", "store", "api", "models"},
    # The command-line client stands beside the controller: it drives the services itself.
    "cli": {"voice", "realtime", "webrtc", "signalr", "store", "api", "models"},
    # The development server speaks the wire contract on its own: it includes no client layer.
    "devserver": set(),
}
# Tests, benchmarks and fuzz targets sit on top: they may include any layer (and the server).
TOP = {"tests", "bench", "fuzz"}
SOURCE_DIRS = ["src", "qml", "devserver", "tests", "bench", "fuzz"]
EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(rel):
    parts = rel.split("/")
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    return parts[0]


def search_folders(root):
    """The folders the libraries put on the include path, as the build does."""
    folders = [os.path.join(root, "src"), os.path.join(root, "qml"), os.path.join(root, "devserver")]
    screens = os.path.join(root, "src", "screens")
    if os.path.isdir(screens):
        folders += [os.path.join(screens, d) for d in sorted(os.listdir(screens))
                    if os.path.isdir(os.path.join(screens, d))]
    return folders


def resolve(root, including, name, folders):
    for folder in [os.path.dirname(including)] + folders:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root).replace(os.sep, "/")
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    folders = search_folders(root)
    problems = 0
    for top in SOURCE_DIRS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for filename in sorted(filenames):
                if not filename.endswith(EXTENSIONS):
                    continue
                path = os.path.join(dirpath, filename)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                source = layer_of(rel)
                if source in TOP:
                    continue
                if source not in ALLOWED:
                    print(f"{rel}: folder '{source}' is in no layer: add it to ALLOWED in {sys.argv[0]}")
                    problems += 1
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = resolve(root, path, match.group(1), folders)
                        if target is None:
                            continue  # generated (moc, QML registration) or from a library
                        wanted = layer_of(target)
                        if wanted == source or wanted in ALLOWED[source]:
                            continue
                        below = ", ".join(sorted(ALLOWED[source])) or "nothing else"
                        print(f"{rel}:{number}: upward include: '{source}' includes {target} (layer '{wanted}');"
                              f" '{source}' may include only itself and {below}: move what it needs down,"
                              f" or hand it in from above")
                        problems += 1
    print(f"found {problems} upward include(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
