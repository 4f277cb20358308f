# The publisher's apt repository, which updates an installation of the .deb: its address and the
# public keyring apt checks its signatures with (solvane-release apt makes both). Set, the .deb
# carries the keyring under /usr/share/keyrings and a deb822 source that names it with Signed-By,
# both files dpkg owns; empty, it names no repository.
set(SOLVANE_APT_REPOSITORY "" CACHE STRING "Address of the publisher's apt repository (https), for the .deb's source")
set(SOLVANE_APT_KEYRING "" CACHE FILEPATH "The apt repository's binary OpenPGP public keyring (solvane-release apt keyring)")

set(SOLVANE_APT_SOURCE_FILES "")
if(SOLVANE_APT_REPOSITORY STREQUAL "" AND SOLVANE_APT_KEYRING STREQUAL "")
  return()
endif()
if(SOLVANE_APT_REPOSITORY STREQUAL "" OR SOLVANE_APT_KEYRING STREQUAL "")
  message(FATAL_ERROR "Set both SOLVANE_APT_REPOSITORY and SOLVANE_APT_KEYRING (the repository and the keyring it is "
                      "signed for), or neither")
endif()

# https anywhere, plain http to this machine only; a path of plain characters (it lands in a file apt
# parses), no user name, query or fragment.
set(_host "([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*|\\[[0-9A-Fa-f:]+\\])")
set(_loopback "(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])")
set(_path "(/[A-Za-z0-9._~-]+)*/?")
if(NOT SOLVANE_APT_REPOSITORY MATCHES "^https://${_host}(:[0-9]+)?${_path}$"
   AND NOT SOLVANE_APT_REPOSITORY MATCHES "^http://${_loopback}(:[0-9]+)?${_path}$")
  message(FATAL_ERROR "SOLVANE_APT_REPOSITORY '${SOLVANE_APT_REPOSITORY}' is not usable: give the https address of the "
                      "folder solvane-release apt publish made, such as https://updates.example.org/apt/ (plain http "
                      "only to this machine; no user name, query or fragment)")
endif()
set(SOLVANE_APT_URI "${SOLVANE_APT_REPOSITORY}")
if(NOT SOLVANE_APT_URI MATCHES "/$")
  string(APPEND SOLVANE_APT_URI "/")
endif()

# A binary keyring of public keys only: what apt reads from a .gpg file named by Signed-By. A secret
# key must never reach a package, and an armored file there would be read as no key at all.
set(_keyring "${SOLVANE_APT_KEYRING}")
if(NOT IS_ABSOLUTE "${_keyring}" OR NOT EXISTS "${_keyring}" OR IS_DIRECTORY "${_keyring}")
  message(FATAL_ERROR "SOLVANE_APT_KEYRING: '${_keyring}' is not a file; give the absolute path of the keyring that "
                      "solvane-release apt keyring wrote")
endif()
file(SIZE "${_keyring}" _keyring_size)
if(_keyring_size EQUAL 0 OR _keyring_size GREATER 65536)
  message(FATAL_ERROR "SOLVANE_APT_KEYRING: ${_keyring} is not an OpenPGP keyring (empty, or larger than 64 KiB)")
endif()
find_program(SOLVANE_GPG gpg)
if(NOT SOLVANE_GPG)
  message(FATAL_ERROR "SOLVANE_APT_KEYRING needs gpg to check the keyring: install Debian's gpg")
endif()
set(_gpg_home "${CMAKE_CURRENT_BINARY_DIR}/apt-keyring-check")
file(REMOVE_RECURSE "${_gpg_home}")
file(MAKE_DIRECTORY "${_gpg_home}")
file(CHMOD "${_gpg_home}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND "${SOLVANE_GPG}" --homedir "${_gpg_home}" --batch --no-tty --list-packets "${_keyring}"
  RESULT_VARIABLE _listed OUTPUT_VARIABLE _packets ERROR_QUIET)
file(REMOVE_RECURSE "${_gpg_home}")
if(NOT _listed EQUAL 0 OR NOT _packets MATCHES "^(# [^\n]*\n)*:public key packet:")
  message(FATAL_ERROR "SOLVANE_APT_KEYRING: ${_keyring} is not a binary OpenPGP public keyring; write one with "
                      "solvane-release apt keyring (an armored key, a secret key or another file is refused)")
endif()
if(_packets MATCHES ":secret (sub )?key packet:")
  message(FATAL_ERROR "SOLVANE_APT_KEYRING: ${_keyring} holds a secret key, which must never be packaged; write the "
                      "public keyring with solvane-release apt keyring, and keep the secret key where it was")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_keyring}")

set(_apt "${CMAKE_CURRENT_BINARY_DIR}/apt-source")
configure_file("${CMAKE_CURRENT_LIST_DIR}/solvane-demo.sources.in" "${_apt}/solvane-demo.sources" @ONLY)
configure_file("${_keyring}" "${_apt}/solvane-demo-archive-keyring.gpg" COPYONLY)
# In /etc, so a conffile: an administrator's change (a disabled source) survives upgrades.
file(WRITE "${_apt}/conffiles" "/etc/apt/sources.list.d/solvane-demo.sources\n")
install(FILES "${_apt}/solvane-demo-archive-keyring.gpg" DESTINATION /usr/share/keyrings
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${_apt}/solvane-demo.sources" DESTINATION /etc/apt/sources.list.d
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" DESTINATION /usr/share/lintian/overrides
        RENAME solvane-demo COMPONENT debian EXCLUDE_FROM_ALL)
set(SOLVANE_APT_SOURCE_FILES "${_apt}/conffiles")
