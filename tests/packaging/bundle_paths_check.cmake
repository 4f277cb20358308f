cmake_minimum_required(VERSION 3.25)
# solvane_add_update_bundle() (BUNDLE_MODULE) copies from Qt's QML and plugin folders (QT_QML,
# QT_PLUGINS) and the adopter's font files into the application's folder, and nothing else: a tiny
# project in WORK, built with GENERATOR and CXX_COMPILER against Qt6_DIR, is configured once per
# row (of paths, and of its VERSION) and must be refused with the row's message, or accepted (and
# then names its update archive for its name and VERSION). Then its install, with a link in the
# folder that leads out of it, must stop before it changes the file the link leads to; and with
# QML that imports a module outside Qt's QML folder, it must stop before it copies that module.
set(source "${WORK}/source")
set(build "${WORK}/build")
set(outside "${WORK}/outside")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${source}/fonts" "${outside}/qml-module" "${outside}/plugins" "${outside}/qml-imports/Outside")
file(WRITE "${source}/main.cpp" "int main() { return 0; }\n")
file(WRITE "${outside}/qml-module/qmldir" "module Outside\n")
file(WRITE "${outside}/qml-imports/Outside/qmldir" "module Outside\n")
file(COPY_FILE "${QT_PLUGINS}/tls/libqcertonlybackend.so" "${outside}/plugins/liboutside.so")
# Names that lead from a Qt folder to an existing folder or file outside it.
file(RELATIVE_PATH qml_way_out "${QT_QML}/QtQuick" "${outside}/qml-module")
file(RELATIVE_PATH plugin_way_out "${QT_PLUGINS}/platforms" "${outside}/plugins/liboutside.so")

set(rows
  "QML_MODULES|QtQuick/../../../../tmp/x|QML_MODULES 'QtQuick/../../../../tmp/x' has a part that is empty, . or .."
  "QML_MODULES|QtQuick/${qml_way_out}|QML_MODULES 'QtQuick/${qml_way_out}' has a part that is empty, . or .."
  "QML_MODULES|QtQuick/Controls/..|QML_MODULES 'QtQuick/Controls/..' has a part that is empty, . or .."
  "QML_MODULES|./QtQuick/Controls|QML_MODULES './QtQuick/Controls' has a part that is empty, . or .."
  "QML_MODULES|QtQuick//Controls|QML_MODULES 'QtQuick//Controls' has a part that is empty, . or .."
  "QML_MODULES|QtQuick/Controls/|QML_MODULES 'QtQuick/Controls/' has a part that is empty, . or .."
  "QML_MODULES|/etc|QML_MODULES '/etc' is an absolute path"
  "QML_MODULES||QML_MODULES has an empty entry"
  "QML_MODULES|a\\b|QML_MODULES 'a\\b' holds a backslash"
  "QML_MODULES|QtQuick/Contr*|QML_MODULES 'QtQuick/Contr*' holds a character other than"
  "QML_MODULES|QtQuick/Controls|accepted"
  "QT_PLUGINS|../bin|QT_PLUGINS '../bin' has a part that is empty, . or .."
  "QT_PLUGINS|platforms/${plugin_way_out}|QT_PLUGINS 'platforms/${plugin_way_out}' has a part that is empty, . or .."
  "QT_PLUGINS|/etc/passwd|QT_PLUGINS '/etc/passwd' is an absolute path"
  "QT_PLUGINS||QT_PLUGINS has an empty entry"
  "QT_PLUGINS|tls\\libqcertonlybackend.so|QT_PLUGINS 'tls\\libqcertonlybackend.so' holds a backslash"
  "QT_PLUGINS|tls/libqcertonlybackend.so|accepted"
  "FONTS|../../etc/passwd|FONTS '../../etc/passwd' has a part that is empty, . or .."
  "FONTS|fonts/../../../MyFont.ttf|FONTS 'fonts/../../../MyFont.ttf' has a part that is empty, . or .."
  "FONTS|fonts//MyFont.ttf|FONTS 'fonts//MyFont.ttf' has a part that is empty, . or .."
  "FONTS|/etc/passwd|FONTS '/etc/passwd' is not a font file"
  "FONTS||FONTS has an empty entry"
  "FONTS|fonts\\MyFont.ttf|FONTS 'fonts\\MyFont.ttf' holds a backslash"
  "FONTS|${source}/fonts/MyFont.ttf|accepted"
  "FONTS|fonts/MyFont.otf|accepted"
  "FONTS|${source}/Schriften (José)/MyFont.TTF|accepted"
  "VERSION|1.0a|VERSION '1.0a' is not a release version"
  "VERSION|1.0~rc1|VERSION '1.0~rc1' is not a release version"
  "VERSION|v1.2|VERSION 'v1.2' is not a release version"
  "VERSION|1.2.3rc1|accepted")

# Configures the project with <option> <value> (and VERSION 1.0 unless the option is VERSION),
# and with the CMake code given after them.
function(configure_bundle option value)
  set(arguments "VERSION 1.0 ${option} [==[${value}]==]")
  if(option STREQUAL "VERSION")
    set(arguments "VERSION [==[${value}]==]")
  endif()
  list(JOIN ARGN "\n" more)
  file(WRITE "${source}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(bundle_paths LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Core)
include([==[${BUNDLE_MODULE}]==])
add_executable(app main.cpp)
${more}
solvane_add_update_bundle(app ${arguments})
include(CPack)
")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${source}" -B "${build}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
            "-DQt6_DIR=${Qt6_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  set(result "${result}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

foreach(row IN LISTS rows)
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|(.*)$" fields "${row}")
  set(option "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  set(expected "${CMAKE_MATCH_3}")
  configure_bundle(${option} "${value}")
  if(expected STREQUAL "accepted")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${option} '${value}': refused, but should be accepted: ${output}")
    endif()
    # The update archive: app-<version>-linux.tar.xz, the folder's contents at its top.
    set(version 1.0)
    if(option STREQUAL "VERSION")
      set(version "${value}")
    endif()
    unset(CPACK_PACKAGE_FILE_NAME)
    unset(CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
    include("${build}/CPackConfig.cmake")
    if(NOT CPACK_PACKAGE_FILE_NAME STREQUAL "app-${version}-linux" OR CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
      message(FATAL_ERROR "${option} '${value}': the update archive would be ${CPACK_PACKAGE_FILE_NAME} (a folder "
                          "at its top: '${CPACK_INCLUDE_TOPLEVEL_DIRECTORY}'); expected app-${version}-linux without")
    endif()
  else()
    string(FIND "${output}" "${expected}" found)
    if(result EQUAL 0 OR found EQUAL -1)
      message(FATAL_ERROR "${option} '${value}': expected a refusal saying \"${expected}\", got ${result}: ${output}")
    endif()
  endif()
  message(STATUS "${option} '${value}': ${expected}")
endforeach()

# CPack included before the call has written its settings already: refused, for the archive would
# be named by CPack's defaults.
configure_bundle(QML_MODULES QtQuick/Controls "include(CPack)")
string(FIND "${output}" "include(CPack) after this call, which names the update archive app-1.0-linux" found)
if(result EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "CPack included before the bundle: expected a refusal, got ${result}: ${output}")
endif()
message(STATUS "CPack included before the bundle: refused")

# The install: a link in the application's folder to a folder elsewhere, which holds a library.
configure_bundle(QML_MODULES QtQuick/Controls)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The project to install did not configure: ${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The project to install did not build: ${output}")
endif()
set(prefix "${WORK}/MyApp")
file(MAKE_DIRECTORY "${prefix}/plugins")
file(CREATE_LINK "${outside}/plugins" "${prefix}/plugins/linked" SYMBOLIC)
file(SHA256 "${outside}/plugins/liboutside.so" before)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${CMAKE_COMMAND} --install "${build}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
file(SHA256 "${outside}/plugins/liboutside.so" after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "The install changed ${outside}/plugins/liboutside.so, outside the application's folder")
endif()
string(FIND "${output}" "outside the application's folder" found)
if(result EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "The install should stop at the link that leads out of the folder, got ${result}: ${output}")
endif()
message(STATUS "A link out of the application's folder: the install stops, the file there is unchanged")

# The install again, into a folder of its own, of QML that imports a module which the import path
# the target gives (as qt_add_qml_module's IMPORT_PATH does) finds outside Qt's QML folder and this
# project: the QML scan finds it, and the install stops before it copies the module.
file(WRITE "${source}/Main.qml" "import QtQuick\nimport Outside\nItem {}\n")
configure_bundle(QML_MODULES QtQuick/Controls
  "set_target_properties(app PROPERTIES QT_QML_IMPORT_PATH [==[${outside}/qml-imports]==])")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The project to install did not configure: ${output}")
endif()
set(prefix "${WORK}/MyQmlApp")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${CMAKE_COMMAND} --install "${build}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
string(FIND "${output}" "The QML module Outside that app imports is in ${outside}/qml-imports/Outside, outside Qt's QML folder" found)
if(result EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "The install should stop at the QML module outside Qt's folder, got ${result}: ${output}")
endif()
if(EXISTS "${prefix}/qml/Outside")
  message(FATAL_ERROR "The install copied the QML module outside Qt's folder into ${prefix}/qml/Outside")
endif()
message(STATUS "A QML import found outside Qt's QML folder: the install stops, the module is not copied")
