# cmake -DWINDRES=<windres> -DRC=<script> -DOUT=<file> -P check_windows_resource.cmake
# Compiles the client's resource script with GNU windres (rc.exe is not
# available here) and reads it back: the icon group with its six sizes and the
# version information must be there.
execute_process(COMMAND "${WINDRES}" --preprocessor=cpp -i "${RC}" -O coff -o "${OUT}"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result)
  message(FATAL_ERROR "windres could not compile ${RC}: ${errors}")
endif()
execute_process(COMMAND "${WINDRES}" -J coff -i "${OUT}" -O rc OUTPUT_VARIABLE decoded RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "windres could not read back ${OUT}")
endif()
foreach(expected IN ITEMS "RT_GROUP_ICON" "Has 6 elements" "VERSIONINFO" "\"OriginalFilename\", \"velkari.exe\""
                          "\"ProductName\", \"Velkari\"" "VALUE \"Translation\", 0x41f, 1200")
  string(FIND "${decoded}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the compiled resource lacks ${expected}:\n${decoded}")
  endif()
endforeach()
message(STATUS "the resource script compiles: icon group of six sizes and version information")
