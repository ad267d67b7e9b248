# The Debian package, built with `cpack -G DEB` in the build folder: what `cmake --install` puts
# under the prefix, placed under /usr, as splitac_<version>_<arch>.deb.
set(SPLITAC_PACKAGE_MAINTAINER "splitac maintainers <splitac@localhost>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME splitac)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SPLITAC_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control split air-conditioning units over the network")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build folder; the package carries the programs only.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# xz, as dpkg-deb itself: the release package is half the size it is with gzip, for no time
# worth counting.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the description's first line; this is the rest (Debian's lines: at most
# 80 characters, "." for an empty one).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "splitac keeps a list of up to five split air-conditioning units and controls
each one through its network gateway: power, mode, set temperature and fan
speed, with the unit's state polled every 5 seconds and its measurements kept
as a 30-day history.
.
The package holds the app (splitac), a command-line controller for scripts
(splitac-ctl), a simulated unit gateway (splitac-gateway) and the checksum web
service the app asks for each frame's CRC-16 (splitac-checksumd), with a
systemd unit for the service that installing the package does not enable.")
# The libraries the programs link come from dpkg-shlibdeps. What Qt loads by name at run time is
# not linked, so it is named here: the SQLite driver of the history, the SVG image and icon
# plugins of the drawn images, and a font that has the Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6svg6, fonts-noto-cjk")

include(CPack)
