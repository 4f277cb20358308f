# The update archive is a self-contained application folder: the program, the libraries it needs
# beyond a desktop base, the Qt plugins and QML modules it uses, qt.conf and its fonts. It runs on
# a Linux desktop without Qt. The program searches libraries in its own lib/ (DT_RPATH, which also
# serves what it loads), and every library, plugin and QML module in the folder is given a
# RUNPATH into that lib/ and nowhere else (patchelf: Qt's QML plugins come with one of their own).
#
# The desktop base it relies on, and so leaves out, by library name (see kDesktopBase below):
# - glibc, and the compiler's runtime (libstdc++, libgcc_s): Mesa's drivers link the system's own,
#   and an older copy loaded first from the bundle would keep them from loading.
# - the X11/xcb core (libX11, libX11-xcb, libxcb, libxcb-render, libxcb-shm) with libXau, libXdmcp
#   and libbsd/libmd, which they link.
# - Mesa/GLVND (libGL, libEGL, libGLX, libOpenGL) with what Mesa's packages depend on: libdrm,
#   libgbm, wayland, libXext, libXfixes, libXxf86vm, libxshmfence, and the xcb extensions glx,
#   dri2, dri3, present, randr, sync and xfixes. A copy of one of those in the bundle would be the
#   one the system's Mesa gets (same name, loaded first), older than the Mesa built against it.
# - fontconfig and freetype (with expat, png, brotli, zlib they load), D-Bus and GLib.
# Everything else Qt's xcb plugin links is carried, although a desktop with Qt has it: the xcb
# utility libraries (icccm, image, keysyms, render-util, shape, xkb, util), libSM/libICE (with
# libuuid), and libxkbcommon with libxkbcommon-x11, which must come from one build (the x11 part
# fills libxkbcommon's own structures; Debian pins them to one version).
option(SOLVANE_BUNDLE "The update archive carries what it runs on (libraries, Qt plugins, QML modules, fonts)" ON)
if(NOT SOLVANE_BUNDLE)
  return()
endif()

set(_qt_plugins "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")
set(_qt_qml "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}")

# Qt plugins: the X11 platform and its GL integrations, keyboard composition, TLS for https.
set(_plugins
  platforms/libqxcb.so
  xcbglintegrations/libqxcb-glx-integration.so
  xcbglintegrations/libqxcb-egl-integration.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
  tls/libqopensslbackend.so
  tls/libqcertonlybackend.so)
set(_plugin_files "")
foreach(plugin IN LISTS _plugins)
  if(NOT EXISTS "${_qt_plugins}/${plugin}")
    message(FATAL_ERROR "The bundle needs the Qt plugin ${_qt_plugins}/${plugin}; install it (scripts/install-deps)")
  endif()
  get_filename_component(_dir "${plugin}" DIRECTORY)
  install(FILES "${_qt_plugins}/${plugin}" DESTINATION "plugins/${_dir}" COMPONENT bundle)
  list(APPEND _plugin_files "${_qt_plugins}/${plugin}")
endforeach()

# QML modules the views import (QtQuick, QtQuick.Templates) and what those import in turn.
set(_qml_modules QtQuick QtQuick/Templates QtQuick/Window QtQuick/Layouts QtQml/WorkerScript)
set(_qml_libraries "")
foreach(module IN LISTS _qml_modules)
  if(NOT EXISTS "${_qt_qml}/${module}/qmldir")
    message(FATAL_ERROR "The bundle needs the QML module ${_qt_qml}/${module}; install it (scripts/install-deps)")
  endif()
  file(GLOB _module_files LIST_DIRECTORIES false "${_qt_qml}/${module}/*")
  install(FILES ${_module_files} DESTINATION "qml/${module}" COMPONENT bundle)
  file(GLOB _module_libraries "${_qt_qml}/${module}/*.so")
  list(APPEND _qml_libraries ${_module_libraries})
endforeach()

install(FILES qt.conf DESTINATION . COMPONENT bundle)
target_link_options(solvane-demo PRIVATE "LINKER:--disable-new-dtags") # DT_RPATH, see above

# Roboto for the type scale, and the Material icon font, so the "+" is a glyph, not the word "add".
set(_fonts "")
foreach(font Roboto-Regular.ttf Roboto-Medium.ttf Roboto-Bold.ttf MaterialIcons-Regular.ttf)
  find_file(_font_${font} ${font} PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
            /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
  if(NOT _font_${font})
    message(FATAL_ERROR "The bundle needs the font ${font} (fonts-roboto, fonts-material-design-icons-iconfont)")
  endif()
  list(APPEND _fonts "${_font_${font}}")
endforeach()
install(FILES ${_fonts} DESTINATION fonts COMPONENT bundle)

# OpenSSL, which Qt's TLS plugin loads by name at run time (no scan can see that).
set(_loaded_at_run_time "")
foreach(library libssl.so.3 libcrypto.so.3)
  find_library(_lib_${library} NAMES ${library} REQUIRED)
  list(APPEND _loaded_at_run_time "${_lib_${library}}")
endforeach()
find_program(PATCHELF patchelf REQUIRED)

# The libraries: what the program, the plugins and the QML modules need, found by CMake's own
# runtime-dependency scan at install time, less the desktop base.
set(kDesktopBase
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
foreach(pattern IN LISTS kDesktopBase)
  string(REPLACE "\\" "\\\\" pattern "${pattern}")
  string(APPEND _desktop_base_arguments " \"${pattern}\"")
endforeach()
install(CODE "
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES \"$<TARGET_FILE:solvane-demo>\"
    LIBRARIES ${_plugin_files} ${_qml_libraries} ${_loaded_at_run_time}
    RESOLVED_DEPENDENCIES_VAR _resolved
    UNRESOLVED_DEPENDENCIES_VAR _unresolved
    PRE_EXCLUDE_REGEXES ${_desktop_base_arguments})
  if(_unresolved)
    message(FATAL_ERROR \"The bundle's libraries could not all be found: \${_unresolved}\")
  endif()
  file(INSTALL \${_resolved} ${_loaded_at_run_time} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib\"
       FOLLOW_SYMLINK_CHAIN)
  # Each library, plugin and QML module searches the bundle's lib/ only.
  set(_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(GLOB_RECURSE _elf_files \"\${_root}/lib/*.so*\" \"\${_root}/plugins/*.so\" \"\${_root}/qml/*.so\")
  foreach(_file IN LISTS _elf_files)
    if(IS_SYMLINK \"\${_file}\")
      continue()
    endif()
    get_filename_component(_folder \"\${_file}\" DIRECTORY)
    file(RELATIVE_PATH _to_lib \"\${_folder}\" \"\${_root}/lib\")
    set(_runpath \"\\$ORIGIN/\${_to_lib}\")
    if(_to_lib STREQUAL \"\")
      set(_runpath \"\\$ORIGIN\")
    endif()
    execute_process(COMMAND \"${PATCHELF}\" --set-rpath \"\${_runpath}\" \"\${_file}\" RESULT_VARIABLE _failed)
    if(_failed)
      message(FATAL_ERROR \"patchelf could not set the library path of \${_file}\")
    endif()
  endforeach()
" COMPONENT bundle)
