# The traffic history: Statorra beside the monitor (which starts it from its own folder), the
# recorder and its systemd unit, the recorder's system user, a `statorra` command and a menu entry.
install(TARGETS Statorra statorra-recorder RUNTIME DESTINATION ${SUITE_PROGRAM_DIR})
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/launchers)
file(CREATE_LINK ../${SUITE_PROGRAM_DIR}/Statorra ${CMAKE_CURRENT_BINARY_DIR}/launchers/statorra SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/launchers/statorra DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES statorra.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# systemd and sysusers look in PREFIX/lib for both /usr and /usr/local.
install(FILES statorra.conf DESTINATION lib/sysusers.d)

# The unit names the recorder by its absolute path, known only when installing (cpack installs
# with its own prefix): it is written then, and file(INSTALL) records it for uninstall.
install(CODE "
  set(PROGRAM_DIR \"\${CMAKE_INSTALL_PREFIX}/${SUITE_PROGRAM_DIR}\")
  set(DOC_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/statorra-recorder.service.in
                 ${CMAKE_CURRENT_BINARY_DIR}/unit/statorra-recorder.service @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\" TYPE FILE
       FILES ${CMAKE_CURRENT_BINARY_DIR}/unit/statorra-recorder.service)
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    message(STATUS \"To record traffic while no window is open, as root: \"
                   \"systemd-sysusers \${CMAKE_INSTALL_PREFIX}/lib/sysusers.d/statorra.conf && \"
                   \"systemctl daemon-reload && systemctl enable --now statorra-recorder.service\")
  endif()
")
