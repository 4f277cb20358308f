# Refuses to package a build that users should not get: one whose update server is on this
# machine (any local user can bind that port first and serve their own feed) or one without an
# update key (it would never install an update). The demo and the tests say so explicitly with
# -DSOLVANE_DEMO_BUILD=ON.
# Reads CPACK_SOLVANE_UPDATE_SERVER, CPACK_SOLVANE_UPDATE_PUBLIC_KEY and CPACK_SOLVANE_DEMO_BUILD.
if(NOT CPACK_SOLVANE_DEMO_BUILD)
  set(_reasons "")
  # Any name or form of this machine: 127/8, localhost, 0.0.0.0, IPv6 loopback or unspecified
  # (also IPv4-mapped), and a bare number (an address written as one integer).
  string(TOLOWER "${CPACK_SOLVANE_UPDATE_SERVER}" _server)
  if(_server MATCHES "^https?://(127\\.[0-9.]+|localhost\\.?|0+(\\.0+)*|[0-9]+|\\[(0*:)*:?0*1?\\]|\\[::ffff:(127\\.[0-9.]+|7f[0-9a-f]*:[0-9a-f]+)\\])(:[0-9]+)?$")
    list(APPEND _reasons "its update server ${CPACK_SOLVANE_UPDATE_SERVER} is on the user's own machine")
  endif()
  if(CPACK_SOLVANE_UPDATE_PUBLIC_KEY STREQUAL "")
    list(APPEND _reasons "it has no SOLVANE_UPDATE_PUBLIC_KEY, so it could never install an update")
  endif()
  if(_reasons)
    list(JOIN _reasons "; and " _why)
    message(FATAL_ERROR "This build is not packaged for users: ${_why}. Configure it with "
                        "-DSOLVANE_UPDATE_SERVER=https://your.update.server and -DSOLVANE_UPDATE_PUBLIC_KEY=<key>, "
                        "or, for a demo or test build only, -DSOLVANE_DEMO_BUILD=ON.")
  endif()
endif()
