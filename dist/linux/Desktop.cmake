# Registers the program with the desktop: the menu entry (file types and the
# oravel: scheme), its icons, the AppStream description and the D-Bus service
# that starts it for a launcher or a companion.
set(ORAVEL_DESKTOP ${CMAKE_SOURCE_DIR}/dist/linux)
install(TARGETS oravel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS oravel_program oravel_selection oravel_pdf LIBRARY DESTINATION ${ORAVEL_MODULE_DIR})
install(FILES ${ORAVEL_DESKTOP}/app.oravel.mac.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORAVEL_DESKTOP}/app.oravel.mac.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ORAVEL_DESKTOP}/icons/app.oravel.mac.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${ORAVEL_DESKTOP}/icons/app.oravel.mac-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME app.oravel.mac.png)
endforeach()
# The service names the installed program, so the path is set at install time.
install(CODE "
  set(ORAVEL_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/oravel\")
  configure_file(${ORAVEL_DESKTOP}/app.oravel.mac.service.in
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services/app.oravel.mac.service\" @ONLY)
")
