cmake_minimum_required(VERSION 3.25)
# Runs the packaging check (CHECK, with the address check program SERVER_CHECK) for each row: server,
# key (or list:PATH, a key list), demo flag, and whether it may be packaged; fails on the first row
# whose verdict differs.
set(key "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=")
set(rows
  "https://updates.example.org|${key}|OFF|packaged"
  "https://updates.example.org:8443|${key}|OFF|packaged"
  "http://127.0.0.1:8765|${key}|OFF|refused:is on the user's own machine"
  "http://127.9.9.9|${key}|OFF|refused:is on the user's own machine"
  "http://localhost:8765|${key}|OFF|refused:is on the user's own machine"
  "http://[::1]:8765|${key}|OFF|refused:is on the user's own machine"
  "https://localhost|${key}|OFF|refused:is on the user's own machine"
  "https://LOCALHOST|${key}|OFF|refused:is on the user's own machine"
  "https://0.0.0.0|${key}|OFF|refused:is on the user's own machine"
  "https://2130706433|${key}|OFF|refused:is on the user's own machine"
  "https://[::ffff:7f00:1]|${key}|OFF|refused:is on the user's own machine"
  "https://[::ffff:127.0.0.1]:8443|${key}|OFF|refused:is on the user's own machine"
  "https://[::]|${key}|OFF|refused:is on the user's own machine"
  "https://0x7f000001|${key}|OFF|refused:is on the user's own machine"
  "https://0x7f.0.0.1|${key}|OFF|refused:is on the user's own machine"
  "https://0177.0.0.1|${key}|OFF|refused:is on the user's own machine"
  "https://127.1|${key}|OFF|refused:is on the user's own machine"
  "https://0x0|${key}|OFF|refused:is on the user's own machine"
  "https://0|${key}|OFF|refused:is on the user's own machine"
  "https://[0:0:0:0:0:ffff:7f00:1]|${key}|OFF|refused:is on the user's own machine"
  "https://[0::ffff:7f00:1]|${key}|OFF|refused:is on the user's own machine"
  "https://[::ffff:0.0.0.0]|${key}|OFF|refused:is on the user's own machine"
  "https://[0:0:0:0:0:0:0:1]|${key}|OFF|refused:is on the user's own machine"
  "https://localhost.|${key}|OFF|refused:is on the user's own machine"
  "https://updates.localhost|${key}|OFF|refused:is on the user's own machine"
  "https://ip6-localhost:8443|${key}|OFF|refused:is on the user's own machine"
  "https://localhost.localdomain|${key}|OFF|refused:is on the user's own machine"
  "https://[2001:db8::1]|${key}|OFF|packaged"
  "https://0x7f000001.example.org|${key}|OFF|packaged"
  "https://127updates.example.org|${key}|OFF|packaged"
  "https://updates.example.org||OFF|refused:has neither SOLVANE_UPDATE_KEY_LIST nor SOLVANE_UPDATE_PUBLIC_KEY"
  "https://updates.example.org|list:keys/1.json|OFF|packaged"
  "http://127.0.0.1:8765||OFF|refused:is on the user's own machine; and it has neither SOLVANE_UPDATE_KEY_LIST"
  "http://127.0.0.1:8765||ON|packaged"
  "https://updates.example.org||ON|packaged")
foreach(row IN LISTS rows)
  # Matched, not split: "[::1]" would hold a CMake list together.
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" fields "${row}")
  set(server "${CMAKE_MATCH_1}")
  set(public_key "${CMAKE_MATCH_2}")
  set(demo "${CMAKE_MATCH_3}")
  set(expected "${CMAKE_MATCH_4}")
  set(key_list "")
  if(public_key MATCHES "^list:(.*)$")
    set(key_list "${CMAKE_MATCH_1}")
    set(public_key "")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCPACK_SOLVANE_UPDATE_SERVER=${server} -DCPACK_SOLVANE_UPDATE_PUBLIC_KEY=${public_key}
            -DCPACK_SOLVANE_UPDATE_KEY_LIST=${key_list}
            -DCPACK_SOLVANE_DEMO_BUILD=${demo} -DCPACK_SOLVANE_SERVER_CHECK=${SERVER_CHECK} -P ${CHECK}
    RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  if(expected STREQUAL "packaged")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${server} / key '${public_key}' / demo ${demo}: refused, but should be packaged: ${output}")
    endif()
  else()
    string(REGEX REPLACE "^refused:" "" why "${expected}")
    string(FIND "${output}" "${why}" found)
    if(result EQUAL 0 OR found EQUAL -1)
      message(FATAL_ERROR "${server} / key '${public_key}' / demo ${demo}: expected a refusal saying '${why}', "
                          "got ${result}: ${output}")
    endif()
  endif()
  message(STATUS "${server} / key '${public_key}' / demo ${demo}: ${expected}")
endforeach()
