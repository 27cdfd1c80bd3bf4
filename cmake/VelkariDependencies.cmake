# Where the layers' pkg-config look-ups (GStreamer, libsodium) find their files.
# On Linux the system's pkg-config and .pc files serve as they are. On Windows:
#  - GStreamer comes from its official MSVC x86_64 runtime and development
#    installers, which set GSTREAMER_1_0_ROOT_MSVC_X86_64;
#  - libsodium and the pkg-config tool (pkgconf) come from the vcpkg manifest.
# Include this before the layers are added.
if(NOT WIN32)
  return()
endif()

set(VELKARI_GSTREAMER_ROOT "$ENV{GSTREAMER_1_0_ROOT_MSVC_X86_64}"
    CACHE PATH "GStreamer MSVC x86_64 installation (runtime and development packages)")
file(TO_CMAKE_PATH "${VELKARI_GSTREAMER_ROOT}" VELKARI_GSTREAMER_ROOT)
if(NOT EXISTS "${VELKARI_GSTREAMER_ROOT}/lib/pkgconfig/gstreamer-webrtc-1.0.pc")
  message(FATAL_ERROR
    "GStreamer was not found at '${VELKARI_GSTREAMER_ROOT}'. Install both the MSVC x86_64 runtime and "
    "development packages (complete installation) from gstreamer.freedesktop.org; they set "
    "GSTREAMER_1_0_ROOT_MSVC_X86_64. Or pass -DVELKARI_GSTREAMER_ROOT=<folder holding bin, lib, include>.")
endif()

set(velkari_pc_dirs "${VELKARI_GSTREAMER_ROOT}/lib/pkgconfig")
set(velkari_pkgconf_hints "")
if(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
  set(velkari_vcpkg_prefix "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}")
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(APPEND velkari_pc_dirs "${velkari_vcpkg_prefix}/debug/lib/pkgconfig")
  endif()
  list(APPEND velkari_pc_dirs "${velkari_vcpkg_prefix}/lib/pkgconfig")
  set(velkari_host_triplet "${VCPKG_TARGET_TRIPLET}")
  if(DEFINED VCPKG_HOST_TRIPLET)
    set(velkari_host_triplet "${VCPKG_HOST_TRIPLET}")
  endif()
  list(APPEND velkari_pkgconf_hints "${VCPKG_INSTALLED_DIR}/${velkari_host_triplet}/tools/pkgconf")
endif()
list(APPEND velkari_pkgconf_hints "${VELKARI_GSTREAMER_ROOT}/bin")

# FindPkgConfig takes the tool from PKG_CONFIG_EXECUTABLE; pkgconf relocates each
# .pc file's prefix to where the file lies, which both trees rely on.
find_program(PKG_CONFIG_EXECUTABLE NAMES pkgconf pkg-config HINTS ${velkari_pkgconf_hints}
             DOC "pkg-config tool (pkgconf from the vcpkg manifest)")
if(NOT PKG_CONFIG_EXECUTABLE)
  message(FATAL_ERROR "No pkg-config tool found: configure with the vcpkg toolchain (the manifest brings pkgconf) "
                      "or pass -DPKG_CONFIG_EXECUTABLE=<path to pkgconf.exe or pkg-config.exe>.")
endif()
# Windows separates search paths with ';', which is also CMake's list separator.
set(ENV{PKG_CONFIG_PATH} "${velkari_pc_dirs}")
message(STATUS "GStreamer: ${VELKARI_GSTREAMER_ROOT}; pkg-config: ${PKG_CONFIG_EXECUTABLE}")
