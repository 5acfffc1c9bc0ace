# Debian packages: `cpack -G DEB` in the build folder, after the build, gives
# velka_<version>_<arch>.deb (the configuration tool, velka-cli, velka-sim) and
# velka-station_<version>_<arch>.deb (the production station's window), one per install
# component.
set(CPACK_PACKAGE_NAME "velka")
set(CPACK_PACKAGE_VENDOR "Velka Funktechnik")
set(CPACK_PACKAGE_CONTACT "Velka Funktechnik <support@velka-funk.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Each package has its own summary, the first line of its description. CPack would put a
# package-wide one (by default the project's description) before it, unless that is CPack's own
# placeholder: so the placeholder it is.
set(velka_summary "Configuration tool for Velka radio I/O modules")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "velka built using CMake")
# One paragraph, in lines short enough for the control file.
set(CPACK_PACKAGE_DESCRIPTION "Reads the configuration of a Velka radio I/O module, edits it (station\n\
role, radio addresses, channel, power, timeouts, RS485 peripheral, output\n\
assignments), writes it back with a verify, keeps configurations in files and\n\
updates the module's firmware; programs modules on a production line, slot\n\
by slot, with a journal of every unit. The package holds the window tool velka\n\
(German user interface), the command-line tool velka-cli, the module simulator\n\
velka-sim, and the udev rule that lets the group dialout use the maker's USB\n\
adapters.")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL velka station)
set(CPACK_DEBIAN_VELKA_PACKAGE_NAME "velka")
set(CPACK_DEBIAN_STATION_PACKAGE_NAME "velka-station")
set(CPACK_DEBIAN_VELKA_DESCRIPTION "${velka_summary}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_STATION_DESCRIPTION "Production station for Velka radio I/O modules\n\
The operator's window of a production line that programs Velka radio I/O\n\
modules: a tile per test fixture, a unit started when a module is put in\n\
(firmware, configuration with verify, radio check), every unit recorded in a\n\
journal (SQLite on the station, or PostgreSQL for a whole line), the yield of\n\
the shift and exports for spreadsheets and test dashboards. German user\n\
interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Depends is computed from the programs' libraries (dpkg-shlibdeps). The station's journal opens
# SQLite and PostgreSQL through Qt SQL plugins, loaded at run time and so invisible to
# dpkg-shlibdeps: named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_VELKA_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_STATION_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.velka-funk.example/")
include(CPack)
