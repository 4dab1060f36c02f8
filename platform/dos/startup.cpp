// The start-up of FCW.COM: the entry point with its processor check, the zeroed buffers,
// the argument vector from the command tail, and the exit with main's status.

#include <cstdint>

#include "dos.h"
#include "tool/messages.h"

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

volatile unsigned char dos_break_pending;

extern "C" [[noreturn]] void dos_start()
{
    // DOS loads only the file: the buffers behind it hold whatever was in memory. They
    // are cleared four bytes a step with rep stosd (the linker script aligns both ends),
    // which takes a quarter of the time of a byte at a time.
    std::uint32_t to = near_ptr(dos_bss_start);
    std::uint32_t words = static_cast<std::uint32_t>(near_ptr(dos_bss_end) - near_ptr(dos_bss_start)) / 4;
    asm volatile("rep stosl" : "+D"(to), "+c"(words) : "a"(0) : "memory");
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

// Reached through INT 24h when DOS meets a critical error: 16-bit code that answers Fail
// (3), so that the call DOS was making returns with the carry flag set.
asm(".section .text.dos_critical,\"ax\",@progbits\n"
    ".code16\n"
    ".globl dos_critical_handler\n"
    "dos_critical_handler:\n"
    "    movb $3, %al\n"
    "    iret\n"
    ".code16gcc\n");

// DOS enters at offset 0x100 with SP near the top of the segment. The code the compiler
// makes for this build needs a 386, so the first instructions, 8086 ones only, ask the
// processor what it is by the classic FLAGS tests: an 8086, 80186 or V30 keeps bits 12-15
// of FLAGS set, a 286 in real mode keeps bits 12-14 clear. An older processor gets the
// banner and message 12 (read from the message table's first and twelfth pointers, whose
// low halves are the offsets), with CR LF, and status 1. On a 386 the upper half of ESP is
// cleared for the 32-bit code that follows.
static_assert(msg_banner == 0 && msg_needs_386 == 11 && sizeof(const char*) == 4,
              "the processor check reads messages_shift_jis[0] and [11]");
asm(".section .text.dos_entry,\"ax\",@progbits\n"
    ".code16\n"
    ".globl _start\n"
    "_start:\n"
    "    cld\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    movw %ax, %cx\n"
    "    andw $0x0fff, %ax\n"
    "    pushw %ax\n"
    "    popfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    andw $0xf000, %ax\n"
    "    cmpw $0xf000, %ax\n"
    "    je .Lold_processor\n"
    "    movw %cx, %ax\n"
    "    orw $0x7000, %ax\n"
    "    pushw %ax\n"
    "    popfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    pushw %cx\n"
    "    popfw\n"
    "    testw $0x7000, %ax\n"
    "    jz .Lold_processor\n"
    "    movzwl %sp, %esp\n"
    "    calll dos_start\n"
    ".Lold_processor:\n"
    "    movw messages_shift_jis, %si\n"
    "    call .Lput_text\n"
    "    movw messages_shift_jis+44, %si\n"
    "    call .Lput_text\n"
    "    movw $0x4c01, %ax\n"
    "    int $0x21\n"
    // Writes the text at SI to standard output, each line feed as CR LF.
    ".Lput_text:\n"
    "    movw %si, %dx\n"
    ".Lscan:\n"
    "    lodsb\n"
    "    testb %al, %al\n"
    "    jz .Lput_rest\n"
    "    cmpb $10, %al\n"
    "    jne .Lscan\n"
    "    movw %si, %cx\n"
    "    decw %cx\n"
    "    subw %dx, %cx\n"
    "    call .Lwrite\n"
    "    movw $.Lcrlf, %dx\n"
    "    movw $2, %cx\n"
    "    call .Lwrite\n"
    "    jmp .Lput_text\n"
    ".Lput_rest:\n"
    "    movw %si, %cx\n"
    "    decw %cx\n"
    "    subw %dx, %cx\n"
    ".Lwrite:\n"
    "    jcxz .Lwritten\n"
    "    movw $0x4000, %ax\n"
    "    movw $1, %bx\n"
    "    int $0x21\n"
    ".Lwritten:\n"
    "    ret\n"
    ".Lcrlf:\n"
    "    .byte 13, 10\n"
    ".code16gcc\n");
