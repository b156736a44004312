# What `cmake --install` puts under a prefix, and the Debian package CPack makes of it. The
# installed program finds its station under share/lanqifm/ beside its bin folder.
include(GNUInstallDirs)

install(TARGETS lanqifm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/station/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lanqifm/station
  # The station's own tools draw its pictures again; the player does not need them.
  PATTERN tools EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/resources/lanqifm.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/lanqifm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Each size also twice as dense, where the desktop draws at a scale of 2 (48x48@2 is 96 pixels).
foreach(size 48 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lanqifm-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME lanqifm.png)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lanqifm-${size}@2x.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}@2/apps
    RENAME lanqifm.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lanqifm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "岚栖FM: an FM station player with song facts, cover and synced lyrics")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "岚栖FM maintainers <maintainers@users.noreply.c-seed-4cc4e9f6.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries the program links come from dpkg-shlibdeps; what it starts or reads at run time
# is named here: the browser that holds the page (the headless shell; the full browser serves only
# where the shell cannot), and the fonts of its Chinese text.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "chromium-headless-shell, fonts-noto-cjk")
# A desktop without a tray of its own for StatusNotifierItem icons (GNOME) needs an extension
# for the player's tray icon; the player runs without one. Only suggested: the extension brings
# GNOME Shell along, which no other desktop wants.
set(CPACK_PACKAGE_DESCRIPTION "岚栖FM plays an online FM station's web page in a skinned window of its own:
song facts, cover, spectrum and lyrics that follow the music, a channel panel, MPRIS,
a tray icon and song notifications.

On GNOME the tray icon shows with gnome-shell-extension-appindicator installed and turned on;
most other desktops show it as it is.")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
include(CPack)
