# MS-DOS: FCW.COM, one .COM program for the 8086 and every x86 after it, on IBM PCs and
# NEC PC-98s: the core in the subset of C and C++, with the DOS services and start-up,
# compiled as C by Debian's bcc; an entry in 8086 assembly (nasm); no C library (see
# cmake/bcc.cmake). Shift_JIS messages, as on a Japanese DOS. The host's g++ compiles the
# same sources as C++ besides, to check them; nothing of that goes into FCW.COM.
set(fcw_platform_sources platform/dos/services.cpp)
# dos_start, which entry.asm calls, calls fcw_main: there is no main.
set(fcw_platform_main platform/dos/startup.cpp)
set(fcw_encodings shift_jis)
set(fcw_wide_pass_possible OFF)
# The program is made by the rules below, not by the C++ compiler.
set(fcw_platform_makes_program ON)

include(${CMAKE_CURRENT_LIST_DIR}/bcc.cmake)

macro(fcw_platform_targets)
  # The whole core is compiled, so that bcc sees every line of it; ld86 leaves out what
  # FCW.COM does not call (the read-back, the UTF-8 messages).
  fcw_bcc_program(FCW.COM ENTRY platform/dos/entry.asm
    SOURCES ${fcw_model_sources} ${fcw_tool_sources} ${fcw_platform_sources} ${fcw_platform_main}
    INCLUDES ${PROJECT_SOURCE_DIR}/platform/dos/include ${PROJECT_SOURCE_DIR}/platform/freestanding/include
             ${PROJECT_SOURCE_DIR}
    DEFINES -DFCW_CONSOLE_SHIFT_JIS -DFCW_X86_16 -DFCW_REGISTER=register -DNDEBUG)
  # The start-up is compiled as C++ too, as the other sources are in fcw_platform.
  add_library(fcw_dos_start OBJECT ${fcw_platform_main})
  target_include_directories(fcw_dos_start PRIVATE ${PROJECT_SOURCE_DIR})
  set(fcw_program ${PROJECT_BINARY_DIR}/FCW.COM)
  set(fcw_program_map ${PROJECT_BINARY_DIR}/bcc-build/FCW.COM.map)
  # The release archive, with DOS's 8.3 names and its texts as a Japanese DOS reads them,
  # and the web page, for a machine with a browser beside the DOS one.
  fcw_web_page()
  fcw_archive(fcw-${PROJECT_VERSION}-dos FILE:FCW.COM=FCW.COM TEXT932:doc/FCW.TXT=FCW.TXT TEXT:LICENSE=LICENSE.TXT
              FILE:web-page/fcw.html=FCW.HTM)
  add_dependencies(archive web_page)
endmacro()
