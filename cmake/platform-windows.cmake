# Windows x64: fcw.exe, cross-compiled with MinGW-w64 and linked statically (see
# cmake/toolchain-windows.cmake). Shift_JIS messages, shown right on any console.
set(fcw_platform_sources platform/windows/services.cpp)
set(fcw_platform_main tool/main.cpp)
set(fcw_default_encoding shift_jis)
set(fcw_wide_pass_possible ON)

macro(fcw_platform_targets)
endmacro()
