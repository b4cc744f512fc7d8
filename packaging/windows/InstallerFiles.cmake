# Writes what the setup program installs and removes, from the folder `cmake --install` laid out
# (run by the target installer in cmake/WindowsInstaller.cmake, after each install):
#   install-files.nsh    a SetOutPath per folder and a File per file
#   uninstall-files.nsh  a Delete per file, then an RMDir per folder, deepest first
#   installed-size.nsh   the folder's size in KB, for the uninstall entry's EstimatedSize
# The uninstaller thus removes exactly what this version put there, and leaves anything else.
#   cmake -D STAGING=<folder> -D OUTPUT=<folder of the .nsh files> -P InstallerFiles.cmake
foreach(variable STAGING OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "InstallerFiles.cmake needs -D ${variable}=...")
  endif()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${STAGING} ${STAGING}/*)
if(NOT files)
  message(FATAL_ERROR "${STAGING} holds no files: nothing to install")
endif()
list(SORT files)

# A string between NSIS's double quotes: $ and " are escaped.
function(nsis_escape var text)
  string(REPLACE "$" "$$" text "${text}")
  string(REPLACE "\"" "$\\\"" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# A path below $INSTDIR, quoted, with Windows' separators ("" is $INSTDIR itself).
function(nsis_target var relative)
  nsis_escape(relative "${relative}")
  string(REPLACE "/" "\\" relative "${relative}")
  if(NOT relative STREQUAL "")
    string(PREPEND relative "\\")
  endif()
  set(${var} "\"$INSTDIR${relative}\"" PARENT_SCOPE)
endfunction()

# Every folder that holds a file, its parents included (the top folder is "").
set(folders "")
set(size 0)
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  while(NOT folder STREQUAL "")
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  file(SIZE "${STAGING}/${file}" bytes)
  math(EXPR size "${size} + ${bytes}")
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)

set(install "; Written by InstallerFiles.cmake from ${STAGING}\n")
set(uninstall "${install}")
foreach(folder "" ${folders})
  nsis_target(target "${folder}")
  set(lines "")
  foreach(file IN LISTS files)
    get_filename_component(parent "${file}" DIRECTORY)
    if(parent STREQUAL folder)
      nsis_escape(source "${STAGING}/${file}")
      string(APPEND lines "File \"${source}\"\n")
      nsis_target(installed "${file}")
      string(APPEND uninstall "Delete ${installed}\n")
    endif()
  endforeach()
  if(NOT lines STREQUAL "")
    string(APPEND install "SetOutPath ${target}\n${lines}")
  endif()
endforeach()
# Reversed, a folder comes before its parents.
list(REVERSE folders)
foreach(folder IN LISTS folders)
  nsis_target(target "${folder}")
  string(APPEND uninstall "RMDir ${target}\n")
endforeach()
string(APPEND install "SetOutPath \"$INSTDIR\"\n")

math(EXPR kilobytes "(${size} + 1023) / 1024")
file(WRITE ${OUTPUT}/install-files.nsh "${install}")
file(WRITE ${OUTPUT}/uninstall-files.nsh "${uninstall}")
file(WRITE ${OUTPUT}/installed-size.nsh "!define KD4410_INSTALLED_SIZE_KB ${kilobytes}\n")
list(LENGTH files count)
message(STATUS "Setup program: ${count} files, ${kilobytes} KB installed")
