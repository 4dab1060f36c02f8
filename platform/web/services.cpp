// The web page's services: the tool's one file is the file the user chose, held in
// memory (see page.h and module.cpp), and standard output gathers the messages, in
// UTF-8, for the page to show.

#include "tool/platform.h"

#include "page.h"

namespace {

// The file's two handles: the run's, and the read-back's (file_reopen), each with its
// own position in the one file in memory.
constexpr int the_handle = 3;
constexpr int second_handle = 4;
unsigned position[2];
bool file_is_open[2];

bool is_chosen_name(const char* name)
{
    unsigned i = 0;
    for (; name[i] != '\0' && page_name[i] != '\0'; ++i) {
        if (name[i] != page_name[i]) {
            return false;
        }
    }
    return name[i] == page_name[i];
}

bool is_open(int handle)
{
    return (handle == the_handle || handle == second_handle) && file_is_open[handle - the_handle];
}

} // namespace

void platform_start() {}

bool console_crlf()
{
    return false;
}

// The page shows the messages as lines of a log: a name's control bytes could fake one.
bool console_is_terminal()
{
    return true;
}

bool file_names_case_sensitive()
{
    return true;
}

// The one file opens under the name it was chosen by, as a file on disk would.
int file_open(const char* name, bool* missing)
{
    *missing = !is_chosen_name(name);
    if (*missing || file_is_open[0]) {
        return -1;
    }
    file_is_open[0] = true;
    position[0] = 0;
    page_file_opened = true;
    return the_handle;
}

// A file the browser could not read (a File whose read was refused, a file gone from
// the disk since it was chosen) fails every read, as a failing drive does.
int file_read(int handle, unsigned char* buffer, unsigned n)
{
    if (!is_open(handle) || !page_file_readable) {
        return -1;
    }
    unsigned& at = position[handle - the_handle];
    unsigned got = 0;
    for (; got < n && at < page_file_length; ++got) {
        buffer[got] = page_file[at++];
    }
    return static_cast<int>(got);
}

int file_rewind(int handle)
{
    if (handle != the_handle || !is_open(handle)) {
        return -1;
    }
    position[0] = 0;
    return 0;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    // The tool writes back what it read, where it read it: never past it.
    if (handle != the_handle || !is_open(handle) || n > page_file_length - position[0]) {
        return -1;
    }
    for (unsigned i = 0; i < n; ++i) {
        page_file[position[0]++] = buffer[i];
    }
    return static_cast<int>(n);
}

int file_flush(int handle)
{
    return handle == the_handle && is_open(handle) ? 0 : -1;
}

// The bytes the page takes back are those the tool wrote, in memory; reading them again
// costs next to nothing and keeps the run the same as on a disk.
bool file_writes_verified()
{
    return false;
}

int file_reopen(int handle, const char*)
{
    if (handle != the_handle || !is_open(handle) || file_is_open[1]) {
        return -1;
    }
    file_is_open[1] = true;
    position[1] = 0;
    return second_handle;
}

int file_close(int handle)
{
    if (!is_open(handle)) {
        return -1;
    }
    file_is_open[handle - the_handle] = false;
    return 0;
}

// A page has no requests to stop: closing it ends everything at once, and the file on
// disk is changed only after a run, by the page.
void interrupts_hold() {}
void interrupts_file_settled() {}
void interrupts_release() {}

// The messages go to the page, never into a file.
bool console_is_file(int, const char*)
{
    return false;
}

void console_use_standard_error(int, const char*) {}

int console_write(const char* text, unsigned n)
{
    if (n > page_output_room - page_output_used) {
        n = page_output_room - page_output_used;
    }
    for (unsigned i = 0; i < n; ++i) {
        page_output[page_output_used++] = text[i];
    }
    return n == 0 ? -1 : static_cast<int>(n);
}
