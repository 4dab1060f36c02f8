# fcw_archive(NAME ENTRIES...): a target "archive" that makes ${NAME}.zip in the build
# folder. Each entry is TARGET:<target>=<name in the archive>, FILE:<file in the build
# folder>=<name>, TEXT:<source>=<name>, or TEXT932:<source>=<name> (a text in code page
# 932). Texts get CR LF line ends. Entries carry the release time (see the top
# CMakeLists.txt) and nothing of the machine that made them (cmake -E tar would store
# the files' access and change times), so the archive's bytes depend on its contents
# alone. Needs perl and its IO::Compress.
function(fcw_archive name)
  set(stage ${PROJECT_BINARY_DIR}/${name})
  set(commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} COMMAND ${CMAKE_COMMAND} -E make_directory ${stage})
  set(names)
  set(depends)
  foreach(entry IN LISTS ARGN)
    string(REGEX MATCH "^([A-Z0-9]+):([^=]+)=(.+)$" matched "${entry}")
    set(kind ${CMAKE_MATCH_1})
    set(from ${CMAKE_MATCH_2})
    set(to ${CMAKE_MATCH_3})
    list(APPEND names ${to})
    if(kind STREQUAL "TARGET")
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${from}> ${stage}/${to})
      list(APPEND depends ${from})
    elseif(kind STREQUAL "FILE")
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/${from} ${stage}/${to})
      list(APPEND depends ${PROJECT_BINARY_DIR}/${from})
    else()
      set(encoding utf-8)
      if(kind STREQUAL "TEXT932")
        set(encoding cp932)
      endif()
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${from} -DOUT=${stage}/${to}
           -DENCODING=${encoding} -P ${PROJECT_SOURCE_DIR}/cmake/dist-text.cmake)
      list(APPEND depends ${PROJECT_SOURCE_DIR}/${from})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.zip
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
            perl ${PROJECT_SOURCE_DIR}/cmake/zip.pl ${PROJECT_BINARY_DIR}/${name}.zip ${fcw_release_time} ${names}
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/dist-text.cmake ${PROJECT_SOURCE_DIR}/cmake/zip.pl
    COMMENT "Making ${name}.zip")
  add_custom_target(archive DEPENDS ${PROJECT_BINARY_DIR}/${name}.zip)
endfunction()
