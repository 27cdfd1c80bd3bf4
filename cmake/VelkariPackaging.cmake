# What ships: the client (velkari) and the command-line client (velkari-cli),
# installed as the component "client", with everything they load at run time
# on Windows, and the CPack installer made of that component. The development
# server installs outside the component and never ships.
# Include this after the layers are added.
if(NOT TARGET velkari)
  return()
endif()

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/VelkariWindowsExecutable.cmake)

set(velkari_shipped velkari)
if(TARGET velkari-cli)
  list(APPEND velkari_shipped velkari-cli)
endif()

velkari_windows_executable(velkari "Velkari" GUI)
if(TARGET velkari-cli)
  velkari_windows_executable(velkari-cli "Velkari command-line client")
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/VelkariDeployWindows.cmake)
  velkari_deploy_windows(EXECUTABLES ${velkari_shipped} COMPONENT client)
  if(TARGET velkari-devserver)
    # A full install (no --component) also gives the development server the Qt
    # parts it needs beyond the client's (Qt SQL and its SQLite driver, HttpServer).
    velkari_windeployqt(velkari-devserver.exe Unspecified)
  endif()
else()
  # Linux: the Qt, GStreamer, QtKeychain and libsodium of the system serve the
  # installed programs; the QML modules are compiled into the client.
  install(TARGETS ${velkari_shipped} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
endif()

set(CPACK_PACKAGE_NAME "Velkari")
set(CPACK_PACKAGE_VENDOR "Velkari")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velkari desktop client")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Velkari")
set(CPACK_PACKAGE_EXECUTABLES "velkari" "Velkari")
set(CPACK_COMPONENTS_ALL client)
set(CPACK_COMPONENT_CLIENT_DISPLAY_NAME "Velkari")
set(CPACK_COMPONENT_CLIENT_REQUIRED ON)
set(CPACK_STRIP_FILES ON)
# Archives (ZIP, TGZ) too hold only the listed components, in one file.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
if(WIN32)
  set(CPACK_GENERATOR "NSIS;ZIP")
  set(velkari_ico "${PROJECT_SOURCE_DIR}/cmake/windows/velkari.ico")
  set(CPACK_NSIS_MUI_ICON "${velkari_ico}")
  set(CPACK_NSIS_MUI_UNIICON "${velkari_ico}")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\\\velkari.exe")
  set(CPACK_NSIS_DISPLAY_NAME "Velkari")
  set(CPACK_NSIS_PACKAGE_NAME "Velkari")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY "${CMAKE_INSTALL_BINDIR}")
  # For `cpack -G WIX`: one fixed upgrade code, so a newer installer replaces an older one.
  set(CPACK_WIX_UPGRADE_GUID "6B0E35D2-5C8A-4F4B-9B8E-2F1C7A3D9E41")
  set(CPACK_WIX_PRODUCT_ICON "${velkari_ico}")
else()
  set(CPACK_GENERATOR "TGZ")
endif()
include(CPack)
