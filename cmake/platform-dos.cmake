# MS-DOS: FCW.COM, one .COM program for the 8086 and every x86 after it, on IBM PCs and
# NEC PC-98s: the core in the subset of C and C++, with the DOS services and start-up,
# compiled as C by Debian's bcc; an entry in 8086 assembly (nasm); no C library (see
# cmake/bcc.cmake). Shift_JIS messages, as on a Japanese DOS. The host's g++ compiles the
# same sources as C++ besides, to check them (with every warning in the ci-dos build: bcc
# takes no such flags); nothing of that goes into FCW.COM. (What each keyword means:
# cmake/platforms.cmake; what the scripts need of it: tests/dos/platform.txt.)
fcw_platform(
  SOURCES platform/dos/services.cpp
  # dos_start, which entry.asm calls, calls fcw_main: there is no main.
  MAIN platform/dos/startup.cpp
  ENCODINGS shift_jis
  # The program is made by the rules of fcw_platform_targets, not by the C++ compiler.
  MAKES_PROGRAM
  TOOLCHAIN cmake/toolchain-dos.cmake
  # gcc's --param of the start-up's check compile (see below), which clang has no use
  # for; a flag that clang does not know at all would be an error to clang-tidy.
  TIDY_DROP --param=min-pagesize=0)

# The release archive is a FreeDOS package, FCW.ZIP: the package's description in
# APPINFO, the program in BIN, the documents in DOC\FCW (the manual as a Japanese DOS
# reads it, and the web page, for a machine with a browser beside the DOS one); 8.3
# names, deflated, as FDINST and FDNPKG install it or any unzip unpacks it onto C:\.
fcw_release(dos
  ARCHIVE FCW.ZIP TEXT:doc/FCW.LSM=APPINFO/FCW.LSM FILE:FCW.COM=BIN/FCW.COM TEXT932:doc/FCW.TXT=DOC/FCW/FCW.TXT
          TEXT:LICENSE=DOC/FCW/LICENSE.TXT BUILD:web/fcw.html=DOC/FCW/FCW.HTM)

macro(fcw_platform_targets)
  include(${PROJECT_SOURCE_DIR}/cmake/bcc.cmake)
  # The whole core is compiled, so that bcc sees every line of it; ld86 leaves out the
  # modules FCW.COM does not call (the UTF-8 messages).
  fcw_bcc_program(FCW.COM ENTRY platform/dos/entry.asm
    SOURCES ${fcw_model_sources} ${fcw_tool_sources} ${fcw_platform_sources} ${fcw_platform_main}
    INCLUDES ${PROJECT_SOURCE_DIR}/platform/dos/include ${PROJECT_SOURCE_DIR}/platform/freestanding/include
             ${PROJECT_SOURCE_DIR}
    DEFINES -DFCW_CONSOLE_SHIFT_JIS -DFCW_X86_16 -DFCW_REGISTER=register -DNDEBUG)
  # The start-up is compiled as C++ too, as the other sources are in fcw_platform. It
  # reads the command tail at offset 0x80 of the program's segment, where DOS puts it:
  # on the 8086 every address is memory, and gcc, which takes the first page for one
  # that no program may read, is told so.
  add_library(fcw_dos_start OBJECT ${fcw_platform_main})
  target_include_directories(fcw_dos_start PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fcw_dos_start PRIVATE --param=min-pagesize=0)
  set(fcw_program ${PROJECT_BINARY_DIR}/FCW.COM)
  set(fcw_program_map ${PROJECT_BINARY_DIR}/bcc-build/FCW.COM.map)
endmacro()
