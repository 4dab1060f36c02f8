#pragma once

// What the web page and the tool share in the module's memory (module.cpp holds it):
// the chosen file's name, its first bytes, whether the browser could read it, whether
// the run opened it, and the messages of the run.

inline constexpr unsigned page_name_room = 4096;
inline constexpr unsigned page_file_room = 48000; // the tool never reads more
inline constexpr unsigned page_output_room = 16384;

extern char page_name[page_name_room + 1]; // UTF-8, ended by a zero
extern unsigned char page_file[page_file_room];
extern unsigned page_file_length;
extern bool page_file_readable; // false: the browser could not read the file, so every read fails

// Whether the run opened the file: the page tells a name the tool could not open (message
// 3) from a file it opened and found no sound model.
extern bool page_file_opened;
extern char page_output[page_output_room];
extern unsigned page_output_used;
