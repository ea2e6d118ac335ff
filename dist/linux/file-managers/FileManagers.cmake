# The file managers' entries for the companion programs: "Oravel" for one
# supported file, "Send to Oravel" for files. Nautilus reads scripts only
# from the user's data folder, so they work as installed with a prefix of
# ~/.local and are otherwise copied there.
set(ORAVEL_FILE_MANAGERS ${CMAKE_SOURCE_DIR}/dist/linux/file-managers)
install(PROGRAMS ${ORAVEL_FILE_MANAGERS}/Oravel "${ORAVEL_FILE_MANAGERS}/Send to Oravel"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/nautilus/scripts)
install(FILES ${ORAVEL_FILE_MANAGERS}/app.oravel.mac.findersync.nemo_action
  ${ORAVEL_FILE_MANAGERS}/app.oravel.mac.quickaction.nemo_action
  DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
install(PROGRAMS ${ORAVEL_FILE_MANAGERS}/app.oravel.mac.findersync.desktop
  ${ORAVEL_FILE_MANAGERS}/app.oravel.mac.quickaction.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
