# Settings fixed when the application is built. Unusable values stop the configure step.
set(SOLVANE_VERSION "${PROJECT_VERSION}" CACHE STRING "The version this build reports and compares updates against")
# A release version (docs/versions.md): the versions the publisher's tool publishes and every
# client orders, by the rule that solvane_add_update_bundle applies too.
include(${PROJECT_SOURCE_DIR}/platform/updates/cmake/SolvaneReleaseVersion.cmake)
solvane_release_version_problem("${SOLVANE_VERSION}" _version_problem)
if(_version_problem)
  message(FATAL_ERROR "SOLVANE_VERSION ${_version_problem}")
endif()

# Scheme, host and port of the update server; the feed is ${SOLVANE_UPDATE_SERVER}/dist/appcast.xml.
# https anywhere, or plain http to this machine only (the demo's own server).
set(SOLVANE_UPDATE_SERVER "http://127.0.0.1:8765" CACHE STRING "Scheme, host and port of the update server")
set(_loopback_host "(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])")
if(NOT SOLVANE_UPDATE_SERVER MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$"
   AND NOT SOLVANE_UPDATE_SERVER MATCHES "^https://\\[[0-9A-Fa-f:]+\\](:[0-9]+)?$"
   AND NOT SOLVANE_UPDATE_SERVER MATCHES "^http://${_loopback_host}(:[0-9]+)?$")
  message(FATAL_ERROR "SOLVANE_UPDATE_SERVER '${SOLVANE_UPDATE_SERVER}' is not usable: give scheme, host and optional "
                      "port, without a path, user name or trailing slash, such as https://updates.example.org or "
                      "http://127.0.0.1:8765 (plain http only to this machine)")
endif()

# The base64 Ed25519 public key that updates must be signed with (solvane-release keygen makes
# one). Empty: updates are announced but never installed.
set(SOLVANE_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 Ed25519 public key for verifying updates")
string(LENGTH "${SOLVANE_UPDATE_PUBLIC_KEY}" _key_length)
if(NOT SOLVANE_UPDATE_PUBLIC_KEY STREQUAL ""
   AND NOT (_key_length EQUAL 44 AND SOLVANE_UPDATE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+=$"))
  message(FATAL_ERROR "SOLVANE_UPDATE_PUBLIC_KEY is not a base64 Ed25519 public key (44 characters ending in '='); "
                      "make one with: solvane-release keygen")
endif()

# Or the publisher's key list this build trusts (solvane-release key-list makes it, keys/N.json):
# its root keys, kept offline, are then the pin, and the build follows the publisher's later lists.
# A path to the file; its bytes are built into the program.
set(SOLVANE_UPDATE_KEY_LIST "" CACHE FILEPATH "The publisher's key list (keys/N.json) this build trusts")
if(NOT SOLVANE_UPDATE_KEY_LIST STREQUAL "")
  if(NOT SOLVANE_UPDATE_PUBLIC_KEY STREQUAL "")
    message(FATAL_ERROR "Set SOLVANE_UPDATE_KEY_LIST or SOLVANE_UPDATE_PUBLIC_KEY, not both: the key list's release "
                        "keys sign what the one key signed")
  endif()
  if(NOT EXISTS "${SOLVANE_UPDATE_KEY_LIST}" OR IS_DIRECTORY "${SOLVANE_UPDATE_KEY_LIST}")
    message(FATAL_ERROR "SOLVANE_UPDATE_KEY_LIST: ${SOLVANE_UPDATE_KEY_LIST} is not a file; give the key list that "
                        "solvane-release key-list made, such as keys/1.json")
  endif()
  file(SIZE "${SOLVANE_UPDATE_KEY_LIST}" _key_list_size)
  if(_key_list_size EQUAL 0 OR _key_list_size GREATER 65536)
    message(FATAL_ERROR "SOLVANE_UPDATE_KEY_LIST: ${SOLVANE_UPDATE_KEY_LIST} is not a key list (empty, or larger "
                        "than 64 KiB)")
  endif()
  # A change of the file configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SOLVANE_UPDATE_KEY_LIST}")
endif()

# The update channels this build follows besides the default one (items without a channel), such as
# "beta": names of letters, digits, dots, dashes and underscores.
set(SOLVANE_UPDATE_CHANNELS "" CACHE STRING "Update channels this build follows (a list), besides the default")
foreach(_channel IN LISTS SOLVANE_UPDATE_CHANNELS)
  string(LENGTH "${_channel}" _channel_length)
  if(NOT _channel MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$" OR _channel_length GREATER 64)
    message(FATAL_ERROR "SOLVANE_UPDATE_CHANNELS: '${_channel}' is not a channel name: use letters, digits, dots, "
                        "dashes and underscores, such as beta")
  endif()
endforeach()

# Packages are what users install. A package of a build that checks a loopback server (which any
# local user can serve first) or that has no key (so installs nothing) is refused, unless the
# build says it is the demo's or a test's.
option(SOLVANE_DEMO_BUILD "This build is for the demo or the tests: its packages may use a loopback server and no key"
       OFF)

# The settings reach the code through one generated translation unit, an object library that each
# program links directly (libraries only declare the functions of BuildSettings.h). Another
# version of the same program is another such library: VERSION overrides SOLVANE_VERSION.
function(solvane_add_build_settings name)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  set(SETTINGS_VERSION "${SOLVANE_VERSION}")
  if(ARG_VERSION)
    # Checked as SOLVANE_VERSION is, since it lands in C++ source too.
    solvane_release_version_problem("${ARG_VERSION}" _version_problem)
    if(_version_problem)
      message(FATAL_ERROR "solvane_add_build_settings: VERSION ${_version_problem}")
    endif()
    set(SETTINGS_VERSION "${ARG_VERSION}")
  endif()
  set(SETTINGS_CHANNELS "")
  foreach(channel IN LISTS SOLVANE_UPDATE_CHANNELS)
    string(APPEND SETTINGS_CHANNELS "QStringLiteral(\"${channel}\"), ")
  endforeach()
  # As hex, so that no byte of the file can end the string it is written into.
  set(SETTINGS_KEY_LIST_HEX "")
  if(NOT SOLVANE_UPDATE_KEY_LIST STREQUAL "")
    file(READ "${SOLVANE_UPDATE_KEY_LIST}" SETTINGS_KEY_LIST_HEX HEX)
  endif()
  set(_source "${CMAKE_BINARY_DIR}/build-settings/${name}.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/platform/build/BuildSettings.cpp.in" "${_source}" @ONLY)
  add_library(${name} OBJECT "${_source}" "${PROJECT_SOURCE_DIR}/platform/build/BuildSettings.h")
  target_link_libraries(${name} PUBLIC Qt6::Core)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/platform/build")
endfunction()
