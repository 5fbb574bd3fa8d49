# What both Windows cross builds share, with Debian's MinGW-w64. The file
# of each architecture sets CMAKE_SYSTEM_PROCESSOR (i686 or x86_64), which
# names the compilers and the root their libraries are found under, and
# how its programs are started under Wine. The -posix compilers are used
# because the win32 thread model lacks std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(vorlent_mingw_triplet ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${vorlent_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vorlent_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${vorlent_mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${vorlent_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
