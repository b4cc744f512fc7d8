# The DLLs the Windows programs load besides our own, gathered without windeployqt (a cross build
# has none): the compiler's run-time, Qt with the plugins the window uses and Qt's own Czech and
# German translations, libusb, SQLite, libpq with OpenSSL. They are installed beside the
# programs, and gathered at build time into one folder of the build tree (dlls/) that the wine
# runner puts on the search path, so that tests run from any folder. That folder holds no
# mpusbapi.dll: which USB library a test loads stays the test's choice.
set(KD4410_DLL_DIR ${CMAKE_BINARY_DIR}/dlls)

# find_dll(VAR NAME...): the first of the DLLs NAME found among the dependencies' bin/ folders.
function(kd4410_find_dll var)
  unset(${var})  # find_file keeps a value it is given: each call searches afresh
  find_file(${var} NAMES ${ARGN} PATH_SUFFIXES bin NO_CACHE)
  if(NOT ${var})
    message(FATAL_ERROR "${ARGV1} not found: build the Windows dependencies first (scripts/windows-deps.sh)")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

set(KD4410_RUNTIME_DLLS)
if(NOT KD4410_STATIC)
  foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler's run-time ${name} not found (${CMAKE_CXX_COMPILER} -print-file-name)")
    endif()
    list(APPEND KD4410_RUNTIME_DLLS ${path})
  endforeach()
endif()
if(KD4410_WITH_LIBUSB)
  kd4410_find_dll(dll libusb-1.0.dll)
  list(APPEND KD4410_RUNTIME_DLLS ${dll})
endif()
if(KD4410_WITH_SQLITE)
  kd4410_find_dll(dll sqlite3.dll libsqlite3-0.dll)
  list(APPEND KD4410_RUNTIME_DLLS ${dll})
endif()
if(KD4410_WITH_LIBPQ)
  foreach(name libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll)
    kd4410_find_dll(dll ${name})
    list(APPEND KD4410_RUNTIME_DLLS ${dll})
  endforeach()
endif()

# Qt: its DLLs, and its plugins in the folders Qt looks for them beside the program (qt.conf
# says so), each plugin as the target Qt's package names it.
set(KD4410_QT_PLUGINS)
if(KD4410_WITH_QT)
  foreach(module Core Gui Widgets PrintSupport)
    list(APPEND KD4410_RUNTIME_DLLS $<TARGET_FILE:Qt6::${module}>)
  endforeach()
  set(KD4410_QT_PLUGINS
      platforms QWindowsIntegrationPlugin
      platforms QOffscreenIntegrationPlugin
      styles QWindowsVistaStylePlugin
      imageformats QICOPlugin
      imageformats QGifPlugin)
  get_filename_component(KD4410_QT_PLUGIN_DIR ${Qt6Core_DIR}/../../../plugins ABSOLUTE)
endif()

# Qt's test library serves the tests only: gathered, not installed.
set(KD4410_TEST_DLLS)
if(KD4410_WITH_QT AND KD4410_BUILD_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  list(APPEND KD4410_TEST_DLLS $<TARGET_FILE:Qt6::Test>)
endif()

set(copies)
foreach(dll IN LISTS KD4410_RUNTIME_DLLS KD4410_TEST_DLLS)
  list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${KD4410_DLL_DIR}/)
endforeach()
add_custom_target(kd4410_windows_dlls ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KD4410_DLL_DIR}
  ${copies}
  COMMENT "Gathering the DLLs the programs load into dlls/" VERBATIM)
install(FILES ${KD4410_RUNTIME_DLLS} DESTINATION ${KD4410_INSTALL_DIR})

if(KD4410_WITH_QT)
  set(remaining ${KD4410_QT_PLUGINS})
  while(remaining)
    list(POP_FRONT remaining folder plugin)
    if(NOT TARGET Qt6::${plugin})
      message(FATAL_ERROR "Qt's plugin ${plugin} is not in this Qt build")
    endif()
    install(FILES $<TARGET_FILE:Qt6::${plugin}> DESTINATION ${KD4410_INSTALL_DIR}/${folder})
  endwhile()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf DESTINATION ${KD4410_INSTALL_DIR})
  # Qt's own texts (its dialogs' buttons) in the window's languages: Debian's qt6-translations-l10n.
  set(KD4410_QT_TRANSLATIONS_DIR /usr/share/qt6/translations CACHE PATH "Qt's translations (.qm), from the host")
  set(translations)
  foreach(language cs de)
    foreach(catalogue qt qtbase)
      set(file ${KD4410_QT_TRANSLATIONS_DIR}/${catalogue}_${language}.qm)
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} not found (Debian: qt6-translations-l10n)")
      endif()
      list(APPEND translations ${file})
    endforeach()
  endforeach()
  install(FILES ${translations} DESTINATION ${KD4410_INSTALL_DIR}/translations)
endif()

# The tests' runner under wine, with dlls/ and Qt's plugins on its search paths and the fonts the
# offscreen platform draws with (the Liberation fonts the Linux tests use).
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(KD4410_WINE_DLL_PATH "Z:${KD4410_DLL_DIR}")
  set(KD4410_WINE_PLUGIN_PATH "")
  if(KD4410_WITH_QT)
    set(KD4410_WINE_PLUGIN_PATH "Z:${KD4410_QT_PLUGIN_DIR}")
  endif()
  # One folder of the fonts the Linux tests draw with: the Liberation fonts for the design's
  # MS Sans Serif, DejaVu Sans for its Verdana (Qt's offscreen platform reads one folder).
  set(font_dir ${CMAKE_BINARY_DIR}/fonts)
  file(REMOVE_RECURSE ${font_dir})
  file(MAKE_DIRECTORY ${font_dir})
  foreach(family liberation2 dejavu)
    file(GLOB fonts /usr/share/fonts/truetype/${family}/*.ttf)
    if(NOT fonts)
      message(WARNING "No fonts in /usr/share/fonts/truetype/${family}: the window's tests under wine need them "
                      "(scripts/install-deps.sh windows)")
    endif()
    foreach(font IN LISTS fonts)
      get_filename_component(name ${font} NAME)
      file(CREATE_LINK ${font} ${font_dir}/${name} SYMBOLIC)
    endforeach()
  endforeach()
  set(KD4410_WINE_FONT_DIR "Z:${font_dir}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${CMAKE_BINARY_DIR}/wine-run.sh COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-env.sh.in ${CMAKE_BINARY_DIR}/wine-env.sh @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()
