# fcw_sub_build(PLATFORM FILE...): a target PLATFORM_build that builds PLATFORM's release
# build inside this build folder (PLATFORM-build/), as its first release preset builds it,
# with the toolchain its declarations give; FILE... are what this build takes from it.
# This is how the MS-DOS and Windows archives carry the web page. It needs that platform's
# toolchain.
include(ExternalProject)
function(fcw_sub_build platform)
  set(files)
  foreach(file IN LISTS ARGN)
    list(APPEND files ${PROJECT_BINARY_DIR}/${platform}-build/${file})
  endforeach()
  ExternalProject_Add(${platform}_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/${platform}-build
    CMAKE_ARGS -DFCW_PLATFORM=${platform} -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${files}
    # The sub-build knows when its sources changed.
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)
endfunction()
