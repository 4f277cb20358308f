# Every package (the update archive and the .deb) is of a build fit for users.
include("${CPACK_SOLVANE_RELEASE_BUILD_CHECK}")

# The .deb is a system package: it goes under /opt and carries no update manifest.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/opt/solvane-demo")
  set(CPACK_COMPONENTS_ALL application library debian)
endif()
