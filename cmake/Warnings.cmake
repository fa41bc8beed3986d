# Project-wide warning set; applied to our own targets through dtuconf_warnings.
add_library(dtuconf_warnings INTERFACE)
target_compile_options(dtuconf_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(DTUCONF_WERROR)
  target_compile_options(dtuconf_warnings INTERFACE -Werror)
endif()
