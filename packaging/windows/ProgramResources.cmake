# solvane_add_windows_program_resources(<target> VERSION <release version>)
#
# Gives a Windows program of the demo its icon (an .ico made at build time from the PNGs in
# packaging/icons, which the desktop entry uses on Linux) and its version resource (FileVersion,
# ProductName "Solvane Demo", ...), compiled by the toolchain's windres.
find_program(SOLVANE_ICOTOOL icotool)
if(NOT SOLVANE_ICOTOOL)
  message(FATAL_ERROR "The Windows program's icon is made with icotool: install it (Debian: icoutils; "
                      "scripts/install-deps does)")
endif()

function(solvane_add_windows_program_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION" "")
  set(_icons "${PROJECT_SOURCE_DIR}/packaging/icons")
  set(_icon "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources/solvane-demo.ico")
  # Small sizes as bitmaps, the largest as the PNG it is (the form Windows takes for 256 pixels).
  add_custom_command(OUTPUT "${_icon}"
    COMMAND "${SOLVANE_ICOTOOL}" -c -o "${_icon}" "${_icons}/solvane-demo-48.png" "${_icons}/solvane-demo-128.png"
            -r "${_icons}/solvane-demo-256.png"
    DEPENDS "${_icons}/solvane-demo-48.png" "${_icons}/solvane-demo-128.png" "${_icons}/solvane-demo-256.png"
    COMMENT "The Windows icon of ${target}" VERBATIM)

  # Four numbers for Windows: the release's three, and 0; a pre-release is marked as one.
  string(REGEX MATCH "^[0-9]+(\\.[0-9]+)*" _numbers "${arg_VERSION}")
  string(REPLACE "." ";" _parts "${_numbers}")
  list(APPEND _parts 0 0 0 0)
  list(SUBLIST _parts 0 3 _parts)
  list(APPEND _parts 0)
  list(JOIN _parts "," RESOURCE_VERSION_COMMAS)
  set(RESOURCE_FILE_FLAGS 0)
  if(NOT arg_VERSION STREQUAL _numbers)
    set(RESOURCE_FILE_FLAGS VS_FF_PRERELEASE)
  endif()
  set(RESOURCE_VERSION "${arg_VERSION}")
  set(RESOURCE_ICON "${_icon}")
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  set(RESOURCE_FILE_NAME "${_name}.exe")
  set(_rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources/${target}.rc")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/solvane-demo.rc.in" "${_rc}" @ONLY)
  set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS "${_icon}")
  target_sources(${target} PRIVATE "${_rc}")
endfunction()
