# fcw_archive(NAME ENTRIES...): a target "archive" that makes NAME (fcw-<version>-<label>
# .zip or .tar.gz, or a name of its own such as FCW.ZIP) in the build folder, and sets
# fcw_archive_file to it. Each entry is
# TARGET:<target>=<name in the archive>, FILE:<file in the build folder>=<name>,
# TEXT:<source>=<name>, TEXT932:<source>=<name> (a text in code page 932),
# SOURCE:<source>=<name> (a file of the sources as it is: a text keeps its line feeds, as
# on Unix), or BUILD:<platform>/<file>=<name>: a file that platform's release build makes,
# made by a build of that platform inside this one (<platform>-build/, see
# cmake/sub-build.cmake). A name may hold folders (BIN/FCW.COM). Texts get CR LF line
# ends, and @FCW_VERSION@ and @FCW_DATE@ in them the version and the release date.
# An fcw-<version>-<label> archive holds its entries in a folder of that name, so that
# unpacking it makes one folder, as users expect; a name in capitals (a FreeDOS
# package, whose installers take its APPINFO/, BIN/ and DOC/ at the top) holds them as
# they are named.
# Entries carry the release time (see the top CMakeLists.txt) and nothing of the machine
# that made them (cmake -E tar would store the files' access and change times): an
# executable is stored as mode 0755, any other file as 0644, so the archive's bytes
# depend on its contents alone and an executable stays one when it is unpacked. Needs
# perl and its IO::Compress (and Archive::Tar for a .tar.gz).
include(${CMAKE_CURRENT_LIST_DIR}/sub-build.cmake)

function(fcw_archive name)
  string(REGEX REPLACE "\\.(zip|ZIP|tar\\.gz)$" "" stem ${name})
  set(stage ${PROJECT_BINARY_DIR}/${stem})
  set(top ${stem}/)
  if(name MATCHES "^[A-Z0-9_]+\\.ZIP$")
    set(top "")
  endif()
  set(commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} COMMAND ${CMAKE_COMMAND} -E make_directory ${stage})
  set(names)
  set(depends)
  set(sub_builds)
  foreach(entry IN LISTS ARGN)
    if(NOT entry MATCHES "^([A-Z0-9]+):([^=]+)=(.+)$")
      message(FATAL_ERROR "fcw_archive(${name}): '${entry}' is no KIND:FROM=NAME")
    endif()
    set(kind ${CMAKE_MATCH_1})
    set(from ${CMAKE_MATCH_2})
    set(to ${top}${CMAKE_MATCH_3})
    list(APPEND names ${to})
    get_filename_component(folder ${to} DIRECTORY)
    if(folder)
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/${folder})
    endif()
    if(kind STREQUAL "TARGET")
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${from}> ${stage}/${to})
      list(APPEND depends ${from})
    elseif(kind STREQUAL "FILE")
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/${from} ${stage}/${to})
      list(APPEND depends ${PROJECT_BINARY_DIR}/${from})
    elseif(kind STREQUAL "SOURCE")
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${from} ${stage}/${to})
      list(APPEND depends ${PROJECT_SOURCE_DIR}/${from})
    elseif(kind STREQUAL "BUILD")
      string(REGEX MATCH "^([^/]+)/(.+)$" matched "${from}")
      set(platform ${CMAKE_MATCH_1})
      list(APPEND sub_builds ${platform})
      list(APPEND sub_build_${platform} ${CMAKE_MATCH_2})
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/${platform}-build/${CMAKE_MATCH_2}
           ${stage}/${to})
      list(APPEND depends ${PROJECT_BINARY_DIR}/${platform}-build/${CMAKE_MATCH_2})
    elseif(kind STREQUAL "TEXT" OR kind STREQUAL "TEXT932")
      set(encoding utf-8)
      if(kind STREQUAL "TEXT932")
        set(encoding cp932)
      endif()
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${from} -DOUT=${stage}/${to}
           -DENCODING=${encoding} -DVERSION=${PROJECT_VERSION} -DEPOCH=${fcw_release_time} -P ${PROJECT_SOURCE_DIR}/cmake/dist-text.cmake)
      list(APPEND depends ${PROJECT_SOURCE_DIR}/${from})
    else()
      message(FATAL_ERROR "fcw_archive(${name}): '${entry}': no entry is of the kind ${kind}")
    endif()
  endforeach()
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
            perl ${PROJECT_SOURCE_DIR}/cmake/archive.pl ${PROJECT_BINARY_DIR}/${name} ${fcw_release_time} ${names}
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/dist-text.cmake ${PROJECT_SOURCE_DIR}/cmake/archive.pl
    COMMENT "Making ${name}"
    VERBATIM)
  add_custom_target(archive DEPENDS ${PROJECT_BINARY_DIR}/${name})
  list(REMOVE_DUPLICATES sub_builds)
  foreach(platform IN LISTS sub_builds)
    fcw_sub_build(${platform} ${sub_build_${platform}})
    add_dependencies(archive ${platform}_build)
  endforeach()
  set(fcw_archive_file ${PROJECT_BINARY_DIR}/${name} PARENT_SCOPE)
endfunction()
