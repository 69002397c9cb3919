# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# Qt for MinGW and any other Windows-side prefix are named by CMAKE_PREFIX_PATH and
# CMAKE_FIND_ROOT_PATH on the command line (scripts/windows-build does that).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_zoru_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_zoru_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_zoru_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_zoru_triple}-windres)
set(CMAKE_AR ${_zoru_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_zoru_triple}-gcc-ranlib-posix CACHE FILEPATH "")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_zoru_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
