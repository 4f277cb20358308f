# The QML modules of an application's folder, at install time (solvane_add_update_bundle's
# install script includes this file and calls the function below).
#
# _solvane_bundle_install_qml_modules(TARGET <target> DESTINATION <folder's qml/> LIBRARIES_VAR <var>
#   SCANNER <qmlimportscanner> QT_QML <Qt's QML folder> ROOT_PATH <folder of the target's QML>
#   IMPORT_PATHS <path>... OWN_FOLDERS <folder>... MODULES <module>... [PLUGIN_SUFFIX <.so|.dll>])
#
# Runs qmlimportscanner over ROOT_PATH with QT_QML and IMPORT_PATHS as import paths, and copies into
# DESTINATION each module it reports in QT_QML (whose imports the scanner has followed already)
# together with MODULES, folders below QT_QML that the caller names. A module reported inside one
# of OWN_FOLDERS is the project's own and is not copied; one reported anywhere else stops the
# install, and so does a module folder whose links lead out of QT_QML. Imports found nowhere are
# listed and left out. Sets <var> to the plugin libraries of the copied modules, in QT_QML (files
# ending in PLUGIN_SUFFIX, .so unless given).
function(_solvane_bundle_install_qml_modules)
  # Each argument expanded: an import path of the target's may be a list.
  cmake_parse_arguments(arg "" "TARGET;DESTINATION;LIBRARIES_VAR;SCANNER;QT_QML;ROOT_PATH;PLUGIN_SUFFIX"
                        "IMPORT_PATHS;OWN_FOLDERS;MODULES" ${ARGN})
  if(NOT arg_PLUGIN_SUFFIX)
    set(arg_PLUGIN_SUFFIX .so)
  endif()
  # Qt may name its QML folder with a "./" (a relocatable kit's prefix): modules are named below the plain path.
  cmake_path(NORMAL_PATH arg_QT_QML)
  string(REPLACE "." "\\." _plugin_pattern "${arg_PLUGIN_SUFFIX}$")
  if(NOT EXISTS "${arg_SCANNER}")
    message(FATAL_ERROR "The update bundle of ${arg_TARGET} finds its QML modules with Qt's qmlimportscanner, which is "
                        "not at ${arg_SCANNER}; install it (Debian: qt6-declarative-dev-tools)")
  endif()
  # Qt's folder first, so that Qt's modules are always found where they are copied from.
  set(_import_paths "${arg_QT_QML}")
  foreach(path IN LISTS arg_IMPORT_PATHS)
    if(IS_DIRECTORY "${path}")
      list(APPEND _import_paths "${path}")
    endif()
  endforeach()
  execute_process(COMMAND "${arg_SCANNER}" -rootPath "${arg_ROOT_PATH}" -importPath ${_import_paths}
    RESULT_VARIABLE _failed OUTPUT_VARIABLE _imports ERROR_VARIABLE _scanner_errors)
  if(_failed)
    message(FATAL_ERROR "qmlimportscanner could not read the QML below ${arg_ROOT_PATH} (${_failed}): ${_scanner_errors}")
  endif()
  string(JSON _count ERROR_VARIABLE _json_error LENGTH "${_imports}")
  if(_json_error)
    message(FATAL_ERROR "qmlimportscanner's output for ${arg_TARGET} is not the list of imports it should be: "
                        "${_json_error}")
  endif()

  get_filename_component(_real_qt_qml "${arg_QT_QML}" REALPATH)
  set(_modules ${arg_MODULES})
  set(_found_nowhere "")
  if(_count GREATER 0)
    math(EXPR _last "${_count} - 1")
    foreach(index RANGE ${_last})
      string(JSON _type ERROR_VARIABLE _absent GET "${_imports}" ${index} type)
      string(JSON _name ERROR_VARIABLE _absent GET "${_imports}" ${index} name)
      # Files and folders the QML names by relative path are the application's own.
      if(NOT _type STREQUAL "module")
        continue()
      endif()
      string(JSON _path ERROR_VARIABLE _no_path GET "${_imports}" ${index} path)
      if(_no_path)
        list(APPEND _found_nowhere "${_name}")
        continue()
      endif()
      cmake_path(NORMAL_PATH _path)
      cmake_path(IS_PREFIX arg_QT_QML "${_path}" NORMALIZE _in_qt)
      if(_in_qt)
        cmake_path(RELATIVE_PATH _path BASE_DIRECTORY "${arg_QT_QML}" OUTPUT_VARIABLE _module)
        list(APPEND _modules "${_module}")
        continue()
      endif()
      set(_own FALSE)
      foreach(folder IN LISTS arg_OWN_FOLDERS)
        cmake_path(IS_PREFIX folder "${_path}" NORMALIZE _inside)
        if(_inside)
          set(_own TRUE)
        endif()
      endforeach()
      if(NOT _own)
        message(FATAL_ERROR "The QML module ${_name} that ${arg_TARGET} imports is in ${_path}, outside Qt's QML folder "
                            "${arg_QT_QML} and this project; the bundle copies modules only from Qt's folder: install "
                            "the module into Qt (Debian: its qml6-module package), or build it in this project and "
                            "install it below qml/ in the application's folder")
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES _found_nowhere)
  if(_found_nowhere)
    list(JOIN _found_nowhere ", " _names)
    message(STATUS "QML imports of ${arg_TARGET} found in no import path, and not bundled: ${_names}")
  endif()

  list(REMOVE_DUPLICATES _modules)
  set(_copied "")
  set(_libraries "")
  foreach(module IN LISTS _modules)
    # Copied below the folder's qml/ by the path below Qt's: plain names only.
    if(NOT module MATCHES "^[A-Za-z0-9._+~@ -]+(/[A-Za-z0-9._+~@ -]+)*$" OR module MATCHES "(^|/)\\.\\.?(/|$)")
      message(FATAL_ERROR "The QML module folder ${arg_QT_QML}/${module} of ${arg_TARGET} is not named by plain names "
                          "below Qt's QML folder; the bundle copies no such folder")
    endif()
    # The path names the folder; the files copied are where its links lead.
    get_filename_component(_real_path "${arg_QT_QML}/${module}" REALPATH)
    cmake_path(IS_PREFIX _real_qt_qml "${_real_path}" _inside)
    if(NOT _inside)
      message(FATAL_ERROR "The QML module folder ${arg_QT_QML}/${module} of ${arg_TARGET} leads to ${_real_path}, "
                          "outside Qt's QML folder ${_real_qt_qml}; the bundle copies modules only from there: remove "
                          "the link")
    endif()
    # A module without a qmldir (QtQml) is built into Qt's libraries.
    if(NOT EXISTS "${arg_QT_QML}/${module}/qmldir")
      continue()
    endif()
    file(GLOB _files LIST_DIRECTORIES false "${arg_QT_QML}/${module}/*")
    file(INSTALL ${_files} DESTINATION "${arg_DESTINATION}/${module}")
    list(APPEND _copied "${module}")
    list(FILTER _files INCLUDE REGEX "${_plugin_pattern}")
    list(APPEND _libraries ${_files})
  endforeach()
  list(JOIN _copied ", " _names)
  message(STATUS "QML modules bundled for ${arg_TARGET}: ${_names}")
  set(${arg_LIBRARIES_VAR} "${_libraries}" PARENT_SCOPE)
endfunction()
