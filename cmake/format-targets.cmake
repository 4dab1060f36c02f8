# The targets format-check (clang-format would change nothing; else it names the files
# and fails) and format (clang-format rewrites them), over the project's C++ sources
# (cmake/format.cmake says which). The style is .clang-format's; Debian's clang-format 14.
find_program(FCW_CLANG_FORMAT NAMES clang-format-14 clang-format)
foreach(mode IN ITEMS check fix)
  set(target format-check)
  if(mode STREQUAL "fix")
    set(target format)
  endif()
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${FCW_CLANG_FORMAT} -DMODE=${mode} -P ${PROJECT_SOURCE_DIR}/cmake/format.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "clang-format (${mode}) over the C++ sources"
    VERBATIM)
endforeach()
