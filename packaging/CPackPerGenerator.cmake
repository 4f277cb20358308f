# The .deb is a system package: it goes under /opt and carries no update manifest.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/opt/solvane-demo")
  set(CPACK_COMPONENTS_ALL application)
endif()
