#include "run.h"

#include "exit_status.h"
#include "format.h"
#include "messages.h"
#include "transfer.h"
#include "model/model_buffer.h"
#include "model/reverse_polygons.h"
#include "platform/platform.h"

namespace {

// Room for a resolved name of 255 bytes and its terminating zero.
constexpr unsigned name_buffer_size = 256;
char name_buffer[name_buffer_size];

constexpr char default_extension[] = ".3d";

void say(message_id id, const message_args& args = {})
{
    format_message(message_text(id), args, console_crlf(), console_write_fully);
}

void say_number(message_id id, unsigned number)
{
    message_args args;
    args.number = number;
    say(id, args);
}

bool has_full_stop(const char* s)
{
    for (; *s != '\0'; ++s) {
        if (*s == '.') {
            return true;
        }
    }
    return false;
}

// Appends s to the name buffer after used bytes; false when it does not fit.
bool append_name(unsigned& used, const char* s)
{
    for (; *s != '\0'; ++s) {
        if (used + 1 >= name_buffer_size) {
            return false;
        }
        name_buffer[used++] = *s;
    }
    return true;
}

// The argument, then the default extension if it has no full stop anywhere (directory
// parts included). Nothing is written past the buffer when the two do not fit.
bool resolve_name(const char* arg, const char* tail)
{
    unsigned used = 0;
    const bool fits = append_name(used, arg) && append_name(used, tail);
    name_buffer[fits ? used : 0] = '\0';
    return fits;
}

} // namespace

int fcw_main(int argc, char** argv)
{
    platform_start();
    say(msg_banner);
    if (argc < 2 || argv[1] == nullptr) {
        say(msg_usage);
        return exit_failed;
    }

    message_args named;
    named.name = argv[1];
    named.name_tail = has_full_stop(argv[1]) ? "" : default_extension;
    if (!resolve_name(named.name, named.name_tail)) {
        say(msg_cannot_open, named);
        return exit_failed;
    }
    named.name = name_buffer;
    named.name_tail = "";

    unsigned long size = 0;
    const int handle = file_open(name_buffer, size);
    if (handle < 0) {
        say(msg_cannot_open, named);
        return exit_failed;
    }
    say(msg_processing, named);

    // Knowing the length lets one request read a whole file that is shorter than the
    // buffer, with no second request to find its end.
    const unsigned want = size < model_buffer_size ? static_cast<unsigned>(size) : model_buffer_size;
    const int got = read_fully(handle, model_buffer, want);
    say_number(msg_read, got < 0 ? 0u : static_cast<unsigned>(got));
    if (got < 0) {
        file_close(handle);
        say(msg_corrupt);
        return exit_failed;
    }
    const auto n = static_cast<unsigned>(got);

    const reverse_result result = reverse_polygons(model_buffer, static_cast<std::uint16_t>(n));
    if (result.corrupt) {
        file_close(handle);
        say(msg_corrupt);
        return exit_failed;
    }
    say_number(msg_reversed, result.polygons);

    // The image goes back to offset 0 or nowhere.
    const bool rewound = file_rewind(handle) == 0;
    const unsigned written = rewound ? write_fully(handle, model_buffer, n) : 0;
    say_number(msg_wrote, written);
    const bool whole = rewound && written == n;
    if (whole) {
        say(msg_succeeded);
    }
    file_close(handle);
    return whole ? exit_done : exit_failed;
}
