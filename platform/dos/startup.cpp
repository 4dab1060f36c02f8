// The start-up of FCW.COM after entry.asm has cleared its static storage: the argument
// vector from the command tail, then the tool's run, then the exit with its status.

#include <stddef.h>

#include "dos.h"
#include "tool/run.h"

// Offset 0x80 of the program segment prefix: the length of the command tail, then its
// text, ended by CR.
#define dos_command_tail ((const unsigned char*)0x80)

// The command tail, split into arguments: at most 127 bytes, so at most 64 arguments.
static char tail_copy[128];
static char* arg_vector[66];
static char program_name[] = "FCW";

volatile unsigned char dos_break_pending;

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits the command tail as DOS C runtimes do: blanks and tabs separate arguments, and
// double quotes group blanks into one argument (and are removed), so "" is an empty
// argument. Shift_JIS trail bytes are never blanks or quotes, so bytes can be tested
// one by one.
static int split_command_tail(void)
{
    unsigned length = dos_command_tail[0];
    const char* in = (const char*)(dos_command_tail + 1);
    int argc = 0;
    char* out = tail_copy;
    unsigned i = 0;
    bool quoted;
    arg_vector[argc++] = program_name;
    if (length > 127) {
        length = 127;
    }
    for (;;) {
        while (i < length && is_blank(in[i])) {
            ++i;
        }
        if (i >= length || in[i] == '\r') {
            break;
        }
        arg_vector[argc++] = out;
        quoted = false;
        for (; i < length && in[i] != '\r' && (quoted || !is_blank(in[i])); ++i) {
            if (in[i] == '"') {
                quoted = !quoted;
            } else {
                *out++ = in[i];
            }
        }
        *out++ = '\0';
    }
    arg_vector[argc] = NULL;
    return argc;
}

void dos_start(void)
{
    const int argc = split_command_tail();
    dos_exit(fcw_main(argc, arg_vector));
}
