# The web: fcw.html, one self-contained page that runs the tool in the browser, on files
# the user chooses, locally (nothing is uploaded). The tool is a WebAssembly module (see
# cmake/toolchain-web.cmake) embedded in the page; its file services work on one file
# held in memory, and its messages are UTF-8. (What each keyword means:
# cmake/platforms.cmake; what the scripts need of it: tests/web/platform.txt.)
fcw_platform(
  SOURCES platform/web/services.cpp platform/freestanding/runtime.cpp
  MAIN platform/web/module.cpp
  ENCODINGS utf-8
  TOOLCHAIN cmake/toolchain-web.cmake
  # No C or C++ library: the freestanding headers stand in for the few it uses. Only
  # what the page calls is seen from outside the module.
  COMPILE_OPTIONS -ffreestanding -fvisibility=hidden -nostdinc++ -isystem ${fcw_top}/platform/freestanding/include)

fcw_release(web
  ARCHIVE web.zip FILE:fcw.html=fcw.html TEXT:LICENSE=LICENSE.txt)

macro(fcw_platform_targets)
  set_target_properties(fcw PROPERTIES SUFFIX .wasm)
  # The page, with the module in it as base64.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/fcw.html
    COMMAND perl ${PROJECT_SOURCE_DIR}/cmake/web-page.pl $<TARGET_FILE:fcw> ${PROJECT_SOURCE_DIR}/platform/web/fcw.html
            ${PROJECT_VERSION} ${PROJECT_BINARY_DIR}/fcw.html
    DEPENDS fcw ${PROJECT_SOURCE_DIR}/platform/web/fcw.html ${PROJECT_SOURCE_DIR}/cmake/web-page.pl
    COMMENT "Making fcw.html"
    VERBATIM)
  add_custom_target(page ALL DEPENDS ${PROJECT_BINARY_DIR}/fcw.html)
endmacro()
