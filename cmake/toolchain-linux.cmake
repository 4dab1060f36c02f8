# The static Linux build (the release build "linux" of the POSIX platform): the same
# sources, compiled by the host's g++ against musl's C headers and start files (Debian's
# musl-tools and musl-dev: its musl-gcc runs the compiler named by REALGCC with them) and
# linked statically with musl's libc.a, into one binary that needs no library and no
# dynamic loader: it runs on any x86-64 Linux.
#
# There is no C++ library: the freestanding stand-ins give <cstdint> and <cstddef> (and
# a <string.h> of the standard declarations, which musl's libc.a defines); nothing uses
# exceptions, RTTI or guarded statics. The C driver links (a C++ driver adds libstdc++,
# built for glibc), stripped (-s): a release binary, and no build path in it.
#
# Every path is quoted where it goes into a command line, so a folder whose name has
# blanks or apostrophes builds as well.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(FCW_MUSL_GCC NAMES musl-gcc x86_64-linux-musl-gcc REQUIRED DOC "musl's gcc wrapper (Debian's musl-tools)")
find_program(FCW_MUSL_CXX NAMES g++ REQUIRED)
find_program(FCW_MUSL_CC NAMES gcc REQUIRED)
set(CMAKE_CXX_COMPILER "${FCW_MUSL_CXX}")
get_filename_component(fcw_musl_freestanding "${CMAKE_CURRENT_LIST_DIR}/../platform/freestanding/include" ABSOLUTE)

# The kernel's own headers (<linux/magic.h>: the file systems' numbers), which serve any C
# library, from Debian's linux-libc-dev: a folder of links to them alone, looked in after
# musl's, so that none of glibc's headers can be found.
set(fcw_kernel_headers "${CMAKE_BINARY_DIR}/kernel-headers")
file(MAKE_DIRECTORY "${fcw_kernel_headers}")
foreach(dir linux asm asm-generic)
  set(from /usr/include/${dir})
  if(dir STREQUAL "asm")
    set(from /usr/include/x86_64-linux-gnu/asm)
  endif()
  if(NOT EXISTS "${fcw_kernel_headers}/${dir}")
    file(CREATE_LINK "${from}" "${fcw_kernel_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

# The rules themselves carry what every compile and link needs, each path quoted: a
# preset's CMAKE_CXX_FLAGS (the warnings block's) would take the place of flags given
# as CMAKE_CXX_FLAGS_INIT.
set(CMAKE_CXX_COMPILE_OBJECT
    "env \"REALGCC=<CMAKE_CXX_COMPILER>\" \"${FCW_MUSL_GCC}\" -nostdinc++ -isystem \"${fcw_musl_freestanding}\" -idirafter \"${fcw_kernel_headers}\" -fno-threadsafe-statics <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")
set(CMAKE_CXX_LINK_EXECUTABLE
    "env \"REALGCC=${FCW_MUSL_CC}\" \"${FCW_MUSL_GCC}\" -static -s <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
