# The web: fcw.html, one self-contained page that runs the tool in the browser, on files
# the user chooses, locally (nothing is uploaded). The tool is a WebAssembly module (see
# cmake/toolchain-web.cmake) embedded in the page; its file services work on one file
# held in memory, and its messages are UTF-8.
set(fcw_platform_sources platform/web/services.cpp platform/freestanding/runtime.cpp)
set(fcw_platform_main platform/web/module.cpp)
set(fcw_encodings utf-8)
set(fcw_wide_pass_possible OFF)
# No C++ library: the freestanding headers stand in for the two it uses.
add_compile_options(-nostdinc++ -isystem ${PROJECT_SOURCE_DIR}/platform/freestanding/include)

macro(fcw_platform_targets)
  set_target_properties(fcw PROPERTIES SUFFIX .wasm)
  # The page, with the module in it as base64.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/fcw.html
    COMMAND ${CMAKE_COMMAND} -DWASM=$<TARGET_FILE:fcw> -DPAGE=${PROJECT_SOURCE_DIR}/platform/web/fcw.html
            -DOUT=${PROJECT_BINARY_DIR}/fcw.html -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/web-page.cmake
    DEPENDS fcw ${PROJECT_SOURCE_DIR}/platform/web/fcw.html ${PROJECT_SOURCE_DIR}/cmake/web-page.cmake
    COMMENT "Making fcw.html")
  add_custom_target(page ALL DEPENDS ${PROJECT_BINARY_DIR}/fcw.html)
  fcw_archive(fcw-${PROJECT_VERSION}-web FILE:fcw.html=fcw.html TEXT:LICENSE=LICENSE.txt)
  add_dependencies(archive page)
endmacro()
