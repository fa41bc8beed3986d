# The Windows zip, dtuctl-<version>-win64.zip in the build tree: dtuctl.exe
# (stripped), the Windows guide README-dtuctl.txt, the licence
# as LICENSE.txt (both with CR LF line ends) and a sample Cfg.ini.
#   cmake --build build-win64 --target dtuctl_zip     (scripts/package runs it)
set(DTUCONF_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/dtuctl-${PROJECT_VERSION}-win64.zip)
add_custom_command(
  OUTPUT ${DTUCONF_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:dtuctl> -DSTRIP=${CMAKE_STRIP} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DWORK_DIR=${CMAKE_BINARY_DIR}/zip -DZIP=${DTUCONF_WINDOWS_ZIP} -DVERSION=${PROJECT_VERSION}
          -P ${PROJECT_SOURCE_DIR}/packaging/windows/MakeZip.cmake
  DEPENDS dtuctl ${PROJECT_SOURCE_DIR}/packaging/windows/MakeZip.cmake ${PROJECT_SOURCE_DIR}/packaging/windows/Cfg.ini
          ${PROJECT_SOURCE_DIR}/packaging/windows/README-dtuctl.txt ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Making dtuctl-${PROJECT_VERSION}-win64.zip"
  VERBATIM)
add_custom_target(dtuctl_zip DEPENDS ${DTUCONF_WINDOWS_ZIP})
