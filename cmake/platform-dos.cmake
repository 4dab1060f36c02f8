# MS-DOS: FCW.COM, a .COM program for a 386 or later, built by the host's g++ in 16-bit
# mode with no C library (see cmake/toolchain-dos.cmake): the start-up, a small runtime
# and the INT 21h services are the tool's own. Shift_JIS messages, as on a Japanese DOS.
set(fcw_platform_sources platform/dos/services.cpp platform/dos/startup.cpp platform/freestanding/runtime.cpp)
set(fcw_platform_main tool/main.cpp)
set(fcw_encodings shift_jis)
set(fcw_wide_pass_possible OFF)

macro(fcw_platform_targets)
  set_target_properties(fcw PROPERTIES OUTPUT_NAME FCW SUFFIX .COM
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
  # The release archive, with DOS's 8.3 names and its texts as a Japanese DOS reads them,
  # and the web page, for a machine with a browser beside the DOS one.
  fcw_web_page()
  fcw_archive(fcw-${PROJECT_VERSION}-dos TARGET:fcw=FCW.COM TEXT932:doc/FCW.TXT=FCW.TXT TEXT:LICENSE=LICENSE.TXT
              FILE:web-page/fcw.html=FCW.HTM)
  add_dependencies(archive web_page)
endmacro()
