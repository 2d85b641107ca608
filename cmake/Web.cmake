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
  "/src/platform/(app/(Window|WindowX11|Program|Demo)|audio/SdlAudio|input/SdlInput|render/Offscreen|storage/SqliteSettings|services/SystemLinks)\\.cpp$")
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "/src/platform/web/")
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
  src/core/*.cpp src/toys/*.cpp src/customization/*.cpp src/views/*.cpp)

add_library(quibbet_web_engine OBJECT ${PLATFORM_SOURCES} ${GAME_SOURCES} "${QUIBBET_FONT_CPP}")
target_include_directories(quibbet_web_engine PUBLIC src)
target_include_directories(quibbet_web_engine SYSTEM PUBLIC "${WEB_INCLUDE_DIR}")
target_compile_definitions(quibbet_web_engine PUBLIC QUIBBET_CONTENT_DIR="/content")

add_executable(quibbet ${WEB_SOURCES})
target_link_libraries(quibbet PRIVATE quibbet_web_engine)
set_target_properties(quibbet PROPERTIES OUTPUT_NAME index SUFFIX ".html")
target_link_options(quibbet PRIVATE ${WEB_LINK_OPTIONS}
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/src/platform/web/shell.html"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/settings.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content")
set_property(TARGET quibbet APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/web/shell.html")
