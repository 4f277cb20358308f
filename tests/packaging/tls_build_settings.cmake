# Makes a key with the publisher's tool and the build settings of a program that trusts it and
# checks the feed of SERVER: for the bundle's update over https in the Debian chroot.
#   cmake -DRELEASE_TOOL=... -DKEY=... -DTEMPLATE=... -DOUTPUT=... -DVERSION=... -DSERVER=... -P tls_build_settings.cmake
# RELEASE_TOOL_RUNNER, when given, runs the tool (Wine, for the tool built for Windows).
file(REMOVE "${KEY}")
execute_process(COMMAND ${RELEASE_TOOL_RUNNER} "${RELEASE_TOOL}" keygen --private-key "${KEY}"
  OUTPUT_VARIABLE SOLVANE_UPDATE_PUBLIC_KEY OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "solvane-release keygen failed")
endif()
set(SETTINGS_VERSION "${VERSION}")
set(SOLVANE_UPDATE_SERVER "${SERVER}")
set(SETTINGS_CHANNELS "")
set(SETTINGS_KEY_LIST_HEX "")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
