# fcw_bcc_program(OUT ENTRY <asm> SOURCES <src>... INCLUDES <dir>... DEFINES <-D...>...):
# OUT in the build folder, a .COM program of 8086 code. Each source, C from the subset of
# C and C++ the core is written in, is preprocessed by the host's gcc as C (bcc's own
# preprocessor knows no #pragma once and no // comment), compiled by Debian's bcc, and
# linked by ld86 after the entry, which nasm assembles; bcc-build/ keeps each source's
# assembly (.s) and ld86's map of symbols and modules (OUT.map), for the tests.
find_program(FCW_HOST_GCC NAMES gcc REQUIRED)
find_program(FCW_BCC NAMES bcc REQUIRED)
find_program(FCW_NASM NAMES nasm REQUIRED)
find_program(FCW_LD86 NAMES ld86 REQUIRED)

function(fcw_bcc_program out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ENTRY" "SOURCES;INCLUDES;DEFINES")
  set(dir ${PROJECT_BINARY_DIR}/bcc-build)
  file(MAKE_DIRECTORY ${dir})
  set(includes)
  foreach(include IN LISTS arg_INCLUDES)
    list(APPEND includes -I${include})
  endforeach()
  # bcc knows neither const nor volatile; bool must be one word for its prototype
  # converter (unproto), which cannot take "unsigned char (*)(void)".
  set(defines -Dconst= -Dvolatile= -Dbool=char -Dtrue=1 -Dfalse=0 ${arg_DEFINES})
  # -ansi: unproto turns the prototypes into the K&R declarations bcc's compiler reads.
  # -0: 8086 code. -Mc -O: the caller keeps SI and DI, and the peephole optimiser runs.
  set(bcc_flags -ansi -0 -Mc -O)
  set(objects)
  foreach(src IN LISTS arg_SOURCES)
    get_filename_component(name ${src} NAME_WE)
    set(base ${dir}/${name})
    add_custom_command(OUTPUT ${base}.i
      COMMAND ${FCW_HOST_GCC} -E -P -undef -nostdinc ${includes} -x c ${defines} -MD -MF ${base}.d -MT ${base}.i
              ${PROJECT_SOURCE_DIR}/${src} -o ${base}.i
      DEPENDS ${PROJECT_SOURCE_DIR}/${src}
      DEPFILE ${base}.d
      COMMENT "Preprocessing ${src} for bcc"
      VERBATIM)
    add_custom_command(OUTPUT ${base}.o ${base}.s
      COMMAND ${FCW_BCC} ${bcc_flags} -c -o ${base}.o ${base}.i
      COMMAND ${FCW_BCC} ${bcc_flags} -S -o ${base}.s ${base}.i
      DEPENDS ${base}.i
      COMMENT "Compiling ${src} with bcc"
      VERBATIM)
    list(APPEND objects ${base}.o)
  endforeach()
  add_custom_command(OUTPUT ${dir}/entry.o
    COMMAND ${FCW_NASM} -f as86 -o ${dir}/entry.o ${PROJECT_SOURCE_DIR}/${arg_ENTRY}
    DEPENDS ${PROJECT_SOURCE_DIR}/${arg_ENTRY}
    COMMENT "Assembling ${arg_ENTRY}"
    VERBATIM)
  # -d: a flat image with no header; -T100: it starts at offset 0x100, where DOS loads a
  # .COM program; -M and -m: the symbols and the modules, in the map. ld86 leaves out
  # the modules nothing calls.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${out} ${dir}/${out}.map
    COMMAND ${CMAKE_COMMAND} -DLD86=${FCW_LD86} -DOUT=${PROJECT_BINARY_DIR}/${out} -DMAP=${dir}/${out}.map
            "-DOBJECTS=${dir}/entry.o;${objects}" -P ${PROJECT_SOURCE_DIR}/cmake/ld86.cmake
    DEPENDS ${dir}/entry.o ${objects} ${PROJECT_SOURCE_DIR}/cmake/ld86.cmake
    COMMENT "Linking ${out}"
    VERBATIM)
  add_custom_target(fcw ALL DEPENDS ${PROJECT_BINARY_DIR}/${out})
endfunction()
