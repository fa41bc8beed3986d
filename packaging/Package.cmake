# The Debian package, made by CPack from this tree's install rules:
#   cpack --config build/CPackConfig.cmake   (scripts/package does it)
# gives dtuconf_<version>_<arch>.deb. Its Depends line is computed by
# dpkg-shlibdeps from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dtuconf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${DTUCONF_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DTUCONF_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Debian's policy: directories 0755, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# CPack indents the lines and marks the empty one as Debian's format asks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "configure and test cellular data-terminal modules over a serial line
dtuconf is a desktop window that reads all parameters of a cellular
data-terminal (DTU) module with one button, edits them and writes them
back, sends single AT commands or SMS from a console, and upgrades the
module's firmware with XModem-CRC. Its texts are in Chinese or English.

dtuctl does the same from scripts for production lines and test rigs,
for several modules at once. dtusim is a virtual module on a
pseudo-terminal for trying both without hardware.")
include(CPack)
