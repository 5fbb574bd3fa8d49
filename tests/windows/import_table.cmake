# Fails when a program imports a DLL that a clean Windows does not have, such
# as the MinGW runtime's libstdc++-6.dll, libgcc_s_*.dll or
# libwinpthread-1.dll: such a program starts only on the machine it was
# built on.
#   cmake -DOBJDUMP=... -DPROGRAMS=a.exe|b.exe -P import_table.cmake
# Every DLL of the system's own set may be imported; names compare without
# regard to case, as Windows compares them.
cmake_minimum_required(VERSION 3.20)
set(system_dlls
  advapi32 comctl32 comdlg32 gdi32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi
  user32 version)

if(NOT OBJDUMP OR NOT EXISTS "${OBJDUMP}")
  message(FATAL_ERROR "objdump of the MinGW binutils not found (\"${OBJDUMP}\"): install binutils-mingw-w64")
endif()
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")

set(failures "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND "${OBJDUMP}" -p "${program}" OUTPUT_VARIABLE dump ERROR_VARIABLE problem RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump could not read ${program}: ${problem}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
  if(NOT lines)
    message(FATAL_ERROR "${program}: objdump lists no imported DLL; its output changed?")
  endif()
  set(imports "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    list(APPEND imports "${dll}")
    string(TOLOWER "${dll}" name)
    string(REGEX REPLACE "\\.dll$" "" name "${name}")
    if(NOT name IN_LIST system_dlls)
      string(APPEND failures "\n  ${program} imports ${dll}")
    endif()
  endforeach()
  message(STATUS "${program}: ${imports}")
endforeach()

if(failures)
  message(FATAL_ERROR "DLLs that a clean Windows does not have:${failures}")
endif()
