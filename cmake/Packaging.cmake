# Install rules and the Debian package: the three programs in bin, the
# desktop entry, the icon (SVG, and PNG renderings made at build time), the
# AppStream metainfo, the manual pages, bash completion for the three programs
# and the package's documents. "cpack -G DEB" in the build folder makes
# zelvodemo_<version>_<arch>.deb from these rules (scripts/package.sh).
include(GNUInstallDirs)

set(ZELVO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(ZELVO_PACKAGE_MAINTAINER "ZelvoDemo developers <packaging@zelvodemo.example.org>"
    CACHE STRING "Maintainer field of the Debian package")

install(TARGETS zelvocli zelvosim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zelvodemo)
  install(TARGETS zelvodemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Generated files: gzip'ed documents (no time stamp in the header, so that
# rebuilding gives the same bytes) and the PNG icons.
set(_gen ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(_generated)
foreach(page zelvodemo zelvocli zelvosim)
  add_custom_command(OUTPUT ${_gen}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}
    COMMAND gzip -9nc ${ZELVO_PACKAGING_DIR}/man/${page}.1 > ${_gen}/${page}.1.gz
    DEPENDS ${ZELVO_PACKAGING_DIR}/man/${page}.1
    COMMENT "Compressing the manual page ${page}(1)" VERBATIM)
  list(APPEND _generated ${_gen}/${page}.1.gz)
endforeach()
add_custom_command(OUTPUT ${_gen}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}
  COMMAND gzip -9nc ${ZELVO_PACKAGING_DIR}/changelog > ${_gen}/changelog.gz
  DEPENDS ${ZELVO_PACKAGING_DIR}/changelog VERBATIM)
list(APPEND _generated ${_gen}/changelog.gz)

find_program(ZELVO_RSVG_CONVERT rsvg-convert)
set(_icon_sizes 48 128)
if(ZELVO_RSVG_CONVERT)
  foreach(size ${_icon_sizes})
    add_custom_command(OUTPUT ${_gen}/icons/${size}/zelvodemo.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}/icons/${size}
      COMMAND ${ZELVO_RSVG_CONVERT} -w ${size} -h ${size}
              -o ${_gen}/icons/${size}/zelvodemo.png ${ZELVO_PACKAGING_DIR}/icons/zelvodemo.svg
      DEPENDS ${ZELVO_PACKAGING_DIR}/icons/zelvodemo.svg
      COMMENT "Rendering the ${size} px icon" VERBATIM)
    list(APPEND _generated ${_gen}/icons/${size}/zelvodemo.png)
    install(FILES ${_gen}/icons/${size}/zelvodemo.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: the package gets the SVG icon only "
                 "(scripts/deps.sh installs librsvg2-bin)")
endif()
add_custom_target(zelvo_packaging_files ALL DEPENDS ${_generated})

install(FILES ${_gen}/zelvodemo.1.gz ${_gen}/zelvocli.1.gz ${_gen}/zelvosim.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZELVO_PACKAGING_DIR}/icons/zelvodemo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZELVO_PACKAGING_DIR}/zelvodemo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZELVO_PACKAGING_DIR}/com.zelvo.zelvodemo.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZELVO_PACKAGING_DIR}/completion/zelvocli ${ZELVO_PACKAGING_DIR}/completion/zelvosim
              ${ZELVO_PACKAGING_DIR}/completion/zelvodemo
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${ZELVO_PACKAGING_DIR}/README.Debian ${ZELVO_PACKAGING_DIR}/copyright
              ${_gen}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelvodemo)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvodemo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZelvoDemo developers")
set(CPACK_PACKAGE_CONTACT ${ZELVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluate and monitor Zelvo GPS receivers")
set(CPACK_PACKAGE_DESCRIPTION
  "ZelvoDemo connects to a Zelvo GPS receiver over a serial port or TCP, or
plays back a recorded capture. It frames and decodes the receiver's binary
protocol and NMEA, shows the receiver's state in independent windows
(signals, sky plot, navigation and geodetic solutions, responses and
errors), logs to text and KML, and sends the receiver's configuration, poll
and initialisation commands.
.
The package contains the desktop program zelvodemo, zelvocli for decoding
and converting captures without a window, and zelvosim, a simulated
receiver for demonstrations.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
