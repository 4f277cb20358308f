# The Windows form of solvane_add_update_bundle()'s folder (SolvaneUpdatesBundle.cmake calls it for
# a WIN32 build, after the program and its manifest):
#
#   <name>.exe, solvane-manifest.json, qt.conf
#   *.dll          every DLL the program, its plugins and QML modules load that is not Windows' own
#                  (Qt, libSolvaneUpdates, QCoro, libsodium, libarchive with zlib, xz and zstd, the
#                  compiler's runtime), beside the program: where Windows looks first, and the one
#                  folder besides System32 that the library lets it look in
#   plugins/       the Windows platform, the Schannel and certificate-only TLS backends, and QT_PLUGINS
#   qml/           the QML modules the program imports (Qt's qmlimportscanner on the host) and QML_MODULES
#   fonts/         Roboto and the Material icon font, which the Material module adds to Qt's fonts
#
# The DLLs are found by CMake's runtime-dependency scan of the PE files at install time
# (objdump of the cross toolchain), in Qt's bin/, the folders of the DLLs the program's targets
# link, the compiler's runtime folders and the bin/ of each folder in CMAKE_FIND_ROOT_PATH and
# CMAKE_PREFIX_PATH. A DLL found in none of those is Windows' own when the mingw-w64 runtime has its
# import library (lib<name>.a: kernel32, d3d11, bcrypt, ...) or it is an API set (api-ms-*,
# ext-ms-*); any other stops the install, since the folder would not start without it.

function(_solvane_add_windows_bundle target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "QML_MODULES;QT_PLUGINS;FONTS")
  if(NOT QT6_INSTALL_PREFIX)
    message(FATAL_ERROR "solvane_add_update_bundle: find_package(Qt6) first")
  endif()
  set(_qt_plugins "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")
  set(_qt_qml "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}")
  set(_qt_bin "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")

  set(_plugins platforms/qwindows.dll tls/qschannelbackend.dll tls/qcertonlybackend.dll ${arg_QT_PLUGINS})
  list(REMOVE_DUPLICATES _plugins)
  set(_plugin_files "")
  foreach(plugin IN LISTS _plugins)
    if(NOT EXISTS "${_qt_plugins}/${plugin}")
      message(FATAL_ERROR "The update bundle needs the Qt plugin ${_qt_plugins}/${plugin}; build Qt for Windows with it "
                          "(scripts/windows-sdk)")
    endif()
    get_filename_component(_dir "${plugin}" DIRECTORY)
    _solvane_bundle_require_inside(${target} "${_qt_plugins}" "${_qt_plugins}/${plugin}")
    _solvane_bundle_require_inside(${target} plugins "plugins/${_dir}")
    install(FILES "${_qt_plugins}/${plugin}" DESTINATION "plugins/${_dir}" COMPONENT bundle)
    list(APPEND _plugin_files "${_qt_plugins}/${plugin}")
  endforeach()

  set(_qml_modules QtQuick QtQuick/Templates QtQuick/Window QtQuick/Layouts QtQml/WorkerScript
    QtQuick/Controls QtQuick/Controls/impl QtQuick/Controls/Basic QtQuick/Controls/Basic/impl
    QtQuick/Controls/Fusion QtQuick/Controls/Fusion/impl ${arg_QML_MODULES})
  list(REMOVE_DUPLICATES _qml_modules)
  foreach(module IN LISTS _qml_modules)
    if(NOT EXISTS "${_qt_qml}/${module}/qmldir")
      message(FATAL_ERROR "The update bundle needs the QML module ${_qt_qml}/${module}; build Qt for Windows with it "
                          "(scripts/windows-sdk)")
    endif()
    _solvane_bundle_require_inside(${target} "${_qt_qml}" "${_qt_qml}/${module}")
    _solvane_bundle_require_inside(${target} qml "qml/${module}")
  endforeach()
  # The host's scanner: it reads QML, which is the same on every platform.
  if(TARGET Qt6::qmlimportscanner)
    set(_qml_scanner "$<TARGET_FILE:Qt6::qmlimportscanner>")
  else()
    set(_qml_scanner "${QT_HOST_PATH}/${QT6_HOST_INFO_LIBEXECDIR}/qmlimportscanner")
  endif()
  get_target_property(_target_source_dir ${target} SOURCE_DIR)
  get_target_property(_target_binary_dir ${target} BINARY_DIR)
  set(_own_qml_output "${_target_binary_dir}")
  if(QT_QML_OUTPUT_DIRECTORY)
    set(_own_qml_output "${QT_QML_OUTPUT_DIRECTORY}")
  endif()
  set(_import_paths "$<TARGET_PROPERTY:${target},QT_QML_IMPORT_PATH>"
    "$<TARGET_PROPERTY:${target},QT_QML_MODULE_OUTPUT_DIRECTORY>" "${_own_qml_output}")
  set(_scan_arguments "")
  _solvane_bundle_append_arguments(_scan_arguments SCANNER "${_qml_scanner}")
  _solvane_bundle_append_arguments(_scan_arguments QT_QML "${_qt_qml}")
  _solvane_bundle_append_arguments(_scan_arguments ROOT_PATH "${_target_source_dir}")
  _solvane_bundle_append_arguments(_scan_arguments IMPORT_PATHS ${_import_paths})
  _solvane_bundle_append_arguments(_scan_arguments OWN_FOLDERS "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
  _solvane_bundle_append_arguments(_scan_arguments MODULES ${_qml_modules})

  # Qt finds its plugins and QML modules inside the folder; the DLLs are beside the program.
  set(_qt_conf "${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest/qt.conf")
  file(WRITE "${_qt_conf}" "[Paths]\nPrefix = .\nLibraries = .\nPlugins = plugins\nQmlImports = qml\n")
  install(FILES "${_qt_conf}" DESTINATION . COMPONENT bundle)
  # The program that runs an installer enclosure after the quit (platform/updates/waiter), where the
  # library looks for it: beside the program. Built with the library in this tree.
  if(TARGET solvane-installer-waiter)
    install(PROGRAMS "$<TARGET_FILE:solvane-installer-waiter>" DESTINATION . COMPONENT bundle)
  endif()

  # The fonts come from the build machine's Debian packages: font files are the same on Windows.
  set(_fonts "")
  foreach(font Roboto-Regular.ttf Roboto-Medium.ttf Roboto-Bold.ttf MaterialIcons-Regular.ttf)
    find_file(_solvane_font_${font} ${font} PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
              /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT _solvane_font_${font})
      message(FATAL_ERROR "The update bundle needs the font ${font} (Debian: fonts-roboto-unhinted, "
                          "fonts-material-design-icons-iconfont)")
    endif()
    list(APPEND _fonts "${_solvane_font_${font}}")
  endforeach()
  install(FILES ${_fonts} ${arg_FONTS} DESTINATION fonts COMPONENT bundle)

  # Where the DLLs are looked for, and what tells Windows' own DLLs from a missing one.
  set(_objdump "${CMAKE_OBJDUMP}")
  if(NOT _objdump)
    find_program(_objdump NAMES x86_64-w64-mingw32-objdump REQUIRED)
  endif()
  set(_dll_folders "${_qt_bin}")
  foreach(root IN LISTS CMAKE_FIND_ROOT_PATH CMAKE_PREFIX_PATH)
    list(APPEND _dll_folders "${root}/bin")
  endforeach()
  foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime} OUTPUT_VARIABLE _path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${_path}" AND EXISTS "${_path}")
      get_filename_component(_folder "${_path}" DIRECTORY)
      list(APPEND _dll_folders "${_folder}")
    endif()
  endforeach()
  # winpthread is the C library's, beside the import libraries rather than the compiler.
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libkernel32.a OUTPUT_VARIABLE _kernel32
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_kernel32}")
    message(FATAL_ERROR "The update bundle tells Windows' own DLLs by mingw-w64's import libraries, and "
                        "${CMAKE_CXX_COMPILER} names no libkernel32.a")
  endif()
  get_filename_component(_import_libraries "${_kernel32}" DIRECTORY)
  list(APPEND _dll_folders "${_import_libraries}" "${_import_libraries}/../bin")
  list(REMOVE_DUPLICATES _dll_folders)
  set(_folder_arguments "")
  _solvane_bundle_append_arguments(_folder_arguments "" ${_dll_folders})

  install(CODE "
    include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SolvaneUpdatesBundleQml.cmake]==])
    _solvane_bundle_install_qml_modules(TARGET ${target} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/qml\"
      LIBRARIES_VAR _qml_libraries PLUGIN_SUFFIX .dll ${_scan_arguments})
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND [==[${_objdump}]==])
    set(_folders ${_folder_arguments})
    set(_linked_dlls \"$<TARGET_RUNTIME_DLLS:${target}>\")
    foreach(_linked IN LISTS _linked_dlls)
      get_filename_component(_folder \"\${_linked}\" DIRECTORY)
      list(APPEND _folders \"\${_folder}\")
    endforeach()
    # The scan looks a DLL up by its lower-cased name, as Windows' case-blind file names allow; on
    # Linux's file names Qt6Core.dll is then found nowhere. It looks in a folder of lower-case links
    # to the DLLs of the folders, the first folder's DLL for a name, and installs where each leads.
    set(_dll_names [==[${CMAKE_CURRENT_BINARY_DIR}/${target}-dll-names]==])
    file(REMOVE_RECURSE \"\${_dll_names}\")
    file(MAKE_DIRECTORY \"\${_dll_names}\")
    foreach(_folder IN LISTS _folders)
      file(GLOB _dlls LIST_DIRECTORIES false \"\${_folder}/*.dll\" \"\${_folder}/*.DLL\")
      foreach(_dll IN LISTS _dlls)
        get_filename_component(_name \"\${_dll}\" NAME)
        string(TOLOWER \"\${_name}\" _name)
        if(NOT EXISTS \"\${_dll_names}/\${_name}\")
          file(CREATE_LINK \"\${_dll}\" \"\${_dll_names}/\${_name}\" SYMBOLIC)
        endif()
      endforeach()
    endforeach()
    file(GET_RUNTIME_DEPENDENCIES
      EXECUTABLES \"$<TARGET_FILE:${target}>\"
      LIBRARIES ${_plugin_files} \${_qml_libraries}
      DIRECTORIES \"\${_dll_names}\"
      PRE_EXCLUDE_REGEXES \"^api-ms-\" \"^ext-ms-\"
      RESOLVED_DEPENDENCIES_VAR _resolved
      UNRESOLVED_DEPENDENCIES_VAR _unresolved)
    set(_missing \"\")
    foreach(_dll IN LISTS _unresolved)
      string(TOLOWER \"\${_dll}\" _dll)
      string(REGEX REPLACE \"\\\\.dll\$\" \"\" _stem \"\${_dll}\")
      if(NOT EXISTS \"${_import_libraries}/lib\${_stem}.a\")
        list(APPEND _missing \"\${_dll}\")
      endif()
    endforeach()
    if(_missing)
      message(FATAL_ERROR \"The bundle's DLLs could not all be found, and these are not Windows' own: \${_missing} \"
                          \"(looked in \${_folders})\")
    endif()
    set(_dll_files \"\")
    foreach(_dll IN LISTS _resolved)
      get_filename_component(_dll \"\${_dll}\" REALPATH)
      list(APPEND _dll_files \"\${_dll}\")
    endforeach()
    file(INSTALL \${_dll_files} DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
  " COMPONENT bundle)
endfunction()
