# The platforms, as the build sees them: each is cmake/platform-<name>.cmake, and nothing
# else in the build names one. (What only the scripts need of a platform, the packages
# its suites need, its workflows, its lint builds, what the reproducible suite compares,
# is in tests/<name>/platform.txt, read by scripts/platforms.py.)
#
# Included by CMakeLists.txt before project(): it reads every platform file, takes the
# platform of FCW_PLATFORM (the one declared DEFAULT when it is not set) and the release
# build of FCW_RELEASE (the platform's first when it is not set), includes that
# platform's file for the build, and sets the toolchain file they declare.
#
# A platform file holds three things:
#
#   fcw_platform(...)           what the platform's program is made of:
#     SOURCES <file>...         its services, behind tool/platform.h (the fcw_platform library)
#     MAIN <file>               its entry point, which calls fcw_main (never empty: the
#                               executable needs a source)
#     ENCODINGS <encoding>...   the encodings its messages may take; the first is the default
#     MAKES_PROGRAM             fcw_platform_targets makes the program (and sets fcw_program),
#                               not the C++ compiler
#     DEFAULT                   the platform of a build that names none (one platform only)
#     TOOLCHAIN <file>          its toolchain file, for a build for another system; a build
#                               for this machine needs none
#     COMPILE_OPTIONS <opt>...  options for the compiles of its program (the core, its
#                               services, its entry point), not of the tests' helpers or of
#                               the unit tests (not the toolchain's flags either, which reach
#                               the link as well)
#     TIDY_ARGS <arg>...        what clang-tidy is told besides the compile command (the
#                               target, say)
#     TIDY_DROP <flag>...       flags of its compiler that clang does not know, taken out of
#                               the compile command clang-tidy reads (cmake/clang-tidy.py)
#     TIDY_CXX_HEADERS          clang-tidy is also given the compiler's own C++ headers,
#                               which clang does not find for a cross compiler
#
#   fcw_release(<preset> ...)   one release build, made by that configure and workflow
#                               preset (the first is the platform's default):
#     TOOLCHAIN <file>          its toolchain file, when not the platform's
#     ARCHIVE <label>.<zip|tar.gz> <entry>...
#                               its release archive, fcw-<version>-<label>.<zip|tar.gz>,
#                               made by the target "archive" (entries: cmake/archive.cmake);
#                               a name in capitals (FCW.ZIP) is the archive's whole name, as a
#                               FreeDOS package is named for the package
#     Any release but the first is chosen by its presets with FCW_RELEASE=<preset>.
#
#   macro(fcw_platform_targets) what it adds to the build once the core's targets exist:
#                               output name, link options, install rules, what is made from
#                               the binary.
cmake_policy(VERSION 3.25)
get_filename_component(fcw_top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The version is the project's, in CMakeLists.txt (the archives' names take it), read
# here since project() comes after.
file(STRINGS ${fcw_top}/CMakeLists.txt project_line REGEX "^project\\(fcw VERSION ")
string(REGEX MATCH "VERSION ([0-9.]+)" matched "${project_line}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "CMakeLists.txt: no project(fcw VERSION ...)")
endif()
set(fcw_version ${CMAKE_MATCH_1})

set(fcw_platform_options DEFAULT MAKES_PROGRAM TIDY_CXX_HEADERS)
set(fcw_platform_values MAIN TOOLCHAIN)
set(fcw_platform_lists SOURCES ENCODINGS COMPILE_OPTIONS TIDY_ARGS TIDY_DROP)

# fcw_platform(...): sets fcw_platform_<key> (lower case) in the file that calls it.
function(fcw_platform)
  cmake_parse_arguments(PARSE_ARGV 0 arg "${fcw_platform_options}" "${fcw_platform_values}" "${fcw_platform_lists}")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: fcw_platform() takes no ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(key IN ITEMS MAIN ENCODINGS)
    if(NOT arg_${key})
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: fcw_platform() needs ${key}")
    endif()
  endforeach()
  foreach(key IN LISTS fcw_platform_options fcw_platform_values fcw_platform_lists)
    string(TOLOWER ${key} name)
    set(fcw_platform_${name} "${arg_${key}}" PARENT_SCOPE)
  endforeach()
endfunction()

# fcw_release(PRESET ...): adds PRESET to fcw_releases and sets fcw_release_<PRESET>_<key>.
function(fcw_release preset)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TOOLCHAIN" "ARCHIVE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: fcw_release(${preset}) takes no ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_ARCHIVE)
    list(POP_FRONT arg_ARCHIVE label)
    if(label MATCHES "^[A-Z0-9_]+\\.ZIP$")
      set(file ${label})
    elseif(label MATCHES "^[A-Za-z0-9_-]+\\.(zip|tar\\.gz)$")
      set(file fcw-${fcw_version}-${label})
    else()
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: fcw_release(${preset}): the archive's name is "
                          "<label>.zip, <label>.tar.gz or NAME.ZIP, not '${label}'")
    endif()
    set(fcw_release_${preset}_archive_file ${file} PARENT_SCOPE)
    set(fcw_release_${preset}_archive_entries "${arg_ARCHIVE}" PARENT_SCOPE)
  endif()
  set(fcw_release_${preset}_toolchain "${arg_TOOLCHAIN}" PARENT_SCOPE)
  set(fcw_releases ${fcw_releases} ${preset} PARENT_SCOPE)
endfunction()

# fcw_platform_is_default(NAME OUT): whether cmake/platform-NAME.cmake declares DEFAULT.
# Its declarations stay in the function's scope; its macro is defined too, until the
# build includes its own platform's file, last.
function(fcw_platform_is_default name out)
  set(fcw_releases)
  include(${fcw_top}/cmake/platform-${name}.cmake)
  if(NOT fcw_releases)
    message(FATAL_ERROR "cmake/platform-${name}.cmake: no fcw_release()")
  endif()
  set(${out} "${fcw_platform_default}" PARENT_SCOPE)
endfunction()

# The platforms are the files cmake/platform-*.cmake.
file(GLOB fcw_platform_files RELATIVE ${fcw_top}/cmake ${fcw_top}/cmake/platform-*.cmake)
set(fcw_platforms)
set(fcw_default_platform)
foreach(file IN LISTS fcw_platform_files)
  string(REGEX REPLACE "^platform-(.*)\\.cmake$" "\\1" name ${file})
  list(APPEND fcw_platforms ${name})
  fcw_platform_is_default(${name} is_default)
  if(is_default)
    if(fcw_default_platform)
      message(FATAL_ERROR "cmake/${file}: ${fcw_default_platform} is already the DEFAULT platform")
    endif()
    set(fcw_default_platform ${name})
  endif()
endforeach()
if(NOT fcw_default_platform)
  message(FATAL_ERROR "No platform is declared DEFAULT (cmake/platform-*.cmake)")
endif()

set(FCW_PLATFORM ${fcw_default_platform} CACHE STRING "The system to build for: one of ${fcw_platforms}")
set_property(CACHE FCW_PLATFORM PROPERTY STRINGS ${fcw_platforms})
if(NOT FCW_PLATFORM IN_LIST fcw_platforms)
  message(FATAL_ERROR "FCW_PLATFORM is '${FCW_PLATFORM}'; it must be one of: ${fcw_platforms}")
endif()
# The chosen platform's declarations, and its macro, at the top of the build.
macro(fcw_platform_targets)
endmacro()
set(fcw_releases)
include(${fcw_top}/cmake/platform-${FCW_PLATFORM}.cmake)
set(FCW_RELEASE "" CACHE STRING "Which of the platform's release builds this is (empty: its first)")
if(FCW_RELEASE STREQUAL "")
  list(GET fcw_releases 0 fcw_release)
else()
  set(fcw_release ${FCW_RELEASE})
endif()
if(NOT fcw_release IN_LIST fcw_releases)
  message(FATAL_ERROR "FCW_RELEASE is '${FCW_RELEASE}'; the ${FCW_PLATFORM} platform's are: ${fcw_releases}")
endif()
set(fcw_toolchain ${fcw_release_${fcw_release}_toolchain})
if(NOT fcw_toolchain)
  set(fcw_toolchain ${fcw_platform_toolchain})
endif()
# A toolchain file given on the command line, or kept in the cache, is left as it is.
if(fcw_toolchain AND NOT DEFINED CMAKE_TOOLCHAIN_FILE)
  set(CMAKE_TOOLCHAIN_FILE ${fcw_top}/${fcw_toolchain} CACHE FILEPATH "The toolchain of the ${FCW_PLATFORM} platform")
endif()
