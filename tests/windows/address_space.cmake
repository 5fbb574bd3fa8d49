# Fails unless every program given is marked large address aware, so that a
# 32-bit program gets 4 GiB of address space on a 64-bit Windows, not 2.
#   cmake -DOBJDUMP=... -DPROGRAMS=a.exe|b.exe -P address_space.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND "${OBJDUMP}" -p "${program}" OUTPUT_VARIABLE dump ERROR_VARIABLE problem RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump could not read ${program}: ${problem}")
  endif()
  if(NOT dump MATCHES "large address aware")
    message(FATAL_ERROR "${program} is not large address aware: a 32-bit Windows program then has 2 GiB only")
  endif()
  message(STATUS "${program}: large address aware")
endforeach()
