# Whether an apt repository's address and keyring may go into a package (AptSource.cmake), as a
# function that the packaging test runs on its own table of values.
#   solvane_apt_source_problem(REPOSITORY KEYRING GPG WORK OUT): OUT is empty when both are usable,
#   else the message that says what to change. GPG is the gpg program, WORK a folder for its home.
function(solvane_apt_source_problem repository keyring gpg work out)
  set(${out} "" PARENT_SCOPE)
  if(repository STREQUAL "" OR keyring STREQUAL "")
    string(CONCAT _message "Set both SOLVANE_APT_REPOSITORY and SOLVANE_APT_KEYRING (the repository and the keyring it is signed "
               "for), or neither")
    set(${out} "${_message}" PARENT_SCOPE)
    return()
  endif()
  # https anywhere, plain http to this machine only; a path of plain characters (it lands in a file apt
  # parses), no user name, query or fragment.
  set(_label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
  set(_host "(${_label}(\\.${_label})*|\\[[0-9A-Fa-f:]+\\])")
  set(_loopback "(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])")
  set(_path "(/[A-Za-z0-9._~-]+)*/?")
  if(NOT repository MATCHES "^https://${_host}(:[0-9]+)?${_path}$"
     AND NOT repository MATCHES "^http://${_loopback}(:[0-9]+)?${_path}$")
    string(CONCAT _message "SOLVANE_APT_REPOSITORY '${repository}' is not usable: give the https address of the folder "
               "solvane-release apt publish made, such as https://updates.example.org/apt/ (plain http only to this "
               "machine; no user name, query or fragment)")
    set(${out} "${_message}" PARENT_SCOPE)
    return()
  endif()
  # A binary keyring of public keys only: what apt reads from a .gpg file named by Signed-By. A secret
  # key must never reach a package, and an armored file there would be read as no key at all.
  if(NOT IS_ABSOLUTE "${keyring}" OR NOT EXISTS "${keyring}" OR IS_DIRECTORY "${keyring}")
    string(CONCAT _message "SOLVANE_APT_KEYRING: '${keyring}' is not a file; give the absolute path of the keyring that "
               "solvane-release apt keyring wrote")
    set(${out} "${_message}" PARENT_SCOPE)
    return()
  endif()
  file(SIZE "${keyring}" _size)
  if(_size EQUAL 0 OR _size GREATER 65536)
    string(CONCAT _message "SOLVANE_APT_KEYRING: ${keyring} is not an OpenPGP keyring (empty, or larger than 64 KiB)")
    set(${out} "${_message}" PARENT_SCOPE)
    return()
  endif()
  if(NOT gpg)
    string(CONCAT _message "SOLVANE_APT_KEYRING needs gpg to check the keyring: install Debian's gpg")
    set(${out} "${_message}" PARENT_SCOPE)
    return()
  endif()
  set(_home "${work}/apt-keyring-check")
  file(REMOVE_RECURSE "${_home}")
  file(MAKE_DIRECTORY "${_home}")
  file(CHMOD "${_home}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND "${gpg}" --homedir "${_home}" --batch --no-tty --list-packets "${keyring}"
    RESULT_VARIABLE _listed OUTPUT_VARIABLE _packets ERROR_QUIET)
  file(REMOVE_RECURSE "${_home}")
  # gpg reads an armored file as well; apt does not, from a .gpg file: the first byte is a public
  # key packet's tag (6, in the old or the new format).
  file(READ "${keyring}" _first_byte LIMIT 1 HEX)
  if(_packets MATCHES ":secret (sub )?key packet:")
    string(CONCAT _message "SOLVANE_APT_KEYRING: ${keyring} holds a secret key, which must never be packaged; write the public "
               "keyring with solvane-release apt keyring, and keep the secret key where it was")
    set(${out} "${_message}" PARENT_SCOPE)
  elseif(NOT _listed EQUAL 0 OR NOT _packets MATCHES "^(# [^\n]*\n)*:public key packet:"
         OR NOT _first_byte MATCHES "^(98|99|9a|c6)$")
    string(CONCAT _message "SOLVANE_APT_KEYRING: ${keyring} is not a binary OpenPGP public keyring; write one with "
               "solvane-release apt keyring (an armored key or another file is refused)")
    set(${out} "${_message}" PARENT_SCOPE)
  endif()
endfunction()
