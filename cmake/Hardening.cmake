# The optimized programs get the protections Debian builds its own packages
# with (dpkg-buildflags): checked buffer functions, a stack protector, and
# relocations made read-only at start. Sanitizer trees are for tests and
# leave them to the sanitizers; the checked functions need optimization.
if(DTUCONF_SANITIZE STREQUAL "" AND NOT WIN32)
  add_compile_options(-fstack-protector-strong
                      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
                      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
