# Cross build for 64-bit Windows (mingw-common.cmake). The product is the
# 32-bit build (mingw-i686.cmake); this one exists so that the Windows suites
# can run under 64-bit Wine on machines whose kernel refuses 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# The /usr/bin/wine wrapper tries the 32-bit loader first; the 64-bit loader
# is called directly and told that it is the loader.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINELOADER=/usr/lib/wine/wine64 /usr/lib/wine/wine64)
