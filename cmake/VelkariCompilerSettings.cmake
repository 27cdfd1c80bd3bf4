# Warnings and language switches for every target, per compiler family.
# Options are limited to C++ sources: on Windows the resource compiler takes
# the directory's compile options too and knows none of these.
option(VELKARI_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

if(MSVC)
  # /utf-8: the sources are UTF-8; without it MSVC reads them in the system code
  # page and every Turkish literal is mangled. /Zc:__cplusplus: report the real
  # standard (Qt and QCoro test it). /bigobj: heavily templated units (coroutines,
  # QML type registration) can pass the default section count (C1128) in debug builds.
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:/utf-8;/permissive-;/Zc:__cplusplus;/W4;/bigobj>")
  if(VELKARI_WARNINGS_AS_ERRORS)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:/WX>")
  endif()
  if(VELKARI_SANITIZE)
    # MSVC has AddressSanitizer only, and it refuses the run-time checks of debug builds.
    string(REPLACE "/RTC1" "" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:/fsanitize=address>")
  endif()
else()
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wpedantic>")
  if(VELKARI_WARNINGS_AS_ERRORS)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Werror>")
  endif()
  if(VELKARI_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # clang 14's function-type check cannot be emitted for coroutine frames
    # ("Cannot represent a difference across sections"); g++ has no such check.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_compile_options(-fno-sanitize=function)
    endif()
  endif()
  # Coverage for libFuzzer in every library a fuzz target links.
  if(VELKARI_FUZZ_ENGINE STREQUAL "libfuzzer")
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
