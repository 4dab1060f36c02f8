# The web page's module: WebAssembly (wasm32), built by clang with wasm-ld (Debian's
# clang-14 and lld-14), freestanding like the MS-DOS build: no C or C++ library, no
# emscripten runtime. The page instantiates the module itself. (The compile options of
# a freestanding build are the platform's: cmake/platform-web.cmake.)
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
find_program(FCW_CLANG NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER ${FCW_CLANG})
set(CMAKE_CXX_COMPILER_TARGET wasm32)
# Static libraries of wasm objects need LLVM's archiver for their symbol index.
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Release flags: small code" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -Wl,--no-entry -Wl,--gc-sections -Wl,--strip-all")
