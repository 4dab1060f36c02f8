#include "run.h"

#include <stddef.h>

#include "exit_status.h"
#include "format.h"
#include "messages.h"
#include "read_back.h"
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

// What writing the turned image back did: stored it, as read back (or as the system
// checked it); wrote nothing, the rewind having failed; or failed part way, leaving the
// file in a form that cannot be known until it is put back.
typedef enum write_result { write_stored, write_nothing, write_failed } write_result;

// What became of the file: turned over; never written; put back as it was; or neither for
// certain. It decides the last message and the exit status.
typedef enum file_form { form_turned, form_unwritten, form_put_back, form_not_put_back } file_form;

// Whether the file holds the image once the system has stored it: read again through a
// handle of its own, or where the system checks each write itself, as the writes'
// counts (whole) say.
static bool holds_image(int handle, unsigned n, bool whole)
{
    if (file_flush(handle) != 0) {
        return false;
    }
    return file_writes_verified() ? whole : read_back(handle, name_buffer, model_buffer, n);
}

// Writes the turned image over the start of the file, has it stored and checks it; sets
// written to the count the writes reported, for msg_wrote.
static write_result write_and_check(int handle, unsigned n, unsigned* written)
{
    *written = 0;
    // The image goes back to offset 0 or nowhere.
    if (file_rewind(handle) != 0) {
        return write_nothing;
    }
    *written = write_fully(handle, model_buffer, n);
    return *written == n && (n == 0 || holds_image(handle, n, true)) ? write_stored : write_failed;
}

// After a write-back that failed: the image is turned back in memory (the pass is its own
// inverse) and all of it is written back as it was, since what a failed call stored
// cannot be known. True when the file then holds its original bytes.
static bool put_back(int handle, unsigned n)
{
    bool whole;
    reverse_polygons(model_buffer, (uint16_t)n);
    if (file_rewind(handle) != 0) {
        return false;
    }
    // A write that failed part way may still have put every byte back (the bytes behind
    // it were never changed): where the file is read again, that decides.
    whole = write_fully(handle, model_buffer, n) == n;
    return holds_image(handle, n, whole);
}

// msg_wrote, then what became of the file: msg_succeeded only for the turned image, stored,
// read back where the system does not check its writes, and closed without a failure.
static bool report(unsigned written, file_form form, bool closed)
{
    say_number(msg_wrote, written);
    if (form == form_turned && closed) {
        say(msg_succeeded);
        return true;
    }
    if (form == form_put_back || form == form_not_put_back) {
        say(form == form_put_back ? msg_put_back : msg_not_put_back);
    }
    return false;
}

// The name of the argument resolved and opened, and standard output made safe for the
// messages: when it is the model file itself (fcw M.3d >>M.3d), a message written there
// would change the model, so they go to standard error and the file is not had. Returns
// the handle, or -1 when the run cannot have the file.
static int open_model_file(const char* arg, const char** extension, unsigned* length)
{
    const bool appended = !has_full_stop(arg);
    int handle;
    *extension = appended ? default_extension : "";
    *length = resolve_name(arg, *extension);
    handle = *length == 0 ? -1 : open_model(*length, appended);
    if (*length != 0 && console_is_file(handle, name_buffer)) {
        console_use_standard_error(handle, name_buffer);
        if (handle >= 0) {
            (void)file_close(handle);
        }
        return -1;
    }
    return handle;
}

// Reads the file to its end, not to a length the system reported (some file systems
// report 0 for a file that holds data), into the model buffer, and turns it over.
// Prints msg_read, and msg_reversed when the image is sound; false when it is not, or
// could not be read.
static bool read_and_turn(int handle, unsigned* n)
{
    reverse_result result;
    const bool read = read_fully(handle, model_buffer, MODEL_BUFFER_SIZE, n);
    say_number(msg_read, read ? *n : 0);
    if (!read) {
        return false;
    }
    result = reverse_polygons(model_buffer, (uint16_t)*n);
    if (!result.corrupt) {
        say_number(msg_reversed, result.polygons);
    }
    return !result.corrupt;
}

int fcw_main(int argc, char** argv)
{
    const char* extension;
    unsigned length;
    int handle;
    unsigned n;
    unsigned written;
    file_form form;
    bool closed;
    bool succeeded;

    platform_start();
    if (argc < 2 || argv[1] == NULL) {
        say(msg_banner);
        say(msg_usage);
        return exit_failed;
    }
    handle = open_model_file(argv[1], &extension, &length);
    say(msg_banner);
    if (handle < 0) {
        // A name too long is shown as given.
        say_name(msg_cannot_open, length == 0 ? argv[1] : name_buffer, length == 0 ? extension : "");
        return exit_failed;
    }
    say_name(msg_processing, name_buffer, "");
    if (!read_and_turn(handle, &n)) {
        (void)file_close(handle);
        say(msg_corrupt);
        return exit_failed;
    }

    // A request to stop waits while the file changes, so it is left whole in one form or
    // the other; the messages come once it is in its last form.
    interrupts_hold();
    switch (write_and_check(handle, n, &written)) {
    case write_stored:
        form = form_turned;
        break;
    case write_nothing:
        form = form_unwritten;
        break;
    default:
        form = put_back(handle, n) ? form_put_back : form_not_put_back;
        break;
    }
    closed = file_close(handle) == 0;
    interrupts_file_settled();
    succeeded = report(written, form, closed);
    interrupts_release();
    return succeeded ? exit_done : exit_failed;
}
