# Refuses to package a build that users should not get: one whose update server is on this
# machine (any local user can bind that port first and serve their own feed) or one without an
# update key (it would never install an update). The demo and the tests say so explicitly with
# -DSOLVANE_DEMO_BUILD=ON.
# Reads CPACK_SOLVANE_UPDATE_SERVER, CPACK_SOLVANE_UPDATE_PUBLIC_KEY, CPACK_SOLVANE_UPDATE_KEY_LIST,
# CPACK_SOLVANE_DEMO_BUILD and CPACK_SOLVANE_SERVER_CHECK (the program that decides whether an address is this machine),
# run through CPACK_SOLVANE_SERVER_CHECK_EMULATOR when that is set (Wine, for a Windows build).
if(NOT CPACK_SOLVANE_DEMO_BUILD)
  set(_reasons "")
  # Any name or spelling of this machine (127/8, localhost, 0.0.0.0, ::1, ::, IPv4-mapped, and
  # numeric forms such as 0x7f000001 or 0177.0.0.1): decided by the program built from the
  # application's own address parsing, so the check reads an address as clients will.
  if(NOT EXISTS "${CPACK_SOLVANE_SERVER_CHECK}")
    message(FATAL_ERROR "The packaging check needs the build's solvane-update-server-check "
                        "('${CPACK_SOLVANE_SERVER_CHECK}'); build the project before packaging it.")
  endif()
  execute_process(COMMAND ${CPACK_SOLVANE_SERVER_CHECK_EMULATOR} "${CPACK_SOLVANE_SERVER_CHECK}" "${CPACK_SOLVANE_UPDATE_SERVER}"
                  RESULT_VARIABLE _server_check OUTPUT_QUIET ERROR_VARIABLE _server_error)
  if(_server_check EQUAL 3)
    list(APPEND _reasons "its update server ${CPACK_SOLVANE_UPDATE_SERVER} is on the user's own machine")
  elseif(NOT _server_check EQUAL 0)
    list(APPEND _reasons "its update server ${CPACK_SOLVANE_UPDATE_SERVER} is not an address (${_server_error})")
  endif()
  if(CPACK_SOLVANE_UPDATE_PUBLIC_KEY STREQUAL "" AND CPACK_SOLVANE_UPDATE_KEY_LIST STREQUAL "")
    list(APPEND _reasons "it has neither SOLVANE_UPDATE_KEY_LIST nor SOLVANE_UPDATE_PUBLIC_KEY, so it could never "
                         "install an update")
  endif()
  if(_reasons)
    list(JOIN _reasons "; and " _why)
    message(FATAL_ERROR "This build is not packaged for users: ${_why}. Configure it with "
                        "-DSOLVANE_UPDATE_SERVER=https://your.update.server and -DSOLVANE_UPDATE_KEY_LIST=keys/1.json "
                        "(or -DSOLVANE_UPDATE_PUBLIC_KEY=<key>), "
                        "or, for a demo or test build only, -DSOLVANE_DEMO_BUILD=ON.")
  endif()
endif()
