# Windows x64: fcw.exe, cross-compiled with MinGW-w64 and linked statically (see
# cmake/toolchain-windows.cmake). Its entry point takes the arguments in UTF-16; the
# messages are kept in UTF-8 and shown as UTF-16 on a console, in code page 932 in a file
# or pipe. (What each keyword means: cmake/platforms.cmake; what the scripts need of it:
# tests/windows/platform.txt.)
fcw_platform(
  SOURCES platform/windows/services.cpp platform/windows/wide.cpp
  MAIN platform/windows/main.cpp
  ENCODINGS utf-8
  TOOLCHAIN cmake/toolchain-windows.cmake
  # clang is told the target, and MinGW-w64's C++ headers, which it does not find itself.
  TIDY_ARGS --extra-arg=--target=x86_64-w64-mingw32
  TIDY_CXX_HEADERS)

# The release archive, with the web page beside the tool.
fcw_release(windows
  ARCHIVE windows.zip TARGET:fcw=fcw.exe TEXT:doc/README-windows.txt=README.txt TEXT:LICENSE=LICENSE.txt
          BUILD:web/fcw.html=fcw.html)

macro(fcw_platform_targets)
  # wmain is the entry point; the PE header carries no time, so two builds of one
  # commit are the same bytes. A release build is linked stripped (-s): MinGW-w64's
  # static C runtime brings its debug information, four fifths of the file.
  target_link_options(fcw PRIVATE -municode LINKER:--no-insert-timestamp $<$<CONFIG:Release>:-s>)
endmacro()
