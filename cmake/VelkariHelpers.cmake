# Adds each listed subdirectory, in the given order. A listed folder without a
# CMakeLists.txt is an error: a misspelt or lost layer must not vanish from the build.
function(velkari_add_layers)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      message(FATAL_ERROR "Layer folder ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt: "
                          "restore it or take it out of the velkari_add_layers list")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# velkari_publish_layer(TARGET): the users of TARGET include its headers as
# "<layer>/<file>.h", where <layer> is the folder of the calling CMakeLists.txt.
# Each layer publishes a folder that holds only itself (a link to its sources),
# so a library sees its own layer and those it links, never one above it: an
# upward include does not compile. Windows keeps the plain src/ folder (links
# need rights there); the Linux build and the include check guard the rule.
function(velkari_publish_layer target)
  get_filename_component(layer "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  if(WIN32)
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
    return()
  endif()
  set(published "${CMAKE_BINARY_DIR}/layers/${layer}")
  file(MAKE_DIRECTORY "${published}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${published}/${layer}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${published}")
endfunction()

# The tests' own session bus configuration: no service of the machine is activatable there.
set(VELKARI_TEST_BUS_CONFIG "${PROJECT_SOURCE_DIR}/tests/support/session-bus.conf")

# velkari_add_test(NAME SOURCES a.cpp ... LIBS lib ... [LABELS l ...] [ENV K=V ...] [TIMEOUT s] [SESSION_BUS])
# One Qt Test executable registered with CTest. ENV QT_QPA_PLATFORM=xcb makes it a window test.
# SESSION_BUS runs it on a session bus of its own (tests/support/session-bus.conf), where only
# what the test starts answers: neither a daemon the machine has installed nor another test.
function(velkari_add_test name)
  cmake_parse_arguments(T "SESSION_BUS" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  if(T_SESSION_BUS)
    add_test(NAME ${name} COMMAND dbus-run-session --config-file=${VELKARI_TEST_BUS_CONFIG} -- $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:detect_odr_violation=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;QT_QPA_PLATFORM=offscreen;${T_ENV}")
  # Window tests share ctest's one X server, which has no window manager: a
  # window that another test process activates takes the keyboard focus from
  # ours, and typed keys go nowhere. They hold one lock so that they never
  # overlap; other tests still run beside them. `ctest -L window` runs them.
  if("QT_QPA_PLATFORM=xcb" IN_LIST T_ENV)
    list(APPEND T_LABELS window)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK velkari_x_display)
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
