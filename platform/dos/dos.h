#pragma once

// INT 21h, as FCW.COM reaches it: 8086 code, everything in the one 64 KB segment DOS
// gives a .COM program (CS = DS = ES = SS), so a near pointer is the whole address. The
// calls themselves, and the handlers DOS calls, are in entry.asm.

#include <stdint.h>

typedef struct dos_regs {
    uint16_t ax, bx, cx, dx;
} dos_regs;

// One INT 21h call with r's registers; DOS's AX, BX, CX and DX come back in r. True when
// DOS reports success (carry clear).
bool dos_call(dos_regs* r);

// Ends the program with the status (function 4Ch).
void dos_exit(int status);

// Reached through INT 23h (Ctrl+C, Ctrl+Break) while the services hold interrupts: sets
// dos_break_pending and returns to DOS, which carries on with the call it interrupted.
void dos_break_handler(void);
extern volatile unsigned char dos_break_pending;

// Reached through INT 24h when DOS meets a critical error (a write-protected disk, a
// drive not ready): answers Fail, so that the call DOS was making fails.
void dos_critical_handler(void);

#define near_ptr(p) ((uint16_t)(uintptr_t)(p))
