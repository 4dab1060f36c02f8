# The static Linux build (the release build "linux" of the POSIX platform): the same
# sources, compiled by the host's g++ against musl's C headers (Debian's musl-tools and
# musl-dev, through musl-gcc.specs) and linked statically with musl's libc.a, into one
# binary that needs no library and no dynamic loader: it runs on any x86-64 Linux.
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

find_file(FCW_MUSL_SPECS musl-gcc.specs PATHS /usr/lib/x86_64-linux-musl /usr/lib/musl/lib /usr/local/musl/lib
          NO_DEFAULT_PATH REQUIRED DOC "musl's specs for gcc (Debian's musl-tools)")
find_program(FCW_MUSL_CXX NAMES g++ REQUIRED)
find_program(FCW_MUSL_CC NAMES gcc REQUIRED)
set(CMAKE_CXX_COMPILER "${FCW_MUSL_CXX}")
get_filename_component(fcw_musl_freestanding "${CMAKE_CURRENT_LIST_DIR}/../platform/freestanding/include" ABSOLUTE)

# The rules themselves carry what every compile and link needs, each path quoted: a
# preset's CMAKE_CXX_FLAGS (the warnings block's) would take the place of flags given
# as CMAKE_CXX_FLAGS_INIT.
set(fcw_musl_compile "-specs \"${FCW_MUSL_SPECS}\" -nostdinc++ -isystem \"${fcw_musl_freestanding}\" -fno-threadsafe-statics")
set(CMAKE_CXX_COMPILE_OBJECT
    "<CMAKE_CXX_COMPILER> ${fcw_musl_compile} <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")
set(CMAKE_CXX_LINK_EXECUTABLE
    "\"${FCW_MUSL_CC}\" -specs \"${FCW_MUSL_SPECS}\" -static -s <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

