# Sanitizer builds apply to everything compiled in the tree, so that the
# core library, the programs and the test runners agree on the runtime.
if(DTUCONF_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(DTUCONF_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT DTUCONF_SANITIZE STREQUAL "")
  message(FATAL_ERROR "DTUCONF_SANITIZE must be empty, 'address' or 'thread'")
endif()
