cmake_minimum_required(VERSION 3.25)
# Runs the configure check of the .deb's apt source (CHECK, AptSourceCheck.cmake) on a table of
# addresses and keyrings: a public keyring that gpg made is taken, its armored form, its secret key
# and another file are refused. WORK is a folder of this test's own.
include("${CHECK}")
find_program(GPG gpg REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
file(CHMOD "${WORK}/home" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(gpg_home "${GPG}" --homedir "${WORK}/home" --batch --no-tty --pinentry-mode loopback --passphrase "")
execute_process(COMMAND ${gpg_home} --quick-generate-key "Test archive <archive@example.org>" ed25519 sign 1y
                RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${gpg_home} --output "${WORK}/public.gpg" --export archive@example.org)
execute_process(COMMAND ${gpg_home} --output "${WORK}/public.asc" --armor --export archive@example.org)
execute_process(COMMAND ${gpg_home} --output "${WORK}/secret.gpg" --export-secret-keys archive@example.org)
execute_process(COMMAND "${GPG}conf" --homedir "${WORK}/home" --kill gpg-agent)
file(WRITE "${WORK}/notes.txt" "not a key\n")
file(WRITE "${WORK}/empty.gpg" "")
if(NOT made EQUAL 0 OR NOT EXISTS "${WORK}/public.gpg" OR NOT EXISTS "${WORK}/secret.gpg")
  message(FATAL_ERROR "gpg could not make the test's keys")
endif()

set(public "${WORK}/public.gpg")
# repository | keyring | verdict (usable, or words of the message)
set(rows
  "https://updates.example.org/apt/|${public}|usable"
  "https://updates.example.org/apt|${public}|usable"
  "https://updates.example.org:8443/|${public}|usable"
  "https://[2001:db8::1]/debian/|${public}|usable"
  "http://127.0.0.1:8080/apt/|${public}|usable"
  "http://[::1]/apt/|${public}|usable"
  "http://updates.example.org/apt/|${public}|is not usable"
  "ftp://updates.example.org/apt/|${public}|is not usable"
  "https://user@updates.example.org/apt/|${public}|is not usable"
  "https://updates.example.org/apt/?x=1|${public}|is not usable"
  "https://updates.example.org/a b/|${public}|is not usable"
  "https://updates.example.org/apt/\nSuites: evil|${public}|is not usable"
  "https://-bad.example.org/|${public}|is not usable"
  "https://updates.example.org/apt/||Set both"
  "|${public}|Set both"
  "https://updates.example.org/apt/|public.gpg|is not a file"
  "https://updates.example.org/apt/|${WORK}|is not a file"
  "https://updates.example.org/apt/|${WORK}/empty.gpg|is not an OpenPGP keyring"
  "https://updates.example.org/apt/|${WORK}/public.asc|is not a binary OpenPGP public keyring"
  "https://updates.example.org/apt/|${WORK}/notes.txt|is not a binary OpenPGP public keyring"
  "https://updates.example.org/apt/|${WORK}/secret.gpg|holds a secret key"
)
set(failures 0)
foreach(row IN LISTS rows)
  string(REPLACE "\\n" "\n" row "${row}")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 repository)
  list(GET fields 1 keyring)
  list(GET fields 2 verdict)
  solvane_apt_source_problem("${repository}" "${keyring}" "${GPG}" "${WORK}" problem)
  if(verdict STREQUAL "usable")
    set(ok FALSE)
    if(problem STREQUAL "")
      set(ok TRUE)
    endif()
  else()
    string(FIND "${problem}" "${verdict}" found)
    set(ok FALSE)
    if(NOT found EQUAL -1)
      set(ok TRUE)
    endif()
  endif()
  if(NOT ok)
    message(SEND_ERROR "'${repository}' with '${keyring}': expected ${verdict}, got '${problem}'")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "${failures} rows differ")
endif()
