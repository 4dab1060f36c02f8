# fcw_web_page(): the web page, fcw.html, built in a web build of its own inside this
# build folder (web-page/), so that the release archives of the other platforms can
# carry the page beside the tool. It needs the web build's toolchain (clang, wasm-ld).
include(ExternalProject)
function(fcw_web_page)
  ExternalProject_Add(web_page
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/web-page
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-web.cmake -DFCW_PLATFORM=web
               -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target page
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${PROJECT_BINARY_DIR}/web-page/fcw.html
    # The page's own build knows when its sources changed.
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)
endfunction()
