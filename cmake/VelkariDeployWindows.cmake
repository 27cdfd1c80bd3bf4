# velkari_deploy_windows(EXECUTABLES target... COMPONENT name)
# Installs the executables with everything they load, in this layout:
#   bin/                      the executables, qt.conf, every DLL they and the
#                             plugins import (Qt, QtKeychain, libsodium, GLib,
#                             GStreamer, libnice, OpenSSL, Opus, the MSVC runtime)
#   bin/<plugin type>/, bin/qml/   Qt's plugins and the QML modules the views import
#   lib/gstreamer-1.0/        the GStreamer plugins listed in gstreamer-plugins.txt
#   libexec/gstreamer-1.0/    gst-plugin-scanner.exe
# GStreamer finds its plugins and scanner relative to the folder that holds
# gstreamer-1.0-0.dll (as in its own installation), so the client sets no
# GST_PLUGIN_PATH. Needs VELKARI_GSTREAMER_ROOT (VelkariDependencies.cmake).

# velkari_gstreamer_plugins(OUT_VAR PLATFORM): plugin names for PLATFORM (linux|windows).
function(velkari_gstreamer_plugins out platform)
  file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/gstreamer-plugins.txt" lines REGEX "^[a-z0-9]")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([a-z0-9]+)[ \t]+([a-z]+)")
      if(CMAKE_MATCH_2 STREQUAL "all" OR CMAKE_MATCH_2 STREQUAL "${platform}")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(velkari_deploy_windows)
  cmake_parse_arguments(D "" "COMPONENT" "EXECUTABLES" ${ARGN})
  set(bindir "${CMAKE_INSTALL_BINDIR}")
  set(gst "${VELKARI_GSTREAMER_ROOT}")

  # Where the imported DLLs are looked up, first match wins: vcpkg's (Qt,
  # QtKeychain, libsodium), an official Qt's, then GStreamer's.
  set(dll_dirs "")
  if(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
      list(APPEND dll_dirs "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/debug/bin")
    endif()
    list(APPEND dll_dirs "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin")
  endif()
  if(QT6_INSTALL_PREFIX)
    list(APPEND dll_dirs "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
  endif()
  list(APPEND dll_dirs "${gst}/bin")

  install(TARGETS ${D_EXECUTABLES} RUNTIME_DEPENDENCY_SET velkari_runtime
          RUNTIME DESTINATION "${bindir}" COMPONENT ${D_COMPONENT})

  # GStreamer's plugins and scanner, with the DLLs they import.
  velkari_gstreamer_plugins(plugins windows)
  set(plugin_targets "")
  foreach(plugin IN LISTS plugins)
    set(dll "${gst}/lib/gstreamer-1.0/gst${plugin}.dll")
    if(NOT EXISTS "${dll}")
      message(FATAL_ERROR "GStreamer plugin ${dll} is missing: install GStreamer with the complete feature set.")
    endif()
    add_library(velkari_gst_${plugin} MODULE IMPORTED)
    set_target_properties(velkari_gst_${plugin} PROPERTIES IMPORTED_LOCATION "${dll}")
    list(APPEND plugin_targets velkari_gst_${plugin})
  endforeach()
  install(IMPORTED_RUNTIME_ARTIFACTS ${plugin_targets} RUNTIME_DEPENDENCY_SET velkari_runtime
          LIBRARY DESTINATION lib/gstreamer-1.0 COMPONENT ${D_COMPONENT})
  set(scanner "${gst}/libexec/gstreamer-1.0/gst-plugin-scanner.exe")
  if(EXISTS "${scanner}")
    add_executable(velkari_gst_plugin_scanner IMPORTED)
    set_target_properties(velkari_gst_plugin_scanner PROPERTIES IMPORTED_LOCATION "${scanner}")
    install(IMPORTED_RUNTIME_ARTIFACTS velkari_gst_plugin_scanner RUNTIME_DEPENDENCY_SET velkari_runtime
            RUNTIME DESTINATION libexec/gstreamer-1.0 COMPONENT ${D_COMPONENT})
  else()
    message(WARNING "${scanner} not found: GStreamer will scan its plugins inside the client's process.")
  endif()

  # Every DLL the executables, plugins and scanner import, except the system's.
  # (CMake 3.25 takes the look-up options only before the destination.)
  install(RUNTIME_DEPENDENCY_SET velkari_runtime
          DIRECTORIES ${dll_dirs}
          PRE_EXCLUDE_REGEXES "^[Aa][Pp][Ii]-[Mm][Ss]-" "^[Ee][Xx][Tt]-[Mm][Ss]-"
          POST_EXCLUDE_REGEXES "^[A-Za-z]:[/\\\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss][/\\\\]"
          RUNTIME DESTINATION "${bindir}" COMPONENT ${D_COMPONENT})

  # Qt's plugins and the QML modules the views import (windeployqt scans qml/;
  # the project's own QML modules are compiled into the client). Qt's own
  # qt_generate_deploy_qml_app_script() would scan only the executable's
  # folder (src/app), which holds no QML, and so miss every Qt Quick import.
  velkari_windeployqt(velkari.exe ${D_COMPONENT} QMLDIR "${PROJECT_SOURCE_DIR}/qml")
  # qt.conf: Qt's prefix is the executable's folder (bin/qml holds the QML modules).
  file(WRITE "${PROJECT_BINARY_DIR}/windows/qt.conf" "[Paths]\nPrefix = .\n")
  install(FILES "${PROJECT_BINARY_DIR}/windows/qt.conf" DESTINATION "${bindir}" COMPONENT ${D_COMPONENT})

  # The MSVC runtime (GStreamer's DLLs need the release one in every build type).
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION "${bindir}")
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_COMPONENT ${D_COMPONENT})
  set(CMAKE_INSTALL_UCRT_LIBRARIES OFF) # part of Windows 10 and 11
  include(InstallRequiredSystemLibraries)
endfunction()

# velkari_windeployqt(EXE COMPONENT [QMLDIR dir]): at install time, windeployqt
# copies the Qt libraries and plugins bin/EXE needs (and the QML modules the
# QML under dir imports) beside it.
function(velkari_windeployqt exe component)
  cmake_parse_arguments(Q "" "QMLDIR" "" ${ARGN})
  if(TARGET Qt6::windeployqt)
    set(tool "$<TARGET_FILE:Qt6::windeployqt>")
  else()
    find_program(VELKARI_WINDEPLOYQT windeployqt
                 HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/tools/Qt6/bin" REQUIRED)
    set(tool "${VELKARI_WINDEPLOYQT}")
  endif()
  set(qml_args "")
  if(Q_QMLDIR)
    set(qml_args "--qmldir \"${Q_QMLDIR}\"")
  endif()
  install(CODE "
    set(velkari_exe \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${exe}\")
    execute_process(COMMAND \"${tool}\" ${qml_args} --no-translations --no-compiler-runtime \"\${velkari_exe}\"
                    RESULT_VARIABLE velkari_result)
    if(velkari_result)
      message(FATAL_ERROR \"windeployqt failed for \${velkari_exe} (\${velkari_result})\")
    endif()" COMPONENT ${component})
endfunction()
