# MS-DOS .COM program: the host's g++ in 16-bit mode (code for a 386 or later, run in
# real mode), no C or C++ library, linked as a flat binary at origin 0x100.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE fcw_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)

set(CMAKE_CXX_FLAGS_INIT
  "-m16 -march=i386 -ffreestanding -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -mpreferred-stack-boundary=2 -mregparm=3 \
-fno-threadsafe-statics -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections \
-nostdinc -isystem ${fcw_gcc_include} -isystem ${CMAKE_CURRENT_LIST_DIR}/../platform/freestanding/include")
# Small code; and data aligned only as the ABI asks (not to 32 bytes for vectors).
set(CMAKE_CXX_FLAGS_RELEASE "-Os -malign-data=abi -DNDEBUG" CACHE STRING "Release flags: small code" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-m16 -nostdlib -static -Wl,--gc-sections -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/../platform/dos/com.ld")
