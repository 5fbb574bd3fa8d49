# A library compiled from its Debian source package, with this build
# folder's own compiler and flags, for the builds Debian ships no fitting
# library for (Windows, the 32-bit native build, the fuzzer's instrumented
# build). The source is unpacked once per build folder, under
# debian-source/PACKAGE, by scripts/lib/debian-source.sh; it is never part of
# the repository. The library's code keeps its own warnings, not the
# project's.
#
#   vorlent_debian_source_library(TARGET
#     PACKAGE name               the Debian source package
#     SOURCES file...            its C files to compile, relative to its root
#     INCLUDE_DIRS dir...        folders of its public headers, relative too
#     DEFINITIONS def...         compile definitions, also for its users
#     OPTIONS option...          further compile options for its files
#     LINK library...)           what it needs linked after it
#
# Sets TARGET_ROOT in the caller to the folder of the unpacked source, for a
# library whose configuration headers the build writes from its templates.
function(vorlent_debian_source_library target)
  cmake_parse_arguments(arg "" "PACKAGE" "SOURCES;INCLUDE_DIRS;DEFINITIONS;OPTIONS;LINK" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/debian-source/${arg_PACKAGE})
  if(NOT EXISTS ${root}/.unpacked)
    message(STATUS "Unpacking the Debian source of ${arg_PACKAGE}")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/debian-source.sh ${arg_PACKAGE} ${root}
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "could not unpack the Debian source of ${arg_PACKAGE}")
    endif()
  endif()
  file(READ ${root}/.unpacked version)
  string(STRIP "${version}" version)
  message(STATUS "${target} from Debian's source ${version}")
  list(TRANSFORM arg_SOURCES PREPEND ${root}/)
  list(TRANSFORM arg_INCLUDE_DIRS PREPEND ${root}/)
  add_library(${target} STATIC ${arg_SOURCES})
  target_include_directories(${target} SYSTEM PUBLIC ${arg_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC ${arg_DEFINITIONS})
  target_compile_options(${target} PRIVATE ${arg_OPTIONS})
  target_link_libraries(${target} PUBLIC ${arg_LINK})
  set(${target}_ROOT ${root} PARENT_SCOPE)
endfunction()
