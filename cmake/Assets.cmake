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

# The pages sanitise item texts with DOMPurify, pinned in tests/pages'
# package-lock.json. Its dist file ships beside the pages with its licences.
set(ZAVIRO_NPM_DIR ${CMAKE_SOURCE_DIR}/tests/pages)
set(ZAVIRO_PURIFY_DIR ${ZAVIRO_NPM_DIR}/node_modules/dompurify)
if(NOT EXISTS ${ZAVIRO_PURIFY_DIR}/dist/purify.min.js)
  find_program(ZAVIRO_NPM npm)
  if(ZAVIRO_NPM)
    message(STATUS "Installing the pinned npm packages of tests/pages")
    execute_process(COMMAND ${ZAVIRO_NPM} ci --no-audit --no-fund
                    WORKING_DIRECTORY ${ZAVIRO_NPM_DIR} RESULT_VARIABLE npm_result
                    OUTPUT_QUIET)
  endif()
  if(NOT EXISTS ${ZAVIRO_PURIFY_DIR}/dist/purify.min.js)
    message(FATAL_ERROR "DOMPurify is missing: run scripts/setup.sh (it runs npm ci in tests/pages)")
  endif()
endif()
set(ZAVIRO_PURIFY_OUT ${ZAVIRO_ASSETS_DIR}/Conduction/lib)
add_custom_command(
  OUTPUT ${ZAVIRO_PURIFY_OUT}/purify.min.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZAVIRO_PURIFY_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZAVIRO_PURIFY_DIR}/dist/purify.min.js ${ZAVIRO_PURIFY_OUT}/purify.min.js
  COMMAND ${CMAKE_COMMAND} -E copy ${ZAVIRO_PURIFY_DIR}/LICENSE ${ZAVIRO_PURIFY_OUT}/purify.LICENSE
  COMMAND ${CMAKE_COMMAND} -E copy ${ZAVIRO_PURIFY_DIR}/LICENSE-MPL ${ZAVIRO_PURIFY_OUT}/purify.LICENSE-MPL
  DEPENDS ${ZAVIRO_PURIFY_DIR}/dist/purify.min.js ${ZAVIRO_ASSET_STAMP}
  COMMENT "Copying DOMPurify beside the pages")
add_custom_target(zaviro_page_libraries ALL DEPENDS ${ZAVIRO_PURIFY_OUT}/purify.min.js)
