// The entry of the web module: what the page calls, by these names. The page runs the
// tool once for each file a user chooses, in a fresh instance of the module (so every
// run starts as a program does, its static storage zero-filled): it puts the file's name
// and first bytes in the buffers, calls fcw_run, then takes back the bytes, the messages
// and whether the run opened the file.

#include "page.h"
#include "tool/run.h"

char page_name[page_name_room + 1];
unsigned char page_file[page_file_room];
unsigned page_file_length;
bool page_file_readable;
bool page_file_opened;
char page_output[page_output_room];
unsigned page_output_used;

extern "C" {

__attribute__((export_name("fcw_name_buffer"))) char* fcw_name_buffer()
{
    return page_name;
}

__attribute__((export_name("fcw_name_room"))) unsigned fcw_name_room()
{
    return page_name_room;
}

__attribute__((export_name("fcw_file_buffer"))) unsigned char* fcw_file_buffer()
{
    return page_file;
}

__attribute__((export_name("fcw_file_room"))) unsigned fcw_file_room()
{
    return page_file_room;
}

// One run over the name of name_length bytes and the file's first length bytes (all of
// them when it is shorter than the buffer). readable is 0 when the browser could not read
// the file: the tool then meets a read that fails, as it would on a failing disk.
// Returns the exit status.
__attribute__((export_name("fcw_run"))) int fcw_run(unsigned name_length, unsigned length, int readable)
{
    page_name[name_length < page_name_room ? name_length : page_name_room] = '\0';
    page_file_length = length < page_file_room ? length : page_file_room;
    page_file_readable = readable != 0;
    char program[] = "fcw";
    char* argv[] = {program, page_name, nullptr};
    return fcw_main(2, argv);
}

// After a run: 1 when it opened the file, 0 when it could not (msg_cannot_open).
__attribute__((export_name("fcw_opened"))) int fcw_opened()
{
    return page_file_opened ? 1 : 0;
}

__attribute__((export_name("fcw_output"))) const char* fcw_output()
{
    return page_output;
}

__attribute__((export_name("fcw_output_length"))) unsigned fcw_output_length()
{
    return page_output_used;
}

} // extern "C"
