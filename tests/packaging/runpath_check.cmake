cmake_minimum_required(VERSION 3.25)
# Installs the build (BUILD_DIR) into PREFIX and checks that the program's library search path
# names only folders inside its own folder; and that the build tree's own programs and library
# (BUILT_FILES) search no empty entry, which is the working folder.
foreach(built IN LISTS BUILT_FILES)
  file(READ_ELF "${built}" RUNPATH runpath RPATH rpath)
  foreach(path IN ITEMS "${runpath}" "${rpath}")
    if(path MATCHES "(^[:;]|[:;][:;]|[:;]$)") # read as a list: the separators may be either
      message(FATAL_ERROR "${built} searches libraries in the working folder (an empty entry in '${path}')")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component application
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing into ${PREFIX} failed")
endif()
file(READ_ELF "${PREFIX}/solvane-demo" RUNPATH runpath RPATH rpath)
set(paths ${runpath} ${rpath})
string(REPLACE ":" ";" paths "${paths}")
foreach(path IN LISTS paths)
  if(NOT path MATCHES "^\\$ORIGIN(/[^/]+)*$" OR path MATCHES "(^|/)\\.\\.(/|$)")
    message(FATAL_ERROR "the installed program searches libraries in '${path}', outside its own folder")
  endif()
endforeach()
message(STATUS "library search path: ${paths}")
file(REMOVE_RECURSE "${PREFIX}")
