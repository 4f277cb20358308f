cmake_minimum_required(VERSION 3.25)
# The version rule of solvane_add_update_bundle (BUNDLE_MODULE), which SOLVANE_VERSION follows too,
# against the table of release versions (TABLE) that the C++ rule is checked against: it takes a
# version exactly when the table says the publisher's tool publishes it and clients order it.
include("${BUNDLE_MODULE}")

# No version in the table holds a ";", which would split its line here.
file(STRINGS "${TABLE}" lines ENCODING UTF-8)
set(cases 0)
set(wrong "")
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^(release|ordered|unordered)( (.*))?$")
    message(FATAL_ERROR "${TABLE}: '${line}' is not a verdict (release, ordered, unordered) and a version")
  endif()
  set(verdict "${CMAKE_MATCH_1}")
  set(version "${CMAKE_MATCH_3}")
  solvane_release_version_problem("${version}" problem)
  if(verdict STREQUAL "release" AND NOT problem STREQUAL "")
    list(APPEND wrong "'${version}' (${verdict}) is refused: ${problem}")
  elseif(NOT verdict STREQUAL "release" AND problem STREQUAL "")
    list(APPEND wrong "'${version}' (${verdict}) is taken")
  endif()
  math(EXPR cases "${cases} + 1")
endforeach()

# What a line of the table cannot hold.
solvane_release_version_problem("1.2.3\n" problem)
if(problem STREQUAL "")
  list(APPEND wrong "'1.2.3' with a line break after it is taken")
endif()

if(cases EQUAL 0)
  message(FATAL_ERROR "${TABLE} holds no case")
endif()
if(wrong)
  list(JOIN wrong "\n  " wrong)
  message(FATAL_ERROR "The bundle's version rule differs from the table in ${TABLE}:\n  ${wrong}")
endif()
message(STATUS "The bundle's version rule agrees with the ${cases} cases of ${TABLE}")
