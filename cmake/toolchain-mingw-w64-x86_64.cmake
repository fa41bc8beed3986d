# Cross-builds the Windows programs (dtuctl.exe and the core tests) on Linux
# with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the POSIX thread model,
# which std::thread needs). The C and C++ runtimes are linked statically, so
# dtuctl.exe runs on its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DTUCONF_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${DTUCONF_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DTUCONF_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DTUCONF_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DTUCONF_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine (ctest, gtest discovery).
find_program(DTUCONF_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/bin NO_CMAKE_FIND_ROOT_PATH)
if(DTUCONF_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DTUCONF_WINE})
endif()
