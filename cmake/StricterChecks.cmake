# The checks of our own code beyond -Wall -Wextra, each cheap to keep: the test command builds
# with warnings as errors, so each one holds.
#
# g++ (Linux and mingw-w64): a name that hides another, and an implicit conversion that can change
# a value or its sign. Clang's sets under the same names are wider (the fuzzing build, which does
# not stop at warnings), so they stay g++'s.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow -Wconversion -Wsign-conversion)
endif()

# Qt: a QUrl from a string and a narrowing conversion between a signal's and a slot's arguments
# only where the code writes them out. Everywhere.
add_compile_definitions(QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# Qt: text crosses between bytes and QString only in an encoding the code names (QStringLiteral,
# u"", fromUtf8, toUtf8, fromLatin1). For the code that ships (the library, the tool, the
# application); the tests and the benchmarks keep the implicit forms for their tables of literals,
# see solvane_allow_implicit_text_casts().
set(SOLVANE_EXPLICIT_TEXT_DEFINITIONS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY)
add_compile_definitions(${SOLVANE_EXPLICIT_TEXT_DEFINITIONS})

# For folders added after this call in the calling folder: the implicit text casts allowed again.
function(solvane_allow_implicit_text_casts)
  get_directory_property(_definitions COMPILE_DEFINITIONS)
  list(REMOVE_ITEM _definitions ${SOLVANE_EXPLICIT_TEXT_DEFINITIONS})
  set_directory_properties(PROPERTIES COMPILE_DEFINITIONS "${_definitions}")
endfunction()

# The C++ that qmlcachegen writes for QML files is Qt's, not ours to fix: it is built without the
# stricter warnings. Run at the end of the top folder, once every target has its sources.
function(_solvane_relax_generated_qml_sources folder)
  get_directory_property(_targets DIRECTORY "${folder}" BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(_sources ${_target} SOURCES)
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "/\\.rcc/qmlcache/.*\\.cpp$")
        set_property(SOURCE "${_source}" TARGET_DIRECTORY ${_target} APPEND PROPERTY COMPILE_OPTIONS
          -Wno-shadow -Wno-conversion -Wno-sign-conversion)
      endif()
    endforeach()
  endforeach()
  get_directory_property(_subfolders DIRECTORY "${folder}" SUBDIRECTORIES)
  foreach(_subfolder IN LISTS _subfolders)
    _solvane_relax_generated_qml_sources("${_subfolder}")
  endforeach()
endfunction()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _solvane_relax_generated_qml_sources
                 "${PROJECT_SOURCE_DIR}")
endif()
