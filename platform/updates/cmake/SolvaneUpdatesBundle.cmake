# solvane_add_update_bundle(<target> VERSION <version> [NAME <name>] [FILES <path>...]
#                           [QML_MODULES <module>...] [QT_PLUGINS <plugin>...] [FONTS <file>...]
#                           [MANIFEST_ONLY])
#
# Makes the install of <target> the application folder that Solvane Updates installs: the program
# at the top with its manifest (solvane-manifest.json: name, version, program and FILES, the other
# files installed with it, as paths in the folder), and, unless MANIFEST_ONLY, everything it runs
# on beyond a Linux desktop base: its libraries (libSolvaneUpdates among them), the Qt plugins and
# QML modules it uses, qt.conf and its fonts. `cpack -G TXZ` then makes the update archive,
# <name>-<version>-linux.tar.xz with the folder's contents at its top: the function sets
# CPACK_PACKAGE_FILE_NAME and CPACK_INCLUDE_TOPLEVEL_DIRECTORY in the calling folder unless they
# are set there already, so call it before include(CPack), in the same folder. The program
# searches libraries only in the folder's lib/ (DT_RPATH), and every library, plugin and QML module
# in the folder is given a RUNPATH into that lib/ and nowhere else.
#
# VERSION is a release version, by the rule the publisher's tool publishes by and every client
# orders by (SolvaneReleaseVersion.cmake): 1.2, 1.2.3, 1.2.3rc1; anything else stops the configure
# step, since no installation would take an update from or to it.
#
# The desktop base the folder relies on, and so leaves out: glibc and the compiler's runtime; the
# X11/xcb core; Mesa/GLVND with what Mesa's packages link; the Wayland client libraries
# (libwayland-client, -cursor, -egl), which belong with the compositor and Mesa's EGL; fontconfig
# and freetype with what they load; D-Bus and GLib. A copy of one of those in the folder would be
# loaded before the system's own, older than the system's drivers built against it. Everything
# else Qt's xcb and Wayland plugins link is carried, although a desktop with Qt has it: the xcb
# utility libraries, libSM/libICE, libxkbcommon with libxkbcommon-x11, which must come from one
# build, and Qt's Wayland client libraries.
#
# Qt picks the platform itself: Wayland first where WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland
# says a compositor runs, then X11; X11 alone otherwise, without loading the Wayland plugins. A
# desktop without the Wayland client libraries fails to load the Wayland plugin and gets X11.
#
# The QML modules are found, not listed: at install time Qt's qmlimportscanner reads the QML files
# below the target's source folder, with Qt's QML folder and the build's own QML output as import
# paths (the target's IMPORT_PATH and module folder, and QT_QML_OUTPUT_DIRECTORY or else the
# target's build folder), and follows what those import in turn; every module it reports in Qt's
# QML folder is carried, its plugins with it in its folder. Modules this project builds (in its
# source or build folder) are left to its own install rules; a module found anywhere else stops
# the install, and imports found nowhere (such as the styles of other systems that
# QtQuick.Controls names) are listed and left out. What is loaded by name at run time is beyond any scan, hence the defaults,
# which cover the library's dialogs and a Qt Quick or Qt Widgets program on X11 and Wayland with TLS:
#   QT_PLUGINS  platforms/libqxcb.so, the GLX and EGL integrations, the Wayland platforms
#               (wayland-egl and wayland) with the xdg-shell, the Bradient decorations and the EGL
#               buffer integration, compose input, the OpenSSL and certificate-only TLS backends
#               (plugin paths below Qt's plugin folder, added to these)
#   QML_MODULES QtQuick QtQuick/Templates QtQuick/Window QtQuick/Layouts QtQml/WorkerScript, and
#               QtQuick/Controls with its Basic and Fusion styles (the dialogs of an application
#               that asks for no Material 3 seed colour) (folders below Qt's QML folder, added to
#               these and to what the scan finds)
#   FONTS       Roboto (regular, medium, bold) and the Material icon font, which the dialogs use
#               (Debian: fonts-roboto-unhinted, fonts-material-design-icons-iconfont); font files
#               given here are carried besides, in fonts/.
# QML_MODULES and QT_PLUGINS are paths of plain names below Qt's folders, and FONTS paths of
# TrueType or OpenType files (absolute, or below the calling CMakeLists.txt's folder); none has an
# empty, . or .. part or a backslash, so nothing is read from outside those folders or written
# outside the application's folder. The scan's findings are held to the same: each lies inside Qt's
# QML folder, also once links are followed.
# Install components: `application` (the program and FILES of the caller's own), `manifest` and
# `bundle` (what it runs on).
#
# Built for Windows, the folder is Windows' own layout (SolvaneUpdatesBundleWindows.cmake): the
# program <name>.exe at the top with the DLLs it loads, plugins/, qml/, fonts/ and qt.conf, and the
# archive <name>-<version>-windows-x64.tar.xz.
include("${CMAKE_CURRENT_LIST_DIR}/SolvaneReleaseVersion.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/SolvaneUpdatesBundleWindows.cmake")

function(solvane_add_update_bundle target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MANIFEST_ONLY" "VERSION;NAME" "FILES;QML_MODULES;QT_PLUGINS;FONTS")
  # Compared as text: "0" is a version, and false to if().
  if("${arg_VERSION}" STREQUAL "")
    message(FATAL_ERROR "solvane_add_update_bundle(${target}): VERSION is required")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "solvane_add_update_bundle: ${target} is not a target")
  endif()
  if(NOT arg_NAME)
    set(arg_NAME "${target}")
  endif()
  get_target_property(_output_name ${target} OUTPUT_NAME)
  if(NOT _output_name)
    set(_output_name "${target}")
  endif()
  # The platform's name of the archive, and of the program in it (Windows runs only an .exe).
  set(_platform linux)
  set(_program "${_output_name}")
  if(WIN32)
    set(_platform windows-x64)
    set(_program "${_output_name}.exe")
  endif()
  # What goes into the manifest is written as it is: only plain names, release versions and
  # relative paths.
  solvane_release_version_problem("${arg_VERSION}" _version_problem)
  if(_version_problem)
    message(FATAL_ERROR "solvane_add_update_bundle(${target}): VERSION ${_version_problem}")
  endif()
  foreach(value IN ITEMS "${arg_NAME}" "${_output_name}")
    if(NOT value MATCHES "^[A-Za-z0-9._+~-]+$")
      message(FATAL_ERROR "solvane_add_update_bundle(${target}): '${value}' is not a plain name "
                          "(letters, digits and . _ + ~ -)")
    endif()
  endforeach()
  # What is copied into the folder, and from where: names below Qt's folders, and font files.
  set(_accepted_QML_MODULES "folders below Qt's QML folder, such as QtQuick/Controls")
  set(_accepted_QT_PLUGINS "files below Qt's plugin folder, such as imageformats/libqsvg.so")
  string(CONCAT _accepted_FONTS "TrueType or OpenType files (.ttf, .ttc, .otf, .otc) by their absolute path or "
                "their path below ${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(option QML_MODULES QT_PLUGINS FONTS)
    set(_kind "")
    if(option STREQUAL "FONTS")
      set(_kind FILE_PATH)
    endif()
    # An option given only an empty string holds an empty list, not an empty entry.
    if(DEFINED arg_${option} AND arg_${option} STREQUAL "")
      _solvane_bundle_check_path(${target} ${option} "" "${_accepted_${option}}")
    endif()
    foreach(path IN LISTS arg_${option})
      _solvane_bundle_check_path(${target} ${option} "${path}" "${_accepted_${option}}" ${_kind})
    endforeach()
  endforeach()
  foreach(font IN LISTS arg_FONTS)
    string(TOLOWER "${font}" _lower)
    if(NOT _lower MATCHES "\\.(ttf|ttc|otf|otc)$")
      message(FATAL_ERROR "solvane_add_update_bundle(${target}): FONTS '${font}' is not a font file; give "
                          "${_accepted_FONTS}")
    endif()
  endforeach()
  foreach(file IN LISTS arg_FILES)
    if(NOT file MATCHES "^[A-Za-z0-9._+~@ -]+(/[A-Za-z0-9._+~@ -]+)*$" OR file MATCHES "(^|/)\\.\\.?(/|$)")
      message(FATAL_ERROR "solvane_add_update_bundle(${target}): FILES '${file}' is not a relative path inside "
                          "the folder (plain names separated by /, no . or ..)")
    endif()
  endforeach()

  # The update archive: the folder's contents at its top, named for what it holds. CPack reads
  # these where it is included; a CPack included already has written its settings.
  if(CPack_CMake_INCLUDED)
    message(FATAL_ERROR "solvane_add_update_bundle(${target}): include(CPack) after this call, which names the update "
                        "archive ${arg_NAME}-${arg_VERSION}-${_platform} and puts the folder at its top")
  endif()
  if(NOT DEFINED CPACK_PACKAGE_FILE_NAME)
    set(CPACK_PACKAGE_FILE_NAME "${arg_NAME}-${arg_VERSION}-${_platform}" PARENT_SCOPE)
  endif()
  if(NOT DEFINED CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF PARENT_SCOPE)
  endif()

  install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT application)
  set(_manifest "${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest/solvane-manifest.json")
  set(_entries "    \"${_program}\",\n    \"solvane-manifest.json\"")
  foreach(file IN LISTS arg_FILES)
    string(APPEND _entries ",\n    \"${file}\"")
  endforeach()
  file(GENERATE OUTPUT "${_manifest}" CONTENT "{
  \"name\": \"${arg_NAME}\",
  \"version\": \"${arg_VERSION}\",
  \"executable\": \"${_program}\",
  \"files\": [
${_entries}
  ]
}
")
  install(FILES "${_manifest}" DESTINATION . COMPONENT manifest)
  if(WIN32)
    if(NOT arg_MANIFEST_ONLY)
      _solvane_add_windows_bundle(${target} QML_MODULES ${arg_QML_MODULES} QT_PLUGINS ${arg_QT_PLUGINS}
                                  FONTS ${arg_FONTS})
    endif()
    return()
  endif()
  # The program searches libraries in the folder's lib/ and nowhere relative to where the folder
  # is (Qt's default adds $ORIGIN/../lib, which for a folder unpacked under /tmp is a folder anyone
  # can write); DT_RPATH also serves the libraries it loads.
  target_link_options(${target} PRIVATE "LINKER:--disable-new-dtags")
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
  if(arg_MANIFEST_ONLY)
    return()
  endif()

  if(NOT QT6_INSTALL_PREFIX)
    message(FATAL_ERROR "solvane_add_update_bundle: find_package(Qt6) first")
  endif()
  set(_qt_plugins "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")
  set(_qt_qml "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}")

  set(_plugins platforms/libqxcb.so xcbglintegrations/libqxcb-glx-integration.so
    xcbglintegrations/libqxcb-egl-integration.so platforms/libqwayland-egl.so platforms/libqwayland-generic.so
    wayland-shell-integration/libxdg-shell.so wayland-decoration-client/libbradient.so
    wayland-graphics-integration-client/libqt-plugin-wayland-egl.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
    tls/libqopensslbackend.so tls/libqcertonlybackend.so ${arg_QT_PLUGINS})
  list(REMOVE_DUPLICATES _plugins)
  set(_plugin_files "")
  foreach(plugin IN LISTS _plugins)
    if(NOT EXISTS "${_qt_plugins}/${plugin}")
      message(FATAL_ERROR "The update bundle needs the Qt plugin ${_qt_plugins}/${plugin}; install it (Debian: "
                          "qt6-qpa-plugins for xcb, qt6-wayland for the Wayland plugins)")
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
      message(FATAL_ERROR "The update bundle needs the QML module ${_qt_qml}/${module}; install it")
    endif()
    _solvane_bundle_require_inside(${target} "${_qt_qml}" "${_qt_qml}/${module}")
    _solvane_bundle_require_inside(${target} qml "qml/${module}")
  endforeach()
  # The scanner of the Qt found, as Qt's own CMake runs it.
  if(TARGET Qt6::qmlimportscanner)
    set(_qml_scanner "$<TARGET_FILE:Qt6::qmlimportscanner>")
  else()
    set(_qml_scanner "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS}/qmlimportscanner")
    if(NOT EXISTS "${_qml_scanner}")
      message(FATAL_ERROR "The update bundle finds the QML modules ${target} imports with Qt's qmlimportscanner, "
                          "which is not at ${_qml_scanner}; install it (Debian: qt6-declarative-dev-tools)")
    endif()
  endif()
  # The build's own QML output, where the project's modules are found (Qt's import paths for a
  # target: its IMPORT_PATH, its module's output folder, QT_QML_OUTPUT_DIRECTORY or its build folder).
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

  # Qt finds the plugins, QML modules and libraries inside the folder.
  set(_qt_conf "${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest/qt.conf")
  file(WRITE "${_qt_conf}" "[Paths]\nPrefix = .\nLibraries = lib\nPlugins = plugins\nQmlImports = qml\n")
  install(FILES "${_qt_conf}" DESTINATION . COMPONENT bundle)

  set(_fonts "")
  foreach(font Roboto-Regular.ttf Roboto-Medium.ttf Roboto-Bold.ttf MaterialIcons-Regular.ttf)
    find_file(_solvane_font_${font} ${font} PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
              /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
    if(NOT _solvane_font_${font})
      message(FATAL_ERROR "The update bundle needs the font ${font} (Debian: fonts-roboto-unhinted, "
                          "fonts-material-design-icons-iconfont)")
    endif()
    list(APPEND _fonts "${_solvane_font_${font}}")
  endforeach()
  install(FILES ${_fonts} ${arg_FONTS} DESTINATION fonts COMPONENT bundle)

  # OpenSSL, which Qt's TLS plugin loads by name at run time (no scan can see that).
  set(_loaded_at_run_time "")
  foreach(library libssl.so.3 libcrypto.so.3)
    find_library(_solvane_lib_${library} NAMES ${library} REQUIRED)
    list(APPEND _loaded_at_run_time "${_solvane_lib_${library}}")
  endforeach()
  find_program(SOLVANE_PATCHELF patchelf REQUIRED)

  set(_desktop_base
    "^ld-linux" "^libc\\.so" "^libm\\.so" "^libdl\\.so" "^libpthread\\.so" "^librt\\.so" "^libresolv\\.so"
    "^libutil\\.so" "^libstdc\\+\\+\\.so" "^libgcc_s\\.so"
    "^libX11\\.so" "^libX11-xcb\\.so" "^libxcb\\.so" "^libxcb-render\\.so" "^libxcb-shm\\.so"
    "^libXau\\.so" "^libXdmcp\\.so" "^libbsd\\.so" "^libmd\\.so"
    "^libGL" "^libEGL" "^libOpenGL\\.so" "^libgbm\\.so" "^libdrm" "^libglapi\\.so" "^libwayland-"
    "^libXext\\.so" "^libXrender\\.so" "^libXi\\.so" "^libXfixes\\.so" "^libxshmfence\\.so" "^libXxf86vm\\.so"
    "^libxcb-(glx|dri2|dri3|present|randr|sync|xfixes)\\.so"
    "^libfontconfig\\.so" "^libfreetype\\.so" "^libexpat\\.so" "^libpng16\\.so" "^libz\\.so" "^libbrotli"
    "^libdbus-1\\.so" "^lib(glib|gobject|gio|gmodule|gthread)-2\\.0\\.so")
  # Written into the install script as quoted arguments, with their backslashes kept.
  set(_desktop_base_arguments "")
  foreach(pattern IN LISTS _desktop_base)
    string(REPLACE "\\" "\\\\" pattern "${pattern}")
    string(APPEND _desktop_base_arguments " \"${pattern}\"")
  endforeach()
  # The QML modules, named and found, then the libraries: what the program, the plugins and the
  # QML modules need, found by CMake's own runtime-dependency scan at install time, less the
  # desktop base.
  install(CODE "
    # The folder is the application's own: copies of Qt and OpenSSL in a system prefix would be
    # loaded by every program there and never get the system's security fixes.
    get_filename_component(_prefix \"\${CMAKE_INSTALL_PREFIX}\" REALPATH)
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND _prefix MATCHES \"^/(usr(/local)?)?/?$\")
      message(FATAL_ERROR \"The update bundle of ${target} is an application folder of its own; it is not \"
                          \"installed into \${CMAKE_INSTALL_PREFIX} (give --prefix a folder for the application)\")
    endif()
    include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SolvaneUpdatesBundleQml.cmake]==])
    _solvane_bundle_install_qml_modules(TARGET ${target} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/qml\"
      LIBRARIES_VAR _qml_libraries ${_scan_arguments})
    file(GET_RUNTIME_DEPENDENCIES
      EXECUTABLES \"$<TARGET_FILE:${target}>\"
      LIBRARIES ${_plugin_files} \${_qml_libraries} ${_loaded_at_run_time}
      RESOLVED_DEPENDENCIES_VAR _resolved
      UNRESOLVED_DEPENDENCIES_VAR _unresolved
      PRE_EXCLUDE_REGEXES ${_desktop_base_arguments})
    if(_unresolved)
      message(FATAL_ERROR \"The bundle's libraries could not all be found: \${_unresolved}\")
    endif()
    file(INSTALL \${_resolved} ${_loaded_at_run_time} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib\"
         FOLLOW_SYMLINK_CHAIN)
    # Each library, plugin and QML module the bundle put in the folder searches its lib/ only;
    # nothing else in the folder is touched.
    set(_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(_elf_files \"\")
    foreach(_library IN LISTS _resolved ITEMS ${_loaded_at_run_time})
      get_filename_component(_real \"\${_library}\" REALPATH)
      get_filename_component(_name \"\${_real}\" NAME)
      list(APPEND _elf_files \"\${_root}/lib/\${_name}\")
    endforeach()
    file(GLOB_RECURSE _bundled_modules \"\${_root}/plugins/*.so\" \"\${_root}/qml/*.so\")
    list(APPEND _elf_files \${_bundled_modules})
    get_filename_component(_real_root \"\${_root}\" REALPATH)
    foreach(_file IN LISTS _elf_files)
      if(IS_SYMLINK \"\${_file}\")
        continue()
      endif()
      # The search above follows links to folders, which may lead out of the application's folder.
      get_filename_component(_real_file \"\${_file}\" REALPATH)
      cmake_path(IS_PREFIX _real_root \"\${_real_file}\" _inside)
      if(NOT _inside)
        message(FATAL_ERROR \"\${_file} is \${_real_file}, outside the application's folder \${_root}, which is \"
                            \"all the bundle changes; remove the link that leads there\")
      endif()
      get_filename_component(_folder \"\${_file}\" DIRECTORY)
      file(RELATIVE_PATH _to_lib \"\${_folder}\" \"\${_root}/lib\")
      set(_runpath \"\\$ORIGIN/\${_to_lib}\")
      if(_to_lib STREQUAL \"\")
        set(_runpath \"\\$ORIGIN\")
      endif()
      execute_process(COMMAND \"${SOLVANE_PATCHELF}\" --set-rpath \"\${_runpath}\" \"\${_file}\" RESULT_VARIABLE _failed)
      if(_failed)
        message(FATAL_ERROR \"patchelf could not set the library path of \${_file}\")
      endif()
    endforeach()
  " COMPONENT bundle)
endfunction()

# Stops the configure step unless <path> (an entry of <option>) is names between single slashes with
# no . or .. part and no backslash. Without FILE_PATH it is a plain name below one of Qt's folders;
# with it, the path of a file of the caller's, absolute or not, in folders named as they may be.
# <accepted> says what would do.
function(_solvane_bundle_check_path target option path accepted)
  cmake_parse_arguments(PARSE_ARGV 4 arg "FILE_PATH" "" "")
  set(_refusal "")
  if(path STREQUAL "")
    set(_refusal "has an empty entry")
  elseif(path MATCHES "^/" AND NOT arg_FILE_PATH)
    set(_refusal "'${path}' is an absolute path")
  elseif(path MATCHES "\\\\")
    set(_refusal "'${path}' holds a backslash")
  elseif(NOT path MATCHES "^[A-Za-z0-9._+~@ /-]+$" AND NOT arg_FILE_PATH)
    set(_refusal "'${path}' holds a character other than letters, digits, space, . _ + ~ @ - and /")
  elseif(path MATCHES "//|/$" OR path MATCHES "(^|/)\\.\\.?(/|$)")
    set(_refusal "'${path}' has a part that is empty, . or ..")
  endif()
  if(_refusal)
    message(FATAL_ERROR "solvane_add_update_bundle(${target}): ${option} ${_refusal}; give ${accepted}")
  endif()
endfunction()

# Stops the configure step unless <path>, normalised, lies inside <folder>.
function(_solvane_bundle_require_inside target folder path)
  cmake_path(IS_PREFIX folder "${path}" NORMALIZE _inside)
  if(NOT _inside)
    message(FATAL_ERROR "solvane_add_update_bundle(${target}): ${path} is not inside ${folder}")
  endif()
endfunction()

# Appends <keyword> and each value to the text in <out_var>, as arguments of a call in an install
# script: bracket arguments, which keep every character of a path.
function(_solvane_bundle_append_arguments out_var keyword)
  set(_text "${${out_var}} ${keyword}")
  foreach(value IN LISTS ARGN)
    string(APPEND _text " [==[${value}]==]")
  endforeach()
  set(${out_var} "${_text}" PARENT_SCOPE)
endfunction()
