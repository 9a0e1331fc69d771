# The Debian package, made by `cpack -G DEB` in a release build (tools/package-deb.sh). Its name,
# version and home page come from the project; its dependencies on shared libraries are worked out
# from the installed binaries by dpkg-shlibdeps. The desktop entry, the file type and the icons are
# taken up by the triggers of desktop-file-utils, shared-mime-info and the icon theme's cache, which
# watch the folders they are installed in: the package needs no scripts of its own.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME telvane)
set(CPACK_PACKAGE_VENDOR "Telvane developers")
set(CPACK_PACKAGE_CONTACT "Telvane developers <packages@telvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
Telvane plays the recordings of IP cameras and network video recorders, and
ordinary avi, mp4 and mkv files, in one skinned window: pause, frame step,
slow and fast playback, seeking, JPEG snapshots and full screen. Several
cameras play side by side as a grid, in step by the recorders' clocks; the
recorder's clock is shown, a strip marks movement, gaps and damaged
stretches, and marked clips are exported to MP4 by the converter Kadrel.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit loads its display plugins at run time, where dpkg-shlibdeps cannot see them; without
# them the player cannot open a window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "pipewire-pulse | pulseaudio, qt6-wayland, qt6-translations-l10n, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian's policy wants a copyright file and a compressed change log in the package's documents.
set(_telvane_doc ${CMAKE_INSTALL_DATADIR}/doc/telvane)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 --no-name --force --keep ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(telvane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${_telvane_doc})

include(CPack)
