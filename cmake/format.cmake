# clang-format over the project's own C++ sources: every .cpp and .h of model/, tool/,
# platform/, tests/, fuzz/ and bench/, and the freestanding stand-ins for C++ headers
# (platform/freestanding/include, whose names have no extension). Nothing of a build
# folder or of another project.
# usage: cmake -DCLANG_FORMAT=clang-format-14 -DMODE=check|fix -P cmake/format.cmake
#   check: names each file clang-format would change, and fails if there is one
#   fix:   rewrites them
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found: apt-get install clang-format-14")
endif()
get_filename_component(top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(patterns)
foreach(dir IN ITEMS model tool platform tests fuzz bench)
  list(APPEND patterns ${top}/${dir}/*.cpp ${top}/${dir}/*.h)
endforeach()
file(GLOB_RECURSE files ${patterns})
file(GLOB headers ${top}/platform/freestanding/include/*)
list(APPEND files ${headers})
list(SORT files)
list(REMOVE_DUPLICATES files)

if(MODE STREQUAL "fix")
  execute_process(COMMAND ${CLANG_FORMAT} -i --style=file ${files} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "clang-format failed")
  endif()
  return()
elseif(NOT MODE STREQUAL "check")
  message(FATAL_ERROR "MODE is check or fix, not '${MODE}'")
endif()

set(changed 0)
foreach(file IN LISTS files)
  execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run -Werror ${file}
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
  if(failed)
    file(RELATIVE_PATH name ${top} ${file})
    string(REGEX MATCHALL "\n[^\n]*: error: code should be clang-formatted" places "\n${errors}")
    list(LENGTH places count)
    set(places places)
    if(count EQUAL 1)
      set(places place)
    endif()
    message(STATUS "format-check: clang-format would change ${name}, in ${count} ${places}")
    math(EXPR changed "${changed} + 1")
  endif()
endforeach()
if(changed GREATER 0)
  message(FATAL_ERROR "format-check: clang-format would change ${changed} files (the target format rewrites them)")
endif()
message(STATUS "format-check: every file is as clang-format has it")
