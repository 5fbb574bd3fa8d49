# The three headers libjpeg-turbo's own build writes from its templates
# (jconfig.h, jconfigint.h and jversion.h), written into this build folder
# as that build would write them for the library Debian ships: the libjpeg
# 6.2 interface, 8-bit samples, arithmetic coding both ways, the in-memory
# source and destination, and here without SIMD. The values the templates
# need are read from the source's own CMakeLists.txt or found by the same
# checks, so a newer source brings its own version; nothing of the
# library is kept in the repository.
#
#   vorlent_libjpeg_turbo_config(TARGET ROOT)
#     TARGET  the library compiled from the source (its users see jconfig.h)
#     ROOT    the folder of the unpacked source
include(CheckCSourceCompiles)
include(CheckTypeSize)

function(vorlent_libjpeg_turbo_config target root)
  file(STRINGS ${root}/CMakeLists.txt version_line REGEX "^set\\(VERSION [0-9.]+\\)")
  string(REGEX REPLACE "^set\\(VERSION ([0-9.]+)\\)$" "\\1" VERSION "${version_line}")
  file(STRINGS ${root}/CMakeLists.txt year_line REGEX "^set\\(COPYRIGHT_YEAR \"[0-9-]+\"\\)")
  string(REGEX REPLACE "^set\\(COPYRIGHT_YEAR \"([0-9-]+)\"\\)$" "\\1" COPYRIGHT_YEAR "${year_line}")
  if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" OR COPYRIGHT_YEAR STREQUAL "")
    message(FATAL_ERROR "no version or copyright year in ${root}/CMakeLists.txt")
  endif()
  # 2.1.5 as 2001005: the minor and the revision in three digits each.
  math(EXPR LIBJPEG_TURBO_VERSION_NUMBER
    "${CMAKE_MATCH_1} * 1000000 + ${CMAKE_MATCH_2} * 1000 + ${CMAKE_MATCH_3}")

  # jconfig.h: what Debian's libjpeg62-turbo-dev says of itself.
  set(JPEG_LIB_VERSION 62)
  set(BITS_IN_JSAMPLE 8)
  set(C_ARITH_CODING_SUPPORTED 1)
  set(D_ARITH_CODING_SUPPORTED 1)
  set(MEM_SRCDST_SUPPORTED 1)
  set(WITH_SIMD 0)
  # Right shifts are signed with every compiler this project builds with.
  set(RIGHT_SHIFT_IS_UNSIGNED 0)

  # jconfigint.h, by the library's own checks.
  string(TIMESTAMP BUILD "%Y%m%d" UTC)
  set(CMAKE_PROJECT_NAME libjpeg-turbo)
  check_type_size("size_t" VORLENT_JPEG_SIZE_T)
  check_type_size("unsigned long" VORLENT_JPEG_UNSIGNED_LONG)
  set(SIZE_T ${VORLENT_JPEG_SIZE_T})
  set(HAVE_BUILTIN_CTZL 0)
  if(VORLENT_JPEG_SIZE_T EQUAL VORLENT_JPEG_UNSIGNED_LONG)
    check_c_source_compiles("int main(int argc, char **argv) { unsigned long a = argc;  return __builtin_ctzl(a); }"
      VORLENT_JPEG_HAVE_BUILTIN_CTZL)
    set(HAVE_BUILTIN_CTZL ${VORLENT_JPEG_HAVE_BUILTIN_CTZL})
  endif()
  set(HAVE_INTRIN_H 0)
  set(INLINE "__inline__ __attribute__((always_inline))")
  set(THREAD_LOCAL "__thread")

  set(folder ${CMAKE_BINARY_DIR}/libjpeg-turbo-config)
  configure_file(${root}/jconfig.h.in ${folder}/jconfig.h)
  configure_file(${root}/jconfigint.h.in ${folder}/jconfigint.h)
  configure_file(${root}/jversion.h.in ${folder}/jversion.h)
  target_include_directories(${target} SYSTEM PUBLIC ${folder})
endfunction()
