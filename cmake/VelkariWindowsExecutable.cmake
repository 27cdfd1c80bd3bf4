# velkari_write_windows_rc(TARGET DESCRIPTION OUT_VAR)
# Writes the resource script (icon and version information) of TARGET's .exe
# into the build tree and gives its path. Runs on every platform, so the
# script can be checked on Linux too (tests/platform).
function(velkari_write_windows_rc target description out)
  set(VELKARI_RC_TARGET "${target}")
  set(VELKARI_RC_FILE_NAME "${target}.exe")
  set(VELKARI_RC_DESCRIPTION "${description}")
  # velkari.ico holds qml/assets/icon.png at 16-256 px; after the picture changes:
  #   convert qml/assets/icon.png -define icon:auto-resize=256,64,48,32,24,16 cmake/windows/velkari.ico
  set(VELKARI_RC_ICON "${PROJECT_SOURCE_DIR}/cmake/windows/velkari.ico")
  set(rc "${PROJECT_BINARY_DIR}/windows/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/velkari.rc.in" "${rc}" @ONLY)
  set(${out} "${rc}" PARENT_SCOPE)
endfunction()

# velkari_windows_executable(TARGET DESCRIPTION [GUI])
# On Windows: the icon and version resource for TARGET; with GUI, also the
# Windows subsystem (no console window opens beside the program; Qt's entry
# point supplies WinMain) and the manifest with per-monitor DPI awareness.
# Elsewhere it does nothing.
function(velkari_windows_executable target description)
  cmake_parse_arguments(W "GUI" "" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  velkari_write_windows_rc(${target} "${description}" rc)
  target_sources(${target} PRIVATE "${rc}")
  if(W_GUI)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    # A .manifest source is merged into the linker's manifest by CMake (MSVC).
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/windows/velkari.manifest")
  endif()
endfunction()
