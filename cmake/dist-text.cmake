# Writes a text file for a release archive: lines ended by CR LF, and in code page 932
# when ENCODING is cp932 (as MS-DOS with a Japanese console reads it). @FCW_VERSION@
# becomes VERSION, and @FCW_DATE@ the date of EPOCH (YYYY-MM-DD, UTC), as the package
# description of a FreeDOS package gives them.
# usage: cmake -DIN=... -DOUT=... -DVERSION=... -DEPOCH=... [-DENCODING=cp932] -P dist-text.cmake
file(READ "${IN}" text)
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
string(TIMESTAMP date "%Y-%m-%d" UTC)
string(REPLACE "@FCW_VERSION@" "${VERSION}" text "${text}")
string(REPLACE "@FCW_DATE@" "${date}" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(ENCODING STREQUAL "cp932")
  file(WRITE "${OUT}.utf8" "${text}")
  execute_process(COMMAND iconv -f UTF-8 -t CP932 INPUT_FILE "${OUT}.utf8" OUTPUT_FILE "${OUT}"
                  RESULT_VARIABLE failed)
  file(REMOVE "${OUT}.utf8")
  if(failed)
    message(FATAL_ERROR "${IN} holds a character that code page 932 lacks")
  endif()
else()
  file(WRITE "${OUT}" "${text}")
endif()
