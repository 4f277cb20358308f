# Makes the per-user MSI of an installed application folder: its WiX source (MsiSource.cmake, the
# same arguments) written beside OUTPUT_MSI, then wixl (msitools) builds it.
#   cmake -DFOLDER=... -DOUTPUT_MSI=<file.msi> -DVERSION=... -DPRODUCT=... -DMANUFACTURER=...
#         -DUPGRADE_CODE=... -DPROGRAM=... -DICON=<absolute .ico> -P MakeMsi.cmake
find_program(WIXL wixl)
if(NOT WIXL)
  message(FATAL_ERROR "The MSI is made with wixl: install it (Debian: wixl; scripts/install-deps does)")
endif()
get_filename_component(_msi_folder "${OUTPUT_MSI}" DIRECTORY)
get_filename_component(_msi_name "${OUTPUT_MSI}" NAME_WLE)
set(_wxs "${_msi_folder}/${_msi_name}.wxs")
# wixl reads every source relative to the folder it runs in: the application's folder.
file(RELATIVE_PATH _icon "${FOLDER}" "${ICON}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DFOLDER=${FOLDER} -DOUTPUT=${_wxs} -DVERSION=${VERSION}
                        -DPRODUCT=${PRODUCT} -DMANUFACTURER=${MANUFACTURER} -DUPGRADE_CODE=${UPGRADE_CODE}
                        -DPROGRAM=${PROGRAM} -DICON=${_icon} -P "${CMAKE_CURRENT_LIST_DIR}/MsiSource.cmake"
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${OUTPUT_MSI}")
execute_process(COMMAND "${WIXL}" --arch x64 -o "${OUTPUT_MSI}" "${_wxs}" WORKING_DIRECTORY "${FOLDER}"
                RESULT_VARIABLE _failed ERROR_VARIABLE _errors)
if(_failed OR NOT EXISTS "${OUTPUT_MSI}")
  message(FATAL_ERROR "wixl could not make ${OUTPUT_MSI} from ${_wxs}: ${_errors}")
endif()
