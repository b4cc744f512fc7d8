# The Windows download (CPack ZIP): the program's folder as the setup program installs it (the
# window, kd4410ctl.exe, both USB libraries, what they load), with the README and the licence, in
# one folder named after the version.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kd4410)
set(CPACK_PACKAGE_VENDOR "KD4410 User Software")
# (include(CPack) leaves CPACK_PACKAGE_FILE_NAME set to the source package's name.)
set(KD4410_ZIP_NAME kd4410-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_FILE_NAME ${KD4410_ZIP_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The zip as downloaded: packed, unpacked into a fresh folder, and the tool run from there on
# the simulated transmitter.
if(KD4410_BUILD_TESTS)
  # wine without the build tree's search paths, as on a user's machine.
  set(KD4410_PLAIN_EMULATOR)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(KD4410_PLAIN_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh)
  endif()
  set(KD4410_EXPECTED_FILES LICENSE README.md kd4410ctl.exe sim/mpusbapi.dll)
  if(KD4410_WITH_QT)
    list(APPEND KD4410_EXPECTED_FILES kd4410.exe kd4410-demo.exe kd4410-report.dll kd4410-print.dll qt.conf Qt6Core.dll
         platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qt_de.qm language/messages.uni)
  endif()
  if(KD4410_WITH_LIBUSB)
    list(APPEND KD4410_EXPECTED_FILES mpusbapi.dll libusb-1.0.dll)
  endif()
  if(KD4410_WITH_SQLITE)
    list(APPEND KD4410_EXPECTED_FILES sqlite3.dll)
  endif()
  if(KD4410_WITH_LIBPQ)
    list(APPEND KD4410_EXPECTED_FILES kd4410-plant.dll libpq.dll)
  endif()
  add_test(NAME windows_zip
           COMMAND ${CMAKE_COMMAND}
             -D CPACK=${CMAKE_CPACK_COMMAND}
             -D CPACK_CONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
             -D WORK_DIR=${CMAKE_BINARY_DIR}/zip-test
             -D PACKAGE_NAME=${KD4410_ZIP_NAME}
             "-DEMULATOR=${KD4410_PLAIN_EMULATOR}"
             "-DEXPECTED=${KD4410_EXPECTED_FILES}"
             -D PATH_PREFIX=${KD4410_TEST_PATH_PREFIX}
             -P ${PROJECT_SOURCE_DIR}/cmake/CheckWindowsZip.cmake)
  set_tests_properties(windows_zip PROPERTIES TIMEOUT 180)
endif()
