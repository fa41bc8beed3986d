# `cmake --install`: the programs to bin, the window's icon into the hicolor
# theme in every size drawn, and its desktop entry to share/applications.
include(GNUInstallDirs)

install(TARGETS dtuctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dtuconf)
  install(TARGETS dtuconf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  file(GLOB DTUCONF_ICONS ${PROJECT_SOURCE_DIR}/src/gui/resources/icons/dtuconf_*.png)
  foreach(icon ${DTUCONF_ICONS})
    string(REGEX REPLACE ".*dtuconf_([0-9]+)\\.png$" "\\1" size ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME dtuconf.png)
  endforeach()

  install(FILES ${CMAKE_CURRENT_LIST_DIR}/dtuconf.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
