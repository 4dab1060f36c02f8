# Windows x64: fcw.exe, cross-compiled with MinGW-w64 and linked statically (see
# cmake/toolchain-windows.cmake). Its entry point takes the arguments in UTF-16; the
# messages are kept in UTF-8 and shown as UTF-16 on a console, in code page 932 in a file
# or pipe.
set(fcw_platform_sources platform/windows/services.cpp platform/windows/wide.cpp)
set(fcw_platform_main platform/windows/main.cpp)
set(fcw_encodings utf-8)
set(fcw_wide_pass_possible ON)

macro(fcw_platform_targets)
  # wmain is the entry point; the PE header carries no time, so two builds of one
  # commit are the same bytes.
  target_link_options(fcw PRIVATE -municode LINKER:--no-insert-timestamp)
  # The release archive, with the web page beside the tool.
  fcw_web_page()
  fcw_archive(fcw-${PROJECT_VERSION}-windows TARGET:fcw=fcw.exe TEXT:doc/README-windows.txt=README.txt
              TEXT:LICENSE=LICENSE.txt FILE:web-page/fcw.html=fcw.html)
  add_dependencies(archive web_page)
endmacro()
