# solvane_release_version_problem(<version> <out-var>)
#
# The rule for a release's version wherever a build fixes one (SOLVANE_VERSION, the VERSION of
# solvane_add_update_bundle): the forms the publisher's tool publishes and every client orders
# (isReleaseVersion in platform/updates/feed/VersionComparison.h). Numbers without leading zeros
# separated by dots, optionally followed by a1, b2 or rc3, which come before the release itself;
# at most 64 characters. Sets <out-var> to why <version> is not one, as a sentence to show, or to
# an empty string when it is.
function(solvane_release_version_problem version out_var)
  string(LENGTH "${version}" _length)
  # CMake's "$" matches only at the very end, so a trailing line break is refused too.
  if(version MATCHES "^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*((a|b|rc)[1-9][0-9]*)?$" AND _length LESS_EQUAL 64)
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  string(CONCAT _problem "'${version}' is not a release version that clients can order and the publisher's tool "
         "publishes: use numbers separated by dots, without leading zeros, optionally followed by a1, b1 or rc1 (such "
         "as 1.2.3 or 1.2.3rc1, which comes before 1.2.3), at most 64 characters")
  set(${out_var} "${_problem}" PARENT_SCOPE)
endfunction()
