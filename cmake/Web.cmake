# The game in a browser: WebGL 2 on a canvas, the browser's events, IndexedDB for the settings.
# Configured with emcmake (see scripts/web-build.sh); no host package is looked up here, and
# the compiler sees only the header-only libraries, never all of the host's /usr/include.
set(QUIBBET_WEB_HEADERS "/usr/include" CACHE PATH "Folder holding nlohmann/, glm/ and stb/")
set(WEB_INCLUDE_DIR "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${WEB_INCLUDE_DIR}")
foreach(lib nlohmann glm stb)
  if(NOT EXISTS "${QUIBBET_WEB_HEADERS}/${lib}")
    message(FATAL_ERROR "${QUIBBET_WEB_HEADERS}/${lib} not found: install nlohmann-json3-dev, libglm-dev and libstb-dev or set QUIBBET_WEB_HEADERS")
  endif()
  file(CREATE_LINK "${QUIBBET_WEB_HEADERS}/${lib}" "${WEB_INCLUDE_DIR}/${lib}" SYMBOLIC)
endforeach()

add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine -Wno-unused-private-field)
# No threads: they need a cross-origin isolated host.
set(WEB_LINK_OPTIONS -fexceptions -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  -sMINIFY_HTML=0 -sEXPORTED_RUNTIME_METHODS=UTF8ToString,allocateUTF8 -sEXPORTED_FUNCTIONS=_main,_malloc,_free)

# The engine without its desktop parts: the SDL window and its input and sound, the EGL
# pictures, the SQLite settings file, the process spawner and the command-line program.
file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX
  "/src/platform/(app/(Window|WindowX11|Program|Demo|CardRender)|audio/SdlAudio|input/SdlInput|render/Offscreen|storage/(SqliteSettings|SqliteFile|SettingsRecovery|FolderLock|Checkpointer|SleepBudget)|services/SystemLinks)\\.cpp$")
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "/src/platform/web/")
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
  src/game/*.cpp)

add_library(quibbet_web_engine OBJECT ${PLATFORM_SOURCES} ${GAME_SOURCES} "${QUIBBET_FONT_CPP}")
target_include_directories(quibbet_web_engine PUBLIC include src src/game)
target_include_directories(quibbet_web_engine SYSTEM PUBLIC "${WEB_INCLUDE_DIR}")
target_compile_definitions(quibbet_web_engine PUBLIC QUIBBET_CONTENT_DIR="/content")

# The content packed file by file in sorted order: a folder given whole is packed in the order
# the file system lists it, which differs from one clone to the next.
file(GLOB_RECURSE WEB_CONTENT_FILES CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/content" "${CMAKE_SOURCE_DIR}/content/*")
list(SORT WEB_CONTENT_FILES)
set(WEB_PRELOAD "")
foreach(f ${WEB_CONTENT_FILES})
  list(APPEND WEB_PRELOAD "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content/${f}@/content/${f}")
  list(APPEND WEB_CONTENT_PATHS "${CMAKE_SOURCE_DIR}/content/${f}")
endforeach()

add_executable(quibbet ${WEB_SOURCES})
target_link_libraries(quibbet PRIVATE quibbet_web_engine)
set_target_properties(quibbet PROPERTIES OUTPUT_NAME index SUFFIX ".html")
target_link_options(quibbet PRIVATE ${WEB_LINK_OPTIONS}
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/src/platform/web/shell.html"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/settings.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/page.js"
  ${WEB_PRELOAD})
set_property(TARGET quibbet APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/web/shell.html"
  "${CMAKE_SOURCE_DIR}/src/platform/web/settings.js" "${CMAKE_SOURCE_DIR}/src/platform/web/page.js" ${WEB_CONTENT_PATHS})

# --- the unit tests as wasm, run under node (scripts/web-test.sh) ------------------------------
# Built only when asked for (the target quibbet_web_tests): googletest from its Debian source
# package, the engine as the page has it, and the tests that need no process, GL, SDL or SQLite
# file. The content and the test fixtures are packed into the runner at the paths they have
# in the page and in QUIBBET_TEST_DIR.
set(QUIBBET_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "googletest's source (Debian package googletest)")
if(EXISTS "${QUIBBET_GTEST_SOURCE}/CMakeLists.txt")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)  # no threads in the build
  add_subdirectory("${QUIBBET_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

  # A test file is left out by what it uses, so a new one that needs the desktop is left out
  # too: it runs the quibbet binary (popen, fork), opens the SQLite settings file, takes EGL
  # pictures, reads SDL's events or the desktop window, uses the command-line program's
  # content check (Program.cpp, with the window), counts the heap with glibc's mallinfo2 or
  # walks the source tree (which is not packed into the wasm's files).
  set(_desktop_only [[#include <SDL\.h>|#include <sqlite3\.h>|"platform/render/Offscreen\.h"|"support/RunProgram\.h"|"platform/app/Program\.h"|QUIBBET_BINARY|mallinfo2|recursive_directory_iterator]])
  file(GLOB _test_files CONFIGURE_DEPENDS tests/*_test.cpp)
  set(WEB_TEST_SOURCES "")
  set(QUIBBET_WEB_TEST_EXCLUDED "")
  foreach(src ${_test_files})
    file(STRINGS "${src}" _uses REGEX "${_desktop_only}" LIMIT_COUNT 1)
    if(_uses)
      get_filename_component(_name "${src}" NAME_WE)
      list(APPEND QUIBBET_WEB_TEST_EXCLUDED "${_name}")
    else()
      list(APPEND WEB_TEST_SOURCES "${src}")
    endif()
  endforeach()
  # An edit that adds such a use takes the file out at the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_test_files})
  message(STATUS "wasm tests leave out: ${QUIBBET_WEB_TEST_EXCLUDED}")

  # Single tests left out, by gtest's filter (a filter given on the command line replaces it).
  set(QUIBBET_WEB_TEST_SKIPPED
    # A restart: settings kept in a data folder's SQLite file from one engine to the next.
    BallSetsRestore.TheChosenLookComesBackAfterARestart
    StoredChoicesTest.ALookComesBackAfterARestartInTheOrderItWasChosenAndSilently
    StoredChoicesTest.AFreshInstallShowsTheAuthoredLookAndStoresNothingUntilAChoice
    BaseButton.TheBoardsColoursAndMarkersComeBackAfterARestart
    Dimple4Restore.TheChosenLookComesBackAfterARestart
    VideoLocks.TheNetworkAlternatesAcrossRuns
    Customizers/Panels.AChosenLookComesBackAfterARestartWithoutHapticsOrSound/*
    RememberLooks.OffABoardReopensAsAuthoredAndOnAsItWasLeft
    StoredChoicesTest.WithTheSwitchOffNothingIsKeptOrReplayedAndTurningItOffForgets
    # A worker thread (without threads the worker is the inline one).
    BackgroundLoad.WorkersRunJobsInOrderAndFinishThemBeforeGoing
    # Its probe component is registered by engine_content_test.cpp, left out above.
    BuildListSmoke.AFailureInAPressAndAPressThatLeavesTheSceneAreSeen)
  list(JOIN QUIBBET_WEB_TEST_SKIPPED ":" _skipped)
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/web-tests-args.js" CONTENT
    "Module.arguments = process.argv.slice(2);\nif (!Module.arguments.some((a) => a.startsWith(\"--gtest_filter\"))) Module.arguments.push(\"--gtest_filter=-${_skipped}\");\n")
  # The page's links and settings files (none), which the engine refers to.
  add_executable(quibbet_web_tests EXCLUDE_FROM_ALL ${WEB_TEST_SOURCES}
    src/platform/web/WebServices.cpp src/platform/web/WebSettings.cpp)
  target_link_libraries(quibbet_web_tests PRIVATE quibbet_web_engine gtest gtest_main)
  target_include_directories(quibbet_web_tests PRIVATE tests)
  target_compile_definitions(quibbet_web_tests PRIVATE QUIBBET_TEST_DIR="/tests")
  # The tests' own code needs no full optimisation (the engine keeps the page's), which
  # shortens the build on CI's two cores; the link still optimises the whole.
  target_compile_options(quibbet_web_tests PRIVATE -O1)
  set_target_properties(quibbet_web_tests PROPERTIES SUFFIX ".cjs")  # the repository's package.json makes .js a module
  target_link_options(quibbet_web_tests PRIVATE -fexceptions -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/tests/fixtures@/tests/fixtures"
    "SHELL:--pre-js ${CMAKE_BINARY_DIR}/web-tests-args.js")
  set_property(TARGET quibbet_web_tests APPEND PROPERTY LINK_DEPENDS "${CMAKE_BINARY_DIR}/web-tests-args.js")
endif()
