# The Windows setup program (NSIS), made by the target `installer` (not part of the build's ALL):
# `cmake --install` lays the program's folder out in installer/staging, from the same rules as
# the zip, InstallerFiles.cmake lists its files, and makensis packs them into
# package/kd4410-<version>-windows-x86_64-setup.exe. Needs cmake/WindowsZip.cmake first.
find_program(KD4410_MAKENSIS makensis DOC "NSIS's compiler, for the setup program (Debian: nsis)")

set(KD4410_INSTALLER_DIR ${CMAKE_BINARY_DIR}/installer)
set(KD4410_INSTALLER_STAGING ${KD4410_INSTALLER_DIR}/staging)
set(KD4410_INSTALLER_LISTS ${KD4410_INSTALLER_DIR})
set(KD4410_INSTALLER_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/kd4410.ico)
set(KD4410_INSTALLER_FILE ${CMAKE_BINARY_DIR}/package/${KD4410_ZIP_NAME}-setup.exe)
# The version resource wants four numbers.
set(KD4410_INSTALLER_VERSION4 ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND KD4410_INSTALLER_VERSION4 .0)
  else()
    string(APPEND KD4410_INSTALLER_VERSION4 .${PROJECT_VERSION_${part}})
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kd4410.nsi.in ${KD4410_INSTALLER_DIR}/kd4410.nsi @ONLY)

if(KD4410_MAKENSIS)
  set(makensis COMMAND ${KD4410_MAKENSIS} -V2 -INPUTCHARSET UTF8 ${KD4410_INSTALLER_DIR}/kd4410.nsi)
else()
  set(makensis
      COMMAND ${CMAKE_COMMAND} -E echo "The setup program needs NSIS's makensis: install it (Debian: nsis, or scripts/install-deps.sh windows) and configure again"
      COMMAND ${CMAKE_COMMAND} -E false)
endif()
# A fresh staging folder each time, so that it holds what the install rules give now and nothing
# from before; DESTDIR would move it elsewhere.
add_custom_target(installer
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KD4410_INSTALLER_STAGING}
  COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
          ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${KD4410_INSTALLER_STAGING} --config $<CONFIG> --strip
  COMMAND ${CMAKE_COMMAND} -D STAGING=${KD4410_INSTALLER_STAGING} -D OUTPUT=${KD4410_INSTALLER_LISTS}
          -P ${PROJECT_SOURCE_DIR}/packaging/windows/InstallerFiles.cmake
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  ${makensis}
  BYPRODUCTS ${KD4410_INSTALLER_FILE}
  COMMENT "Making the setup program ${KD4410_INSTALLER_FILE}"
  VERBATIM)

# `cmake --install` takes what the build made: the installer waits for every target that is built
# by default, outside the tests, benchmarks and fuzzers.
function(kd4410_installed_targets var directory)
  set(found)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|UTILITY)$" AND NOT excluded)
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${subdirectory})
    if(NOT relative MATCHES "^(tests|bench)(/|$)")
      kd4410_installed_targets(more ${subdirectory})
      list(APPEND found ${more})
    endif()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
kd4410_installed_targets(KD4410_INSTALLED_TARGETS ${PROJECT_SOURCE_DIR})
list(REMOVE_ITEM KD4410_INSTALLED_TARGETS installer)
add_dependencies(installer ${KD4410_INSTALLED_TARGETS})

# The setup program as a user runs it, under wine in a prefix of the test's own: installed,
# reinstalled, the programs run from the installed folder, uninstalled.
if(KD4410_BUILD_TESTS AND CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME windows_installer
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/CheckWindowsInstaller.sh
                   ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${KD4410_INSTALLER_FILE} ${KD4410_INSTALLER_STAGING}
                   ${PROJECT_VERSION} "${KD4410_MAKENSIS}")
  # Alone: it builds the setup program, and wine's start in a fresh prefix is slow under load.
  set_tests_properties(windows_installer PROPERTIES
                       TIMEOUT 300 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE LABELS "windows;installer;wine")
endif()
