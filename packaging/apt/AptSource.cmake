# The publisher's apt repository, which updates an installation of the .deb: its address and the
# public keyring apt checks its signatures with (solvane-release apt makes both). Set, the .deb
# carries the keyring under /usr/share/keyrings, a deb822 source that names it with Signed-By, and
# an apt pin that lets that source bring this package alone, all files dpkg owns; empty, it names no
# repository.
set(SOLVANE_APT_REPOSITORY "" CACHE STRING "Address of the publisher's apt repository (https), for the .deb's source")
set(SOLVANE_APT_KEYRING "" CACHE FILEPATH "The apt repository's binary OpenPGP public keyring (solvane-release apt keyring)")

set(SOLVANE_APT_SOURCE_FILES "")
if(SOLVANE_APT_REPOSITORY STREQUAL "" AND SOLVANE_APT_KEYRING STREQUAL "")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/AptSourceCheck.cmake")
find_program(SOLVANE_GPG gpg)
solvane_apt_source_problem("${SOLVANE_APT_REPOSITORY}" "${SOLVANE_APT_KEYRING}" "${SOLVANE_GPG}"
                           "${CMAKE_CURRENT_BINARY_DIR}" _apt_problem)
if(_apt_problem)
  message(FATAL_ERROR "${_apt_problem}")
endif()
set(SOLVANE_APT_URI "${SOLVANE_APT_REPOSITORY}")
if(NOT SOLVANE_APT_URI MATCHES "/$")
  string(APPEND SOLVANE_APT_URI "/")
endif()
# apt pins a source by its host as it names the source's origin: without the port, and an IPv6
# address without its brackets. The pin holds whatever the repository's signed Release says of
# itself, which a thief of its key would write.
if(SOLVANE_APT_URI MATCHES "^[a-z]+://\\[([0-9A-Fa-f:]+)\\]")
  set(SOLVANE_APT_HOST "${CMAKE_MATCH_1}")
elseif(SOLVANE_APT_URI MATCHES "^[a-z]+://([^/:]+)")
  set(SOLVANE_APT_HOST "${CMAKE_MATCH_1}")
endif()
set(_keyring "${SOLVANE_APT_KEYRING}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_keyring}")

set(_apt "${CMAKE_CURRENT_BINARY_DIR}/apt-source")
configure_file("${CMAKE_CURRENT_LIST_DIR}/solvane-demo.sources.in" "${_apt}/solvane-demo.sources" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/solvane-demo.pref.in" "${_apt}/solvane-demo.pref" @ONLY)
configure_file("${_keyring}" "${_apt}/solvane-demo-archive-keyring.gpg" COPYONLY)
# In /etc, so conffiles: an administrator's change (a disabled source) survives upgrades.
file(WRITE "${_apt}/conffiles" "/etc/apt/sources.list.d/solvane-demo.sources\n/etc/apt/preferences.d/solvane-demo.pref\n")
install(FILES "${_apt}/solvane-demo-archive-keyring.gpg" DESTINATION /usr/share/keyrings
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${_apt}/solvane-demo.sources" DESTINATION /etc/apt/sources.list.d
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${_apt}/solvane-demo.pref" DESTINATION /etc/apt/preferences.d
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" DESTINATION /usr/share/lintian/overrides
        RENAME solvane-demo COMPONENT debian EXCLUDE_FROM_ALL)
set(SOLVANE_APT_SOURCE_FILES "${_apt}/conffiles")
