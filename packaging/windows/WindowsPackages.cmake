# The Windows packages of a build, into OUTPUT: the application's folder installed from the build
# (cmake --install), checked fit for users as every package is (ReleaseBuildCheck.cmake), then
#   NAME-VERSION-windows-x64.tar.xz   the folder's contents with the manifest at the top: the
#                                     update archive, in the format of the Linux one
#   NAME-VERSION-windows-x64.msi      the first install, per user: the launcher, its record and that
#                                     same folder as the version's own
# Run by the target windows-packages, which passes every -D.
set(_base "${NAME}-${VERSION}-windows-x64")
set(_stage "${OUTPUT}/${_base}")
file(REMOVE_RECURSE "${_stage}")
file(MAKE_DIRECTORY "${OUTPUT}")
# The bundle's own components: the library's component would add a second SolvaneUpdates.dll in
# bin/, where the program never looks (the bundle puts the one it loads beside it).
foreach(component application manifest bundle)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${_stage}" --component ${component}
                          --strip OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(file "${PROGRAM}" solvane-manifest.json qt.conf)
  if(NOT EXISTS "${_stage}/${file}")
    message(FATAL_ERROR "The installed folder ${_stage} has no ${file}")
  endif()
endforeach()

# The build's verdict, its check program run under Wine (a fresh prefix of the build's, which
# finds the DLLs beside the program in the folder just installed).
set(CPACK_SOLVANE_SERVER_CHECK "${SERVER_CHECK}")
set(CPACK_SOLVANE_SERVER_CHECK_EMULATOR "${EMULATOR}")
set(CPACK_SOLVANE_UPDATE_SERVER "${UPDATE_SERVER}")
set(CPACK_SOLVANE_UPDATE_PUBLIC_KEY "${UPDATE_PUBLIC_KEY}")
set(CPACK_SOLVANE_UPDATE_KEY_LIST "${UPDATE_KEY_LIST}")
set(CPACK_SOLVANE_DEMO_BUILD "${DEMO_BUILD}")
set(ENV{WINEPREFIX} "${BUILD_DIR}/packaging/windows/wine-prefix")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
string(REPLACE "/" "\\" _stage_windows "Z:${_stage}")
set(ENV{WINEPATH} "${_stage_windows}")
include("${RELEASE_BUILD_CHECK}")

set(_archive "${OUTPUT}/${_base}.tar.xz")
file(GLOB _top RELATIVE "${_stage}" "${_stage}/*")
list(SORT _top)
file(REMOVE "${_archive}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cJf "${_archive}" --format=gnutar -- ${_top}
                WORKING_DIRECTORY "${_stage}" COMMAND_ERROR_IS_FATAL ANY)
# The MSI installs the layout that updates keep (platform/updates/launcher): the launcher at the
# fixed path its shortcut names, the record naming the version's folder, and that folder, the
# same files as the update archive.
set(_layout "${OUTPUT}/${_base}-layout")
file(REMOVE_RECURSE "${_layout}")
file(MAKE_DIRECTORY "${_layout}/${VERSION}")
file(GLOB _staged "${_stage}/*")
file(COPY ${_staged} DESTINATION "${_layout}/${VERSION}")
file(COPY_FILE "${LAUNCHER}" "${_layout}/${PROGRAM}")
file(WRITE "${_layout}/solvane-current" "${VERSION}\r\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DFOLDER=${_layout} -DOUTPUT_MSI=${OUTPUT}/${_base}.msi -DVERSION=${VERSION}
                        -DPRODUCT=${PRODUCT} -DMANUFACTURER=${MANUFACTURER} -DUPGRADE_CODE=${UPGRADE_CODE}
                        -DPROGRAM=${PROGRAM} -DICON=${ICON} -P "${CMAKE_CURRENT_LIST_DIR}/MakeMsi.cmake"
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Windows packages: ${_archive} and ${OUTPUT}/${_base}.msi")
