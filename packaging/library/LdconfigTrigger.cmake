# Run by cpack on the finished packages. For a package with a library under /usr/lib, CPack adds a
# postinst and a postrm that run ldconfig; Debian runs ldconfig once per dpkg run instead, through
# the trigger the library's package declares (its triggers file). The two scripts are taken out.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(_name "${package}" NAME)
  if(NOT _name MATCHES "^${CPACK_SOLVANE_LIBRARY_PACKAGE}_")
    continue()
  endif()
  set(_root "${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig-scripts")
  file(REMOVE_RECURSE "${_root}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${_root}" COMMAND_ERROR_IS_FATAL ANY)
  if(NOT EXISTS "${_root}/DEBIAN/triggers")
    message(FATAL_ERROR "${_name} declares no ldconfig trigger, so it keeps the scripts that run ldconfig")
  endif()
  file(REMOVE "${_root}/DEBIAN/postinst" "${_root}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${_root}" "${package}" OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${_root}")
endforeach()
