#pragma once

// What the web page and the tool share in the module's memory (module.cpp holds it):
// the chosen file's name, its first bytes, and the messages of the run.

inline constexpr unsigned page_name_room = 4096;
inline constexpr unsigned page_file_room = 48000; // the tool never reads more
inline constexpr unsigned page_output_room = 16384;

extern char page_name[page_name_room + 1];   // UTF-8, ended by a zero
extern unsigned char page_file[page_file_room];
extern unsigned page_file_length;
extern char page_output[page_output_room];
extern unsigned page_output_used;
