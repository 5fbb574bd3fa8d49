# A native 32-bit x86 build on a 64-bit Linux machine (g++-multilib or
# clang): size_t and pointers are 32 bits wide, as in the Windows product, so
# a size computed from file fields that overflows there, or an offset past
# 4 GiB, fails in the native suites too. Where the kernel refuses 32-bit
# programs, scripts/lib/native32.sh runs this build's programs under qemu.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
# The system's libgtest is built for x86_64 only.
set(VORLENT_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from /usr/src/googletest")
