# Gives a Windows program its version resource (the Details page of the
# file's properties): product, description, version and copyright, all from
# the project's own settings.
enable_language(RC)

function(vorlent_version_resource target description)
  set(VERSION_DESCRIPTION "${description}")
  set(VERSION_INTERNAL_NAME "${target}")
  set(VERSION_FILE_NAME "${target}.exe")
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
