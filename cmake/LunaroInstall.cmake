# What `cmake --install` puts where (GNUInstallDirs), and the Debian package made of it.
#   bin/lunaro                          the program
#   share/lunaro/                       its images (looked up after the working directory)
#   share/applications/lunaro.desktop   the menu entry; starts the program with --desktop
#   share/icons/hicolor/NxN/apps/       the icon (assets/icons, made by scripts/make-icons)
#   share/metainfo/                     AppStream metadata
#   share/man/man1/lunaro.1.gz          the manual page, from --help by help2man
#   share/doc/lunaro/                   copyright and changelog
#   lib/udev/rules.d/60-lunaro-k5.rules the K-5's serial port for the user at the seat
set(LUNARO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# Installing (and so packaging) builds only what is installed, not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(LUNARO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
  "Where the udev rule is installed (relative to the install prefix)")

install(TARGETS lunaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  assets/favicon.ico assets/start_icon.ico assets/stop_icon.ico assets/clear_icon.ico
  assets/download_icon.ico assets/lunaro-logo.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lunaro)
install(FILES ${LUNARO_PACKAGING_DIR}/lunaro.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
configure_file(${LUNARO_PACKAGING_DIR}/com.example.lunaro.metainfo.xml
  ${PROJECT_BINARY_DIR}/packaging/com.example.lunaro.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/com.example.lunaro.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LUNARO_PACKAGING_DIR}/60-lunaro-k5.rules DESTINATION ${LUNARO_UDEV_RULES_DIR})

# Documentation files compressed the way Debian wants them (gzip -9n: no name, no time),
# so the package is the same from one build to the next.
configure_file(${LUNARO_PACKAGING_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
  @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/packaging/changelog
    > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  VERBATIM)
set(lunaro_doc_outputs ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

# The manual page is the program's own help with a description and the files added, so it
# never disagrees with --help. Without help2man the build goes on without it.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/lunaro.1.gz
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
      --name=${CMAKE_PROJECT_DESCRIPTION}
      --include=${LUNARO_PACKAGING_DIR}/lunaro.h2m
      --output=${PROJECT_BINARY_DIR}/packaging/lunaro.1 $<TARGET_FILE:lunaro>
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packaging/lunaro.1
    DEPENDS lunaro ${LUNARO_PACKAGING_DIR}/lunaro.h2m
    VERBATIM)
  list(APPEND lunaro_doc_outputs ${PROJECT_BINARY_DIR}/packaging/lunaro.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/lunaro.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual page (scripts/setup installs it)")
endif()
add_custom_target(lunaro_docs ALL DEPENDS ${lunaro_doc_outputs})
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz ${LUNARO_PACKAGING_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package (scripts/package): dependencies from dpkg-shlibdeps, maintainer
# scripts that take the udev rule into use.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lunaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lunaro <info@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com/lunaro-k-5-software")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "acquisition and calibration for the Lunaro K-5 quartz-crystal microbalance")
# The summary is the synopsis line; this is the extended description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The desktop application of the Lunaro K-5 sweeps the crystal through the
device's USB serial link, turns each sweep into resonance frequency,
dissipation and temperature, shows them live in three windows, logs them to
CSV and calibrates 5 MHz and 10 MHz crystals over 1 to 51 MHz. It also
records without windows from the command line.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${LUNARO_PACKAGING_DIR}/postinst ${LUNARO_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
