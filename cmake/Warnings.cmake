# Project-wide warning set; applied to our own targets through dtuconf_warnings.
add_library(dtuconf_warnings INTERFACE)
target_compile_options(dtuconf_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(DTUCONF_WERROR)
  target_compile_options(dtuconf_warnings INTERFACE -Werror)
endif()
# GCC 12 reports a std::string copy inside its own headers as an overlapping
# memcpy at -O3 (GCC bug 105329); the MinGW-w64 build meets it in several files.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(dtuconf_warnings INTERFACE -Wno-restrict)
endif()
