# Links a .COM program with ld86 and keeps what it prints (the map) in a file, and the
# objects in the order they were linked (which is the order of their code) beside it.
# usage: cmake -DLD86=ld86 -DOUT=FCW.COM -DMAP=FCW.COM.map -DOBJECTS="entry.o;..." -P ld86.cmake
list(JOIN OBJECTS "\n" order)
file(WRITE ${MAP}.order "${order}\n")
execute_process(COMMAND ${LD86} -d -T100 -M -m -o ${OUT} ${OBJECTS}
                OUTPUT_FILE ${MAP} ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed OR NOT errors STREQUAL "")
  file(REMOVE ${OUT})
  message(FATAL_ERROR "ld86 failed:\n${errors}")
endif()
