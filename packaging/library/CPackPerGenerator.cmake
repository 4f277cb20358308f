# Read by cpack before it makes the library's packages.

# The packages install into /usr, where the library belongs in the system's library folder: only a
# build configured for /usr has its install rules put it there.
if(NOT CPACK_SOLVANE_INSTALL_PREFIX MATCHES "^/usr/?$")
  message(FATAL_ERROR "The library's Debian packages are made from a build configured with "
                      "-DCMAKE_INSTALL_PREFIX=/usr (this one has ${CPACK_SOLVANE_INSTALL_PREFIX}); "
                      "scripts/package configures one.")
endif()

# Each package's description is its own, summary line included; CPack would put the project's
# description above each.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
