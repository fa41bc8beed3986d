# `cmake --install`: the three programs to bin, the window's icon into the
# hicolor theme in every size drawn, its desktop entry, the marker of its
# data folder, the man pages made
# from the programs' --help, dtuctl's bash completion, the ModemManager udev
# template, and the copyright and changelog files the Debian package carries.
include(GNUInstallDirs)

install(TARGETS dtuctl dtusim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dtuconf)
  install(TARGETS dtuconf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  file(GLOB DTUCONF_ICONS ${PROJECT_SOURCE_DIR}/src/gui/resources/icons/dtuconf_*.png)
  foreach(icon ${DTUCONF_ICONS})
    string(REGEX REPLACE ".*dtuconf_([0-9]+)\\.png$" "\\1" size ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME dtuconf.png)
  endforeach()

  install(FILES ${CMAKE_CURRENT_LIST_DIR}/dtuconf.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The window's data folder, which tells an installed dtuconf from a copy
  # in a folder of its own wherever the prefix is: the installed one keeps
  # Cfg.ini and lang.txt in the user's config folder, never beside itself.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/installed DESTINATION ${CMAKE_INSTALL_DATADIR}/dtuconf)
endif()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/bash-completion/dtuctl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The udev rule that keeps ModemManager away from a module's adapter: a
# commented template to copy into /etc/udev/rules.d, inactive as shipped.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/udev/99-dtuconf-modemmanager.rules
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dtuconf/examples)

# Man pages: written at build time by running each program with --help, so
# they list every option it has. Sanitizer trees install nothing and skip them.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM AND DTUCONF_SANITIZE STREQUAL "")
  set(DTUCONF_MAN_PAGES "")
  foreach(program dtuconf dtuctl dtusim)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      # Without a display, as when packaging on a build machine.
      COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
              ${CMAKE_CURRENT_LIST_DIR}/make-manpage $<TARGET_FILE:${program}>
              ${CMAKE_CURRENT_LIST_DIR}/man/${program}.h2m ${page}
      DEPENDS ${program} ${CMAKE_CURRENT_LIST_DIR}/make-manpage ${CMAKE_CURRENT_LIST_DIR}/man/${program}.h2m
      COMMENT "Man page ${program}.1"
      VERBATIM)
    list(APPEND DTUCONF_MAN_PAGES ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${DTUCONF_MAN_PAGES})
  install(FILES ${DTUCONF_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(DTUCONF_SANITIZE STREQUAL "")
  message(STATUS "help2man not found: no man pages")
endif()

# The package's documents: the copyright file as it is, the changelog for
# this version compressed as Debian's policy asks, dated by the last commit
# so that the same sources give the same file.
set(DTUCONF_MAINTAINER "dtuconf maintainers <maintainers@users.noreply.c-seed-8fc44704.example>")
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%cD
                OUTPUT_VARIABLE DTUCONF_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT DTUCONF_CHANGELOG_DATE)
  string(TIMESTAMP DTUCONF_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
