# Copies the repository's assets into the build's packaged assets folder, so
# that the generated files (the database) can sit beside them.
file(GLOB_RECURSE ZAVIRO_ASSET_FILES CONFIGURE_DEPENDS ${ZAVIRO_SOURCE_ASSETS_DIR}/*)
set(ZAVIRO_ASSET_STAMP ${CMAKE_BINARY_DIR}/assets.stamp)
add_custom_command(
  OUTPUT ${ZAVIRO_ASSET_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZAVIRO_ASSETS_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZAVIRO_SOURCE_ASSETS_DIR} ${ZAVIRO_ASSETS_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${ZAVIRO_ASSET_STAMP}
  DEPENDS ${ZAVIRO_ASSET_FILES}
  COMMENT "Copying packaged assets")
add_custom_target(zaviro_assets ALL DEPENDS ${ZAVIRO_ASSET_STAMP})
