# The platforms. Each is declared once, in cmake/platform-<name>.cmake, and nothing else
# in the build or the scripts names one: they find them here.
#
# Included by CMakeLists.txt before project(): it reads every platform file, takes the
# platform of FCW_PLATFORM (the one declared DEFAULT when it is not set) and the release
# build of FCW_RELEASE (the platform's first when it is not set), includes that
# platform's file for the build, and sets the toolchain file they declare.
#
# Run as a script, it prints every declaration as bash assignments, which scripts/test,
# scripts/lint.sh, scripts/mutate.sh and tests/reproducible.sh read:
#   declarations=$(cmake -P cmake/platforms.cmake) && eval "$declarations"
# gives fcw_version, fcw_platforms, fcw_<platform>_<key> for each key of fcw_platform()
# below (lower case), fcw_<platform>_releases, fcw_<platform>_build_needs (what its
# release builds need: NEEDS, with perl for an archive and the NEEDS of a platform whose
# file an archive takes), and for the release builds of all platforms together
# fcw_releases, fcw_release_artefacts, fcw_release_archived and fcw_release_copies (see
# the end of this file).
#
# A platform file holds three things:
#
#   fcw_platform(...)           what the platform is, and what its builds and suites need:
#     SOURCES <file>...         its services, behind tool/platform.h (the fcw_platform library)
#     MAIN <file>               its entry point, which calls fcw_main (never empty: the
#                               executable needs a source)
#     ENCODINGS <encoding>...   the encodings its messages may take; the first is the default
#     WIDE_PASS                 the AVX2 record pass can be built for it
#     MAKES_PROGRAM             fcw_platform_targets makes the program (and sets fcw_program),
#                               not the C++ compiler
#     DEFAULT                   the platform of a build that names none (one platform only)
#     TOOLCHAIN <file>          its toolchain file, for a cross build
#     COMPILE_OPTIONS <opt>...  options for all of its compiles (not the toolchain's flags,
#                               which reach the link as well)
#     NEEDS <package:probe>...  the Debian packages its toolchain needs, each with the
#                               command (or, starting with /, the file or glob) that shows
#                               it is there, as scripts/test's needs takes them
#     TEST_NEEDS <...>          what its tested workflows need besides (test libraries,
#                               emulators, a browser)
#     WORKFLOWS <preset>...     its tested workflow presets: its suite in scripts/test runs
#                               them in turn
#     FIGURES <command>...      run by its suite after the workflows; it prints figures,
#                               which nothing compares
#     MUTANT_WORKFLOWS <...>    the workflows scripts/mutate.sh runs for a mutant of this
#                               platform (its WORKFLOWS when not given)
#     PACKAGE_CHECK <command>   run by the package suite after the platform's first release
#                               workflow: what a user installs
#     PACKAGE_NEEDS <...>       what that check needs besides the toolchain
#     LINT <preset>...          the workflow presets that build it with clang-tidy
#                               (lint-<name> when not given)
#     LINT_NEEDS <...>          what those builds need besides the toolchain
#     TIDY_ARGS <arg>...        what clang-tidy is told besides the compile command (the
#                               target, or a warning about flags it does not know)
#     TIDY_CXX_HEADERS          clang-tidy is also given the compiler's own C++ headers,
#                               which clang does not find for a cross compiler
#     C_SUBSET <folder>...      folders of its sources written in the subset of C and C++
#                               (see HACKING.md): cppcheck leaves their C casts alone
#
#   fcw_release(<preset> ...)   one release build, made by that configure and workflow
#                               preset (the first is the platform's default):
#     TOOLCHAIN <file>          its toolchain file, when not the platform's
#     NEEDS <package:probe>...  the Debian packages its toolchain needs besides the
#                               platform's NEEDS, as fcw_platform() takes them
#     ARTEFACTS <file>...       what it leaves in build/<preset>/ that must be the same bytes
#                               from one build to the next (the reproducible suite)
#     ARCHIVE <label>.<zip|tar.gz> <entry>...
#                               its release archive, fcw-<version>-<label>.<zip|tar.gz>,
#                               made by the target "archive" (entries: cmake/archive.cmake);
#                               a name in capitals (FCW.ZIP) is the archive's whole name, as a
#                               FreeDOS package is named for the package
#     Any release but the first is chosen by its presets with FCW_RELEASE=<preset>.
#
#   macro(fcw_platform_targets) what it adds to the build once the core's targets exist:
#                               output name, link options, install rules, what is made from
#                               the binary. Scripts never call it.
cmake_policy(VERSION 3.25)
get_filename_component(fcw_top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The version is the project's, in CMakeLists.txt (the archives' names take it).
file(STRINGS ${fcw_top}/CMakeLists.txt project_line REGEX "^project\\(fcw VERSION ")
string(REGEX MATCH "VERSION ([0-9.]+)" matched "${project_line}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "CMakeLists.txt: no project(fcw VERSION ...)")
endif()
set(fcw_version ${CMAKE_MATCH_1})

set(fcw_platform_options DEFAULT WIDE_PASS MAKES_PROGRAM TIDY_CXX_HEADERS)
set(fcw_platform_values MAIN TOOLCHAIN)
set(fcw_platform_lists SOURCES ENCODINGS COMPILE_OPTIONS NEEDS TEST_NEEDS WORKFLOWS FIGURES MUTANT_WORKFLOWS
    PACKAGE_CHECK PACKAGE_NEEDS LINT LINT_NEEDS TIDY_ARGS C_SUBSET)
set(fcw_release_values TOOLCHAIN)
set(fcw_release_lists NEEDS ARTEFACTS ARCHIVE)

# fcw_platform(...): sets fcw_platform_<key> (lower case) in the file that calls it.
function(fcw_platform)
  cmake_parse_arguments(PARSE_ARGV 0 arg "${fcw_platform_options}" "${fcw_platform_values}" "${fcw_platform_lists}")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: fcw_platform() takes no ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(key IN ITEMS MAIN ENCODINGS WORKFLOWS)
    if(NOT arg_${key})
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: fcw_platform() needs ${key}")
    endif()
  endforeach()
  # An option is ON or empty, so that a script reads it as a word or none.
  foreach(key IN LISTS fcw_platform_options)
    if(arg_${key})
      set(arg_${key} ON)
    else()
      set(arg_${key} "")
    endif()
  endforeach()
  foreach(key IN LISTS fcw_platform_options fcw_platform_values fcw_platform_lists)
    string(TOLOWER ${key} name)
    set(fcw_platform_${name} "${arg_${key}}" PARENT_SCOPE)
  endforeach()
endfunction()

# fcw_release(PRESET ...): adds PRESET to fcw_releases and sets fcw_release_<PRESET>_<key>.
function(fcw_release preset)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "${fcw_release_values}" "${fcw_release_lists}")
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
  set(fcw_release_${preset}_needs "${arg_NEEDS}" PARENT_SCOPE)
  set(fcw_release_${preset}_artefacts "${arg_ARTEFACTS}" PARENT_SCOPE)
  set(fcw_releases ${fcw_releases} ${preset} PARENT_SCOPE)
endfunction()

# fcw_read_platform(NAME): the declarations of cmake/platform-NAME.cmake, as
# fcw_<NAME>_<key> and fcw_<NAME>_releases in the caller's scope, with those of each
# release (fcw_release_<preset>_<key>). Its macro is defined too, and stays defined until
# another platform file is read: the build includes its own platform's file last.
function(fcw_read_platform name)
  set(fcw_releases)
  include(${fcw_top}/cmake/platform-${name}.cmake)
  if(NOT fcw_releases)
    message(FATAL_ERROR "cmake/platform-${name}.cmake: no fcw_release()")
  endif()
  if(NOT fcw_platform_lint)
    set(fcw_platform_lint lint-${name})
  endif()
  if(NOT fcw_platform_mutant_workflows)
    set(fcw_platform_mutant_workflows ${fcw_platform_workflows})
  endif()
  foreach(key IN LISTS fcw_platform_options fcw_platform_values fcw_platform_lists)
    string(TOLOWER ${key} key)
    set(fcw_${name}_${key} "${fcw_platform_${key}}" PARENT_SCOPE)
  endforeach()
  set(fcw_${name}_releases ${fcw_releases} PARENT_SCOPE)
  foreach(preset IN LISTS fcw_releases)
    foreach(key IN ITEMS toolchain needs artefacts archive_file archive_entries)
      set(fcw_release_${preset}_${key} "${fcw_release_${preset}_${key}}" PARENT_SCOPE)
    endforeach()
  endforeach()
endfunction()

# The platforms are the files cmake/platform-*.cmake.
file(GLOB fcw_platform_files RELATIVE ${fcw_top}/cmake ${fcw_top}/cmake/platform-*.cmake)
set(fcw_platforms)
set(fcw_default_platform)
set(fcw_all_releases)
foreach(file IN LISTS fcw_platform_files)
  string(REGEX REPLACE "^platform-(.*)\\.cmake$" "\\1" name ${file})
  if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "cmake/${file}: a platform's name is a word in lower case (letters, digits, _)")
  endif()
  # A platform's suite in scripts/test has the platform's name: it must not be one of the
  # other suites' (FCW_SUITES would choose both, and one log would overwrite the other).
  if(name MATCHES "^(package|fuzz|lint|reproducible)$")
    message(FATAL_ERROR "cmake/${file}: '${name}' is the name of another suite of scripts/test")
  endif()
  list(APPEND fcw_platforms ${name})
  fcw_read_platform(${name})
  foreach(preset IN LISTS fcw_${name}_releases)
    if(preset IN_LIST fcw_all_releases)
      message(FATAL_ERROR "cmake/${file}: fcw_release(${preset}): another platform has a release build of that name")
    endif()
    list(APPEND fcw_all_releases ${preset})
  endforeach()
  if(fcw_${name}_default)
    if(fcw_default_platform)
      message(FATAL_ERROR "cmake/${file}: ${fcw_default_platform} is already the DEFAULT platform")
    endif()
    set(fcw_default_platform ${name})
  endif()
endforeach()
if(NOT fcw_default_platform)
  message(FATAL_ERROR "No platform is declared DEFAULT (cmake/platform-*.cmake)")
endif()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # The build: the chosen platform and release build.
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
  return()
endif()

# The script: every declaration as bash assignments, each word quoted.
function(fcw_bash_words out)
  set(words)
  foreach(word IN LISTS ARGN)
    string(REPLACE "'" "'\\''" word "${word}")
    string(APPEND words " '${word}'")
  endforeach()
  string(STRIP "${words}" words)
  set(${out} "${words}" PARENT_SCOPE)
endfunction()
function(fcw_bash_array name)
  fcw_bash_words(words ${ARGN})
  string(APPEND fcw_text "${name}=(${words})\n")
  set(fcw_text "${fcw_text}" PARENT_SCOPE)
endfunction()

set(fcw_text "")
fcw_bash_array(fcw_version ${fcw_version})
fcw_bash_array(fcw_platforms ${fcw_platforms})
set(all_releases)
set(all_artefacts)
set(all_archived)
set(all_copies)
foreach(name IN LISTS fcw_platforms)
  foreach(key IN LISTS fcw_platform_options fcw_platform_values fcw_platform_lists)
    string(TOLOWER ${key} key)
    fcw_bash_array(fcw_${name}_${key} ${fcw_${name}_${key}})
  endforeach()
  fcw_bash_array(fcw_${name}_releases ${fcw_${name}_releases})
  # What its release builds need: its toolchain and each release's own, perl for an
  # archive, and the toolchain of each platform whose release build an archive takes a
  # file from.
  set(build_needs ${fcw_${name}_needs})
  foreach(preset IN LISTS fcw_${name}_releases)
    list(APPEND build_needs ${fcw_release_${preset}_needs})
    if(fcw_release_${preset}_archive_file)
      list(APPEND build_needs perl:perl)
    endif()
    foreach(entry IN LISTS fcw_release_${preset}_archive_entries)
      if(entry MATCHES "^BUILD:([^/]+)/")
        list(APPEND build_needs ${fcw_${CMAKE_MATCH_1}_needs})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES build_needs)
  fcw_bash_array(fcw_${name}_build_needs ${build_needs})
  foreach(preset IN LISTS fcw_${name}_releases)
    list(APPEND all_releases ${preset})
    foreach(file IN LISTS fcw_release_${preset}_artefacts)
      list(APPEND all_artefacts build/${preset}/${file})
    endforeach()
    if(fcw_release_${preset}_archive_file)
      list(APPEND all_archived ${preset})
      list(APPEND all_artefacts build/${preset}/${fcw_release_${preset}_archive_file})
      # A file an archive takes from another platform's release build, which this build
      # makes inside its own folder (see cmake/archive.cmake): the same bytes as that
      # platform's own release build makes.
      foreach(entry IN LISTS fcw_release_${preset}_archive_entries)
        if(entry MATCHES "^BUILD:([^/]+)/([^=]+)=")
          set(other ${CMAKE_MATCH_1})
          set(file ${CMAKE_MATCH_2})
          if(NOT other IN_LIST fcw_platforms)
            message(FATAL_ERROR "cmake/platform-${name}.cmake: ${entry}: there is no platform ${other}")
          endif()
          list(GET fcw_${other}_releases 0 other_release)
          list(APPEND all_copies build/${preset}/${other}-build/${file}=build/${other_release}/${file})
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()
fcw_bash_array(fcw_releases ${all_releases})
fcw_bash_array(fcw_release_artefacts ${all_artefacts})
fcw_bash_array(fcw_release_archived ${all_archived})
fcw_bash_array(fcw_release_copies ${all_copies})
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${fcw_text}")
