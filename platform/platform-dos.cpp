// MS-DOS services through INT 21h, and the start-up of FCW.COM. There is no C library:
// the entry point, the argument vector and the few memory routines the compiler may
// call are all here. Everything lives in the one 64 KB segment DOS gives a .COM program,
// so a near pointer is just the low 16 bits of an address.

#include "platform.h"

#include <cstddef>
#include <cstdint>

int main(int argc, char** argv);

namespace {

struct dos_regs {
    std::uint16_t ax, bx, cx, dx;
};

// One INT 21h call; false when DOS reports failure with the carry flag.
bool dos(dos_regs& r)
{
    std::uint32_t eax = r.ax, ebx = r.bx, ecx = r.cx, edx = r.dx;
    bool carry;
    asm volatile("int $0x21" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), "=@ccc"(carry) : : "memory");
    r.ax = static_cast<std::uint16_t>(eax);
    r.dx = static_cast<std::uint16_t>(edx);
    return !carry;
}

std::uint16_t near_ptr(const void* p)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Seeks handle to offset 0 from where (0 start, 2 end); the new position, or -1.
long dos_seek(int handle, std::uint16_t where)
{
    dos_regs r{static_cast<std::uint16_t>(0x4200 | where), static_cast<std::uint16_t>(handle), 0, 0};
    if (!dos(r)) {
        return -1;
    }
    return static_cast<long>((static_cast<std::uint32_t>(r.dx) << 16) | r.ax);
}

// Read (3Fh) or write (40h) of n bytes at p.
int dos_transfer(std::uint16_t function, int handle, const void* p, unsigned n)
{
    dos_regs r{static_cast<std::uint16_t>(function << 8), static_cast<std::uint16_t>(handle),
               static_cast<std::uint16_t>(n), near_ptr(p)};
    return dos(r) ? r.ax : -1;
}

} // namespace

bool console_crlf()
{
    return true;
}

void platform_start() {}

int file_open(const char* name, unsigned long& size)
{
    // 3Dh with access mode 2: read and write; it neither creates nor truncates.
    dos_regs r{0x3D02, 0, 0, near_ptr(name)};
    if (!dos(r)) {
        return -1;
    }
    const int handle = r.ax;
    // 4400h: device information; bit 7 set means a device such as CON or NUL, which
    // DOS opens under any extension and which could wait for the keyboard.
    dos_regs info{0x4400, static_cast<std::uint16_t>(handle), 0, 0};
    const long end = dos(info) && (info.dx & 0x80) == 0 ? dos_seek(handle, 2) : -1;
    if (end < 0 || dos_seek(handle, 0) != 0) {
        file_close(handle);
        return -1;
    }
    size = static_cast<unsigned long>(end);
    return handle;
}

int file_read(int handle, unsigned char* buffer, unsigned n)
{
    return dos_transfer(0x3F, handle, buffer, n);
}

int file_rewind(int handle)
{
    return dos_seek(handle, 0) == 0 ? 0 : -1;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    // A write of 0 bytes would truncate the file here: never ask for one.
    return n == 0 ? 0 : dos_transfer(0x40, handle, buffer, n);
}

void file_close(int handle)
{
    dos_regs r{0x3E00, static_cast<std::uint16_t>(handle), 0, 0};
    dos(r);
}

int console_write(const char* text, unsigned n)
{
    return dos_transfer(0x40, 1, text, n);
}

// What g++ may call even in a freestanding build.
extern "C" void* memcpy(void* to, const void* from, std::size_t n)
{
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    while (n-- != 0) {
        *d++ = *s++;
    }
    return to;
}

extern "C" void* memset(void* to, int c, std::size_t n)
{
    auto* d = static_cast<unsigned char*>(to);
    while (n-- != 0) {
        *d++ = static_cast<unsigned char>(c);
    }
    return to;
}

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

extern "C" [[noreturn]] void dos_start()
{
    // DOS loads only the file: the buffers behind it hold whatever was in memory.
    for (char* p = dos_bss_start; p != dos_bss_end; ++p) {
        *p = 0;
    }
    const int argc = split_command_tail();
    const int status = main(argc, arg_vector);
    asm volatile("int $0x21" : : "a"(0x4C00 | (status & 0xFF)));
    __builtin_unreachable();
}

// DOS enters at offset 0x100 with SP near the top of the segment; 32-bit code needs the
// upper half of ESP clear.
asm(".section .text.dos_entry,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    "    movzwl %sp, %esp\n"
    "    calll dos_start\n");
