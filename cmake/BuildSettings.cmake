# Settings fixed when the application is built. Unusable values stop the configure step.
set(SOLVANE_VERSION "${PROJECT_VERSION}" CACHE STRING "The version this build reports and compares updates against")
if(NOT SOLVANE_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*([A-Za-z]+[0-9]*)?$")
  message(FATAL_ERROR "SOLVANE_VERSION '${SOLVANE_VERSION}' is not a version such as 1.2.3 or 1.2.3rc1")
endif()
