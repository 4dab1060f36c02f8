#pragma once

// INT 21h, as the MS-DOS build reaches it. Everything lives in the one 64 KB segment DOS
// gives a .COM program, so a near pointer is just the low 16 bits of an address.

#include <cstdint>

struct dos_regs {
    std::uint16_t ax, bx, cx, dx;
};

// One INT 21h call; false when DOS reports failure with the carry flag.
inline bool dos(dos_regs& r)
{
    std::uint32_t eax = r.ax, ebx = r.bx, ecx = r.cx, edx = r.dx;
    bool carry;
    asm volatile("int $0x21" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), "=@ccc"(carry) : : "memory");
    r.ax = static_cast<std::uint16_t>(eax);
    r.dx = static_cast<std::uint16_t>(edx);
    return !carry;
}

inline std::uint16_t near_ptr(const void* p)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Ctrl+C and Ctrl+Break reach a program through INT 23h. The handler (in startup.cpp,
// 16-bit code) only notes one in dos_break_pending, and DOS goes on with the call it
// interrupted.
extern "C" volatile unsigned char dos_break_pending;
extern "C" void dos_break_handler();

// A critical error (a write-protected floppy, a drive that is not ready) reaches a program
// through INT 24h. The handler (startup.cpp, 16-bit code) answers Fail, which DOS knows
// from 3.0 on: the call fails and the run's own messages follow.
extern "C" void dos_critical_handler();

[[noreturn]] inline void dos_exit(int status)
{
    asm volatile("int $0x21" : : "a"(0x4C00 | (status & 0xFF)));
    __builtin_unreachable();
}
