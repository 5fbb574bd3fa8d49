# Builds the archive a Windows user is given, unpacks it into a folder of its
# own and runs both programs from there, as a user would after unpacking it
# anywhere; the folder is removed again, also when a check fails.
#   cmake -DCPACK=... -DCPACK_CONFIG=... -DPACKAGE=vorlent-1.0.0-win32
#         -DVERSION=1.0.0 -DEMULATOR=wine|... -DPROGRAM_CHECK=... -DSAMPLE=...
#         -P package_test.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
else()
  set(temp /tmp)
endif()
string(RANDOM LENGTH 8 suffix)
set(work "${temp}/vorlent-package-${suffix}")
file(MAKE_DIRECTORY "${work}")

function(fail problem)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR "${problem}")
endfunction()

# Runs a Windows program under Wine; its output and status land in
# `output` and `status`. Wine's output is read through files: a wineserver
# started by the program could hold a pipe open.
function(run_windows output status)
  execute_process(COMMAND ${EMULATOR} ${ARGN}
    OUTPUT_FILE "${work}/stdout.txt" ERROR_FILE "${work}/stderr.txt" RESULT_VARIABLE result)
  file(READ "${work}/stdout.txt" out)
  file(READ "${work}/stderr.txt" err)
  set(${output} "${out}${err}" PARENT_SCOPE)
  set(${status} "${result}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${CPACK}" --config "${CPACK_CONFIG}" -B "${work}/package"
  OUTPUT_FILE "${work}/cpack.txt" ERROR_FILE "${work}/cpack.txt" RESULT_VARIABLE status)
file(READ "${work}/cpack.txt" log)
set(archive "${work}/package/${PACKAGE}.zip")
if(NOT status EQUAL 0 OR NOT EXISTS "${archive}")
  fail("CPack made no ${PACKAGE}.zip:\n${log}")
endif()

file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${work}/unpacked")
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${work}/unpacked" "${work}/unpacked/*")
list(SORT entries)
set(expected "${PACKAGE}/COPYING.txt;${PACKAGE}/README.txt;${PACKAGE}/Vorlent.exe;${PACKAGE}/vorlent-convert.exe")
if(NOT entries STREQUAL expected)
  fail("The archive holds\n  ${entries}\ninstead of\n  ${expected}")
endif()
set(folder "${work}/unpacked/${PACKAGE}")

file(READ "${folder}/README.txt" readme)
# Text reading drops carriage returns; the bytes show them.
file(READ "${folder}/README.txt" bytes HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
string(REPLACE "0d 0a " "" bytes "${bytes}")
if(NOT readme MATCHES "Vorlent ${VERSION}" OR readme MATCHES "@[A-Z_]+@" OR bytes MATCHES "(^| )0a ")
  fail("README.txt does not name version ${VERSION}, or keeps a placeholder, or has a line without CRLF")
endif()
file(READ "${folder}/COPYING.txt" licence)
if(NOT licence MATCHES "GNU GENERAL PUBLIC LICENSE[\r\n ]+Version 3, 29 June 2007")
  fail("COPYING.txt is not the GNU GPL version 3")
endif()
if(NOT readme MATCHES "GPL-3.0-or-later")
  fail("README.txt does not name the licence")
endif()
# Each archive says what its own programs are.
if(PACKAGE MATCHES "win64$" AND NOT readme MATCHES "64-bit build")
  fail("README.txt of ${PACKAGE} does not say that its programs are 64-bit")
elseif(PACKAGE MATCHES "win32$" AND NOT readme MATCHES "32-bit programs")
  fail("README.txt of ${PACKAGE} does not say that its programs are 32-bit")
endif()

run_windows(out status "${folder}/vorlent-convert.exe" --version)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT status EQUAL 0 OR NOT out MATCHES "^vorlent-convert \\(Vorlent\\) ${version_pattern}\r?\n.*GPL-3\\.0-or-later")
  fail("vorlent-convert.exe --version from the archive (status ${status}):\n${out}")
endif()

file(COPY_FILE "${SAMPLE}" "${work}/picture.bmp")
# With --reduce, so the library it carries runs too: the sample has more
# colours than the table.
run_windows(out status "${folder}/vorlent-convert.exe" --reduce "Z:${work}/picture.bmp")
set(sprite "${work}/picture.bam")
set(signature "")
set(size 0)
if(EXISTS "${sprite}")
  # The signature "BAM V1  ", read as bytes: reading as text alters them.
  file(READ "${sprite}" signature LIMIT 8 HEX)
  file(SIZE "${sprite}" size)
endif()
if(NOT status EQUAL 0 OR NOT signature STREQUAL "42414d2056312020" OR NOT size GREATER 1064)
  fail("vorlent-convert.exe from the archive did not convert ${SAMPLE} (status ${status}):\n${out}")
endif()

run_windows(out status "${PROGRAM_CHECK}" "${VERSION}" "Z:${folder}/Vorlent.exe" "Z:${folder}/vorlent-convert.exe")
if(NOT status EQUAL 0)
  fail("The programs from the archive failed their checks:\n${out}")
endif()
message(STATUS "${PACKAGE}.zip: ${entries}; both programs ran from it")
file(REMOVE_RECURSE "${work}")
