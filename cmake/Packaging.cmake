# Install rules and the two Debian packages (scripts/package, or cpack in the
# build folder): `zaviro`, the desktop program, and `zaviro-server`, the game
# server with its service. Laid out by the GNU install directories.
include(GNUInstallDirs)
set(ZAVIRO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ZAVIRO_APP_ID test.zaviro.Zaviro)

# Man pages are installed compressed, without a time stamp, so two builds of
# the same source give the same package.
function(zaviro_man_page page component)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${ZAVIRO_PACKAGING_DIR}/${page} > ${out}
    DEPENDS ${ZAVIRO_PACKAGING_DIR}/${page})
  add_custom_target(zaviro_man_${page} ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

function(zaviro_changelog package component)
  set(out ${CMAKE_BINARY_DIR}/doc/${package}/changelog.gz)
  set(text ${CMAKE_BINARY_DIR}/doc/${package}/changelog)
  file(WRITE ${text} "${package} (${PROJECT_VERSION}) stable; urgency=medium\n\n"
       "  * The first packaged release: the whole game, from sign-in to the question\n"
       "    of the day.\n\n"
       " -- Zaviro developers <developers@zaviro.test>  Fri, 25 Dec 2026 00:00:00 +0000\n")
  add_custom_command(OUTPUT ${out}
    COMMAND gzip -9 -n -c ${text} > ${out}
    DEPENDS ${text})
  add_custom_target(zaviro_changelog_${component} ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  install(FILES ${ZAVIRO_PACKAGING_DIR}/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()

# --- the desktop program --------------------------------------------------------
if(TARGET zaviro)
  install(TARGETS zaviro zaviro-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT zaviro)
  # The build's assets folder holds the generated files too (the database,
  # the help sound, the page sanitiser).
  install(DIRECTORY ${ZAVIRO_ASSETS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zaviro/assets
          COMPONENT zaviro)
  install(DIRECTORY ${ZAVIRO_UI_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zaviro/ui
          COMPONENT zaviro)
  install(FILES ${ZAVIRO_PACKAGING_DIR}/${ZAVIRO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT zaviro)
  install(FILES ${ZAVIRO_PACKAGING_DIR}/${ZAVIRO_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT zaviro)
  install(FILES ${ZAVIRO_PACKAGING_DIR}/${ZAVIRO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT zaviro)
  zaviro_man_page(zaviro.1 zaviro)
  zaviro_man_page(zaviro-headless.1 zaviro)
  zaviro_changelog(zaviro zaviro)
endif()

# --- the game server --------------------------------------------------------------
install(TARGETS zaviro-devserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
# The bank files: an installed server finds them beside itself.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/devserver/content/bank/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zaviro-server/bank COMPONENT server
        FILES_MATCHING PATTERN "*.jsonl")
install(FILES ${ZAVIRO_PACKAGING_DIR}/zaviro-server.service
        DESTINATION /lib/systemd/system COMPONENT server)
install(FILES ${ZAVIRO_PACKAGING_DIR}/server.conf DESTINATION /etc/zaviro
        PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT server)
install(FILES ${ZAVIRO_PACKAGING_DIR}/nginx-site.conf
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zaviro-server/examples COMPONENT server)
zaviro_man_page(zaviro-devserver.1 server)
zaviro_changelog(zaviro-server server)

# --- the packages -------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zaviro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zaviro")
set(CPACK_PACKAGE_CONTACT "Zaviro developers <developers@zaviro.test>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_SOURCE_DIR}/build/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server)
if(TARGET zaviro)
  list(PREPEND CPACK_COMPONENTS_ALL zaviro)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zaviro.test/")
# Shared libraries are found by dpkg-shlibdeps; what is loaded at run time
# (QML modules, media plug-ins, fonts, the browser opener) is listed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_ZAVIRO_PACKAGE_NAME zaviro)
set(CPACK_DEBIAN_ZAVIRO_PACKAGE_SECTION education)
set(CPACK_DEBIAN_ZAVIRO_DESCRIPTION
    "Arabic game to prepare for the Qudrat aptitude test\nA quantitative and a verbal world of nine subjects with thirty levels each,\na start and an end stage, timed exams taken question by question, results\nper subject, a review of answered questions, study recommendations with\nlesson videos and a question of the day. The game talks to a game server,\nsuch as the one of the zaviro-server package.")
set(CPACK_DEBIAN_ZAVIRO_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtquick-shapes, qml6-module-qtqml-workerscript, qml6-module-qtwebengine, qml6-module-qtwebchannel, qml6-module-qtmultimedia, libqt6svg6, gstreamer1.0-plugins-good, gstreamer1.0-plugins-base, gstreamer1.0-libav, fonts-noto-core, xdg-utils")
set(CPACK_DEBIAN_ZAVIRO_PACKAGE_RECOMMENDS "gnome-keyring")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME zaviro-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION web)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "game server for the Zaviro aptitude-test game\nThe web API and content server of the Zaviro game: accounts, the stage map,\nexams generated from its content bank, results, recommendations, lesson\nvideos behind an access code and the question of the day. It runs as a\nhardened systemd service and delivers its mail over SMTP.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "ffmpeg, fonts-dejavu-core")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "nginx")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${ZAVIRO_PACKAGING_DIR}/server-scripts/conffiles;${ZAVIRO_PACKAGING_DIR}/server-scripts/postinst;${ZAVIRO_PACKAGING_DIR}/server-scripts/prerm;${ZAVIRO_PACKAGING_DIR}/server-scripts/postrm")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
