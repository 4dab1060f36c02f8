#include "run.h"

#include <stddef.h>

#include "exit_status.h"
#include "format.h"
#include "messages.h"
#include "transfer.h"
#include "model/model_buffer.h"
#include "model/reverse_polygons.h"
#include "platform.h"

// Room for a resolved name of 255 bytes and its terminating zero.
enum { name_buffer_size = 256 };
static char name_buffer[name_buffer_size];

static const char default_extension[] = ".3d";

static void say_number(message_id id, unsigned number)
{
    message_args args;
    args.name = "";
    args.name_tail = "";
    args.number = number;
    args.mask_controls = NULL;
    format_message(message_text(id), &args, console_crlf(), console_write_fully);
}

static void say(message_id id)
{
    say_number(id, 0);
}

// A message that shows a file name: on a terminal, characters of a name could clear the
// screen or fake a line, so there they are masked.
static void say_name(message_id id, const char* name, const char* tail)
{
    message_args args;
    args.name = name;
    args.name_tail = tail;
    args.number = 0;
    args.mask_controls = console_is_terminal;
    format_message(message_text(id), &args, console_crlf(), console_write_fully);
}

static bool has_full_stop(const char* s)
{
    for (; *s != '\0'; ++s) {
        if (*s == '.') {
            return true;
        }
    }
    return false;
}

// Appends s to the name buffer after used bytes; false when it does not fit.
static bool append_name(unsigned* used, const char* s)
{
    for (; *s != '\0'; ++s) {
        if (*used + 1 >= name_buffer_size) {
            return false;
        }
        name_buffer[(*used)++] = *s;
    }
    return true;
}

// The argument, then the default extension if it has no full stop anywhere (directory
// parts included). Nothing is written past the buffer when the two do not fit. Returns
// the resolved length, or 0 when it does not fit.
static unsigned resolve_name(const char* arg, const char* tail)
{
    unsigned used = 0;
    const bool fits = append_name(&used, arg) && append_name(&used, tail);
    name_buffer[fits ? used : 0] = '\0';
    return fits ? used : 0;
}

// Opens the resolved name. Where names have case and the tool appended ".3d" to a name
// that does not exist, the name is tried with ".3D" too: files copied from DOS disks are
// named in capitals, and DOS finds TRUCK.3D for TRUCK. The name buffer is left naming
// the file opened, or the one to report.
static int open_model(unsigned length, bool appended)
{
    bool missing = false;
    int handle = file_open(name_buffer, &missing);
    if (handle < 0 && missing && appended && file_names_case_sensitive()) {
        name_buffer[length - 1] = 'D';
        handle = file_open(name_buffer, &missing);
        if (handle < 0 && missing) {
            name_buffer[length - 1] = 'd';
        }
    }
    return handle;
}

// Has the system store what was written, and reads it again where the platform does:
// 1 when the file holds the image, 0 when it does not, -1 when that is not known.
static int stored(int handle, unsigned n)
{
    return file_flush(handle) != 0 ? 0 : file_holds(handle, model_buffer, n);
}

// Writes the turned image over the start of the file, has it stored and checks it. When
// any of that fails, the image is turned back in memory (the pass is its own inverse) and
// all of it is written back as it was: what a failed call stored cannot be known. Prints
// msg_wrote and, after a failure, whether the file holds its original bytes again. True
// when the file holds the turned image.
static bool write_back(int handle, unsigned n)
{
    unsigned written;
    bool done;
    bool put_back;
    // The image goes back to offset 0 or nowhere.
    if (file_rewind(handle) != 0) {
        say_number(msg_wrote, 0);
        return false;
    }
    written = write_fully(handle, model_buffer, n);
    done = written == n && (n == 0 || stored(handle, n) != 0);
    say_number(msg_wrote, written);
    if (done) {
        return true;
    }
    reverse_polygons(model_buffer, (uint16_t)n);
    put_back = file_rewind(handle) == 0;
    if (put_back) {
        // Where the file is read again, that decides: a write that failed part way may
        // still have put every byte back (the bytes behind it were never changed).
        const bool whole = write_fully(handle, model_buffer, n) == n;
        const int holds = stored(handle, n);
        put_back = holds == 1 || (holds == -1 && whole);
    }
    say(put_back ? msg_put_back : msg_not_put_back);
    return false;
}

int fcw_main(int argc, char** argv)
{
    bool appended;
    const char* extension;
    unsigned length;
    int handle;
    bool output_is_model;
    unsigned n;
    reverse_result result;
    bool stored_whole;
    bool closed;

    platform_start();
    if (argc < 2 || argv[1] == NULL) {
        say(msg_banner);
        say(msg_usage);
        return exit_failed;
    }

    appended = !has_full_stop(argv[1]);
    extension = appended ? default_extension : "";
    length = resolve_name(argv[1], extension);
    handle = length == 0 ? -1 : open_model(length, appended);
    // Standard output may be the model file itself (fcw M.3d >>M.3d): a message written
    // there would change the model, so the run says on standard error that it cannot
    // have the file, and stops.
    output_is_model = length != 0 && console_is_file(name_buffer);
    if (output_is_model) {
        console_use_standard_error(name_buffer);
    }
    say(msg_banner);
    if (handle < 0 || output_is_model) {
        // A name too long is shown as given.
        if (length == 0) {
            say_name(msg_cannot_open, argv[1], extension);
        } else {
            say_name(msg_cannot_open, name_buffer, "");
        }
        if (handle >= 0) {
            (void)file_close(handle);
        }
        return exit_failed;
    }
    say_name(msg_processing, name_buffer, "");

    // Read to the end, not to a length the system reported: some file systems report 0
    // for a file that holds data.
    if (!read_fully(handle, model_buffer, model_buffer_size, &n)) {
        say_number(msg_read, 0);
        (void)file_close(handle);
        say(msg_corrupt);
        return exit_failed;
    }
    say_number(msg_read, n);

    result = reverse_polygons(model_buffer, (uint16_t)n);
    if (result.corrupt) {
        (void)file_close(handle);
        say(msg_corrupt);
        return exit_failed;
    }
    say_number(msg_reversed, result.polygons);

    // A request to stop waits from here to the last message, so the file is left whole
    // in one form or the other and the messages say which.
    interrupts_hold();
    stored_whole = write_back(handle, n);
    closed = file_close(handle) == 0;
    if (stored_whole && closed) {
        say(msg_succeeded);
    }
    interrupts_release();
    return stored_whole && closed ? exit_done : exit_failed;
}
