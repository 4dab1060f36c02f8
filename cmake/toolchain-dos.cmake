# MS-DOS: FCW.COM is made by Debian's bcc, nasm and ld86 (cmake/bcc.cmake), not by a
# compiler CMake drives. CMake's C++ compiler is the host's g++, which compiles the same
# sources as C++ only to check them.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i8086)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
