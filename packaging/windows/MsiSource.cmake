# Writes the WiX source of the per-user MSI for one installed application folder.
#   cmake -DFOLDER=<installed folder> -DOUTPUT=<file.wxs> -DVERSION=<release version>
#         -DPRODUCT=<product name> -DMANUFACTURER=<name> -DUPGRADE_CODE=<GUID> -DPROGRAM=<program.exe>
#         -DICON=<file.ico> -P MsiSource.cmake
#
# Every file below FOLDER becomes a component of its own whose GUID is derived from its path in
# the folder (a name-based UUID in the product's own namespace, the upgrade code): a file keeps its
# component from one version to the next, which is what lets a major upgrade and Windows
# Installer's reference counts work, and the list is made from what the build installed, never
# kept by hand. The product installs for the user who runs it, into
# %LOCALAPPDATA%\Programs\<product>, with a Start-menu shortcut and an entry in the installed
# programs; uninstalling removes those and leaves the user's settings (the registry under
# HKCU\Software\<manufacturer>\<product>, which the program writes itself) alone.
foreach(variable FOLDER OUTPUT VERSION PRODUCT MANUFACTURER UPGRADE_CODE PROGRAM ICON)
  if("${${variable}}" STREQUAL "")
    message(FATAL_ERROR "MsiSource.cmake: -D${variable}=... is required")
  endif()
endforeach()
# CMake's regular expressions have no {n}: the GUID's shape spelled out.
string(REPEAT "[0-9A-F]" 4 _hex4)
if(NOT UPGRADE_CODE MATCHES "^${_hex4}${_hex4}-${_hex4}-${_hex4}-${_hex4}-${_hex4}${_hex4}${_hex4}$")
  message(FATAL_ERROR "MsiSource.cmake: UPGRADE_CODE '${UPGRADE_CODE}' is not an upper-case GUID")
endif()
if(NOT EXISTS "${FOLDER}/${PROGRAM}")
  message(FATAL_ERROR "MsiSource.cmake: the program ${PROGRAM} is not in ${FOLDER}")
endif()
# Windows Installer compares the first three numbers (255.255.65535): a pre-release has the
# version of its release.
if(NOT VERSION MATCHES "^([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?")
  message(FATAL_ERROR "MsiSource.cmake: VERSION '${VERSION}' does not start with a number")
endif()
set(_major "${CMAKE_MATCH_1}")
set(_minor "${CMAKE_MATCH_3}")
set(_patch "${CMAKE_MATCH_5}")
foreach(part _minor _patch)
  if("${${part}}" STREQUAL "")
    set(${part} 0)
  endif()
endforeach()
if(_major GREATER 255 OR _minor GREATER 255 OR _patch GREATER 65535)
  message(FATAL_ERROR "MsiSource.cmake: VERSION '${VERSION}' is beyond what Windows Installer orders (255.255.65535)")
endif()
set(_msi_version "${_major}.${_minor}.${_patch}")

function(_xml_escaped out_var text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(REPLACE "'" "&apos;" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# An identifier of the MSI's tables for a path in the folder (letters, digits, _ and ., at most
# 72 characters): the kind's letter and the path's digest, the same on every build.
function(_msi_id out_var kind path)
  string(SHA1 _digest "${path}")
  set(${out_var} "${kind}${_digest}" PARENT_SCOPE)
endfunction()

# The component's GUID: name-based (SHA-1) in the product's namespace, so another product's file
# of the same path never shares it.
function(_msi_component_guid out_var path)
  string(UUID _guid NAMESPACE "${UPGRADE_CODE}" NAME "component:${path}" TYPE SHA1 UPPER)
  set(${out_var} "${_guid}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
file(GLOB_RECURSE _everything LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
set(_folders "")
foreach(entry IN LISTS _everything)
  if(IS_SYMLINK "${FOLDER}/${entry}")
    message(FATAL_ERROR "MsiSource.cmake: ${FOLDER}/${entry} is a link; the MSI holds files and folders only")
  endif()
  # Names as Windows takes them, and as CMake's lists keep them.
  if(NOT entry MATCHES "^[A-Za-z0-9._+~@ ()-]+(/[A-Za-z0-9._+~@ ()-]+)*$")
    message(FATAL_ERROR "MsiSource.cmake: '${entry}' in ${FOLDER} has a character the MSI source does not take "
                        "(letters, digits, space and . _ + ~ @ ( ) -)")
  endif()
  if(IS_DIRECTORY "${FOLDER}/${entry}")
    list(APPEND _folders "${entry}")
  endif()
endforeach()
list(SORT _files)
list(SORT _folders)

# The registry key that holds the key paths of what is not a file (the folders, the shortcut): a
# per-user component's key path belongs in HKCU, apart from the program's own settings.
set(_installer_key "Software\\${MANUFACTURER}\\Installer\\${PRODUCT}")
_xml_escaped(_installer_key "${_installer_key}")

# The directory tree, each folder's files as components inside its Directory element, and a
# component of its own per folder that removes the folder at uninstall once it is empty.
function(_write_directory out_var folder indent)
  _msi_id(_component k "${folder}/")
  _msi_component_guid(_guid "folder:${folder}/")
  _xml_escaped(_value_name "${folder}/")
  set(_text "${indent}<Component Id=\"${_component}\" Guid=\"${_guid}\" Win64=\"yes\">\n"
    "${indent}  <RegistryValue Root=\"HKCU\" Key=\"${_installer_key}\" Name=\"${_value_name}\" Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n"
    "${indent}  <RemoveFolder Id=\"r${_component}\" On=\"uninstall\"/>\n"
    "${indent}</Component>\n")
  set_property(GLOBAL APPEND PROPERTY msi_components "${_component}")
  foreach(file IN LISTS _files)
    get_filename_component(_parent "${file}" DIRECTORY)
    if(NOT _parent STREQUAL folder)
      continue()
    endif()
    get_filename_component(_name "${file}" NAME)
    _xml_escaped(_name "${_name}")
    _xml_escaped(_source "${file}")
    _msi_id(_component c "${file}")
    _msi_id(_file_id f "${file}")
    _msi_component_guid(_guid "${file}")
    string(APPEND _text "${indent}<Component Id=\"${_component}\" Guid=\"${_guid}\" Win64=\"yes\">\n"
      "${indent}  <File Id=\"${_file_id}\" Name=\"${_name}\" Source=\"${_source}\" KeyPath=\"yes\"/>\n"
      "${indent}</Component>\n")
    set_property(GLOBAL APPEND PROPERTY msi_components "${_component}")
  endforeach()
  foreach(child IN LISTS _folders)
    get_filename_component(_parent "${child}" DIRECTORY)
    if(NOT _parent STREQUAL folder)
      continue()
    endif()
    get_filename_component(_name "${child}" NAME)
    _xml_escaped(_name "${_name}")
    _msi_id(_directory d "${child}")
    _write_directory(_inner "${child}" "${indent}  ")
    string(APPEND _text "${indent}<Directory Id=\"${_directory}\" Name=\"${_name}\">\n${_inner}${indent}</Directory>\n")
  endforeach()
  set(${out_var} "${_text}" PARENT_SCOPE)
endfunction()

set_property(GLOBAL PROPERTY msi_components "")
_write_directory(_tree "" "            ")
get_property(_components GLOBAL PROPERTY msi_components)

_xml_escaped(_product "${PRODUCT}")
_xml_escaped(_manufacturer "${MANUFACTURER}")
_xml_escaped(_program "${PROGRAM}")
_xml_escaped(_icon "${ICON}")
_msi_component_guid(_shortcut_guid "shortcut")
set(_component_refs "")
foreach(component IN LISTS _components ITEMS ProgramShortcut)
  string(APPEND _component_refs "      <ComponentRef Id=\"${component}\"/>\n")
endforeach()

file(WRITE "${OUTPUT}" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<!-- Made by MsiSource.cmake from ${FOLDER}; not edited by hand. -->
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Product Id=\"*\" Name=\"${_product}\" Language=\"1033\" Codepage=\"65001\" Version=\"${_msi_version}\"
           Manufacturer=\"${_manufacturer}\" UpgradeCode=\"${UPGRADE_CODE}\">
    <Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"perUser\" Description=\"${_product} ${VERSION}\" Manufacturer=\"${_manufacturer}\"/>
    <MajorUpgrade DowngradeErrorMessage=\"A newer version of ${_product} is installed already; uninstall it first to install this one.\"/>
    <Media Id=\"1\" Cabinet=\"application.cab\" EmbedCab=\"yes\"/>
    <Icon Id=\"ProductIcon.ico\" SourceFile=\"${_icon}\"/>
    <Property Id=\"ARPPRODUCTICON\" Value=\"ProductIcon.ico\"/>
    <Property Id=\"ARPNOMODIFY\" Value=\"1\"/>
    <Property Id=\"ARPNOREPAIR\" Value=\"1\"/>
    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
      <Directory Id=\"LocalAppDataFolder\">
        <Directory Id=\"UserProgramsFolder\" Name=\"Programs\">
          <Directory Id=\"INSTALLFOLDER\" Name=\"${_product}\">
${_tree}          </Directory>
        </Directory>
      </Directory>
      <Directory Id=\"ProgramMenuFolder\">
        <Component Id=\"ProgramShortcut\" Guid=\"${_shortcut_guid}\" Win64=\"yes\">
          <Shortcut Id=\"ProgramMenuShortcut\" Name=\"${_product}\" Description=\"${_product}\"
                    Target=\"[INSTALLFOLDER]${_program}\" WorkingDirectory=\"INSTALLFOLDER\" Icon=\"ProductIcon.ico\"/>
          <RegistryValue Root=\"HKCU\" Key=\"${_installer_key}\" Name=\"Shortcut\"
                         Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>
        </Component>
      </Directory>
    </Directory>
    <Feature Id=\"Application\" Title=\"${_product}\" Level=\"1\">
${_component_refs}    </Feature>
  </Product>
</Wix>
")
