# What every Windows program carries besides its code: a version resource from the project's
# one version number and, unless the program brings its own, a manifest.
#
#   add_windows_resources(<program> DESCRIPTION <text> [OWN_MANIFEST])
#
# Does nothing on other platforms.
set(WINDOWS_PRODUCT_NAME "Road design helpers")

function(add_windows_resources program)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MANIFEST" "DESCRIPTION" "")
  set(description "${arg_DESCRIPTION}")
  set(version_dots "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  string(REPLACE "." "," version_commas "${version_dots}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/windows_resources)
  set(manifest_line "")
  if(NOT arg_OWN_MANIFEST)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${dir}/${program}.manifest @ONLY)
    set(manifest_line "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${program}.manifest\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in ${dir}/${program}_version.rc @ONLY)
  target_sources(${program} PRIVATE ${dir}/${program}_version.rc)
  set_source_files_properties(${dir}/${program}_version.rc TARGET_DIRECTORY ${program} PROPERTIES
    INCLUDE_DIRECTORIES ${dir})
  if(NOT arg_OWN_MANIFEST)
    set_source_files_properties(${dir}/${program}_version.rc TARGET_DIRECTORY ${program} PROPERTIES
      OBJECT_DEPENDS ${dir}/${program}.manifest)
  endif()
endfunction()
