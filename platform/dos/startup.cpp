// The start-up of FCW.COM once entry.asm has checked the memory DOS gave and moved the
// stack: the argument vector from the command tail, then the tool's run, then the exit
// with its status.

#include <stddef.h>

#include "dos.h"
#include "tool/exit_status.h"
#include "tool/format.h"
#include "tool/messages.h"
#include "tool/run.h"
#include "tool/transfer.h"

// Offset 0x80 of the program segment prefix: the length of the command tail, then its
// text, ended by CR.
#define dos_command_tail ((const unsigned char*)0x80)

// The command tail, split into arguments: at most 127 bytes, so at most 64 arguments.
static char tail_copy[128];
static char* arg_vector[66];
static char program_name[] = "FCW";

// Set by the INT 23h handler; the start-up does not clear the program's storage, so it
// starts at 0 in the file.
volatile unsigned char dos_break_pending = 0;

// A macro, not a function: bcc would save and restore the register variables around
// each call.
#define is_blank(c) ((c) == ' ' || (c) == '\t')

// Splits the command tail as DOS C runtimes do: blanks and tabs separate arguments, and
// double quotes group blanks into one argument (and are removed), so "" is an empty
// argument. Shift_JIS trail bytes are never blanks or quotes, so bytes can be tested
// one by one.
static int split_command_tail(void)
{
    FCW_REGISTER const char* in = (const char*)(dos_command_tail + 1);
    FCW_REGISTER char* out = tail_copy;
    unsigned length = dos_command_tail[0];
    const char* end;
    int argc = 1;
    bool quoted;
    arg_vector[0] = program_name;
    if (length > 127) {
        length = 127;
    }
    end = in + length;
    for (;;) {
        while (in < end && is_blank(*in)) {
            ++in;
        }
        if (in >= end || *in == '\r') {
            break;
        }
        arg_vector[argc++] = out;
        quoted = false;
        for (; in < end && *in != '\r' && (quoted || !is_blank(*in)); ++in) {
            if (*in == '"') {
                quoted = !quoted;
            } else {
                *out++ = *in;
            }
        }
        *out++ = '\0';
    }
    arg_vector[argc] = NULL;
    return argc;
}

static const message_args no_args = {"", "", 0, NULL};

static void say(message_id id)
{
    format_message(message_text(id), &no_args, true, console_write_fully);
}

// enough: whether the memory DOS gave holds the program's storage (entry.asm). When it
// does not, nothing may be written there (the command tail's copy, the name, the model),
// so the run is refused with the banner and no_memory. The name cannot be looked at, so
// when standard output is a file, which may be the model (FCW CAR >> CAR.3D), they go to
// standard error.
void dos_start(bool enough)
{
    int argc;
    if (!enough) {
        if ((dos_device_info(1) & 0x80) == 0) {
            dos_console_handle = 2;
        }
        say(msg_banner);
        say(msg_no_memory);
        dos_exit(exit_failed);
    }
    argc = split_command_tail();
    dos_exit(fcw_main(argc, arg_vector));
}
