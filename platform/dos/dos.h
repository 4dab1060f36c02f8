#pragma once

// INT 21h, as FCW.COM reaches it: 8086 code, everything in the one 64 KB segment DOS
// gives a .COM program (CS = DS = ES = SS), so a near pointer is the whole address. The
// calls themselves, and the handlers DOS calls, are in entry.asm.

#include <stdint.h>

typedef struct dos_regs {
    uint16_t ax, bx, cx, dx;
} dos_regs;

// One INT 21h call with these AX, BX, CX and DX; DOS's AX, BX, CX and DX come back in
// dos_answer (entry.asm's, before the stack, so that a refusal for too little memory may
// make calls too). True when DOS reports success (carry clear).
bool dos_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);
extern dos_regs dos_answer;

// Ends the program with the status (function 4Ch).
void dos_exit(int status);

// Reached through INT 23h (Ctrl+C, Ctrl+Break) while the services hold interrupts: sets
// dos_break_pending and returns to DOS, which carries on with the call it interrupted.
void dos_break_handler(void);
extern volatile unsigned char dos_break_pending;

// Reached through INT 24h when DOS meets a critical error (a write-protected disk, a
// drive not ready): answers Fail, so that the call DOS was making fails.
void dos_critical_handler(void);

// The handle the messages go to: 1, standard output; 2, standard error; -1, nowhere.
extern int dos_console_handle;

// 4400h: the device information of handle, bit 7 set for a device (the console, NUL, a
// printer), clear for a file, with its drive in bits 0-5 (0 for A:); 0x80 when DOS cannot
// tell it.
uint16_t dos_device_info(uint16_t handle);

// bcc keeps a local in a register only when it is declared so (FCW.COM's build defines
// FCW_REGISTER as the keyword, which C++ no longer has).
#if !defined(FCW_REGISTER)
#define FCW_REGISTER
#endif

#define NEAR_PTR(p) ((uint16_t)(uintptr_t)(p))
