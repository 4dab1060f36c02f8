// The start-up of FCW.COM: the entry point, the zeroed buffers, the argument vector from
// the command tail, and the exit with main's status.

#include "dos.h"

int main(int argc, char** argv);

// Offset 0x80 of the program segment prefix: the length of the command tail, then its
// text, ended by CR. The linker script places the symbol there.
extern "C" const unsigned char dos_command_tail[128];

namespace {

// The command tail, split into arguments: at most 127 bytes, so at most 64 arguments.
char tail_copy[128];
char* arg_vector[66];
char program_name[] = "FCW";

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits the command tail as DOS C runtimes do: blanks and tabs separate arguments, and
// double quotes group blanks into one argument (and are removed), so "" is an empty
// argument. Shift_JIS trail bytes are never blanks or quotes, so bytes can be tested
// one by one.
int split_command_tail()
{
    unsigned length = dos_command_tail[0];
    const char* in = reinterpret_cast<const char*>(dos_command_tail + 1);
    int argc = 0;
    arg_vector[argc++] = program_name;
    char* out = tail_copy;
    unsigned i = 0;
    if (length > 127) {
        length = 127;
    }
    while (true) {
        while (i < length && is_blank(in[i])) {
            ++i;
        }
        if (i >= length || in[i] == '\r') {
            break;
        }
        arg_vector[argc++] = out;
        bool quoted = false;
        for (; i < length && in[i] != '\r' && (quoted || !is_blank(in[i])); ++i) {
            if (in[i] == '"') {
                quoted = !quoted;
            } else {
                *out++ = in[i];
            }
        }
        *out++ = '\0';
    }
    arg_vector[argc] = nullptr;
    return argc;
}

} // namespace

extern "C" char dos_bss_start[];
extern "C" char dos_bss_end[];

// Set by the INT 23h handler below; read by the services.
extern "C" volatile unsigned char dos_break_pending;
volatile unsigned char dos_break_pending;

extern "C" [[noreturn]] void dos_start()
{
    // DOS loads only the file: the buffers behind it hold whatever was in memory.
    for (char* p = dos_bss_start; p != dos_bss_end; ++p) {
        *p = 0;
    }
    const int argc = split_command_tail();
    dos_exit(main(argc, arg_vector));
}

// Reached through INT 23h (Ctrl+C, Ctrl+Break) while the services hold interrupts:
// 16-bit code that notes the interrupt and returns, so that DOS carries on.
asm(".section .text.dos_break,\"ax\",@progbits\n"
    ".code16\n"
    ".globl dos_break_handler\n"
    "dos_break_handler:\n"
    "    movb $1, %cs:dos_break_pending\n"
    "    iret\n"
    ".code16gcc\n");

// DOS enters at offset 0x100 with SP near the top of the segment; 32-bit code needs the
// upper half of ESP clear.
asm(".section .text.dos_entry,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    "    movzwl %sp, %esp\n"
    "    calll dos_start\n");
