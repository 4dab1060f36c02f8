; The entry of FCW.COM and the few routines C cannot write: 8086 instructions only (nasm
; refuses any other under "cpu 8086"). Linked first, so that "start" is at offset 0x100,
; where DOS enters a .COM program with CS = DS = ES = SS. The entry checks the memory DOS
; gave and moves the stack into the program's own storage; nothing behind the file is
; cleared: what must start at zero is initialised, and so is in the file (bcc puts every
; initialised variable there), and the rest is written before it is read.
;
; bcc's calling convention: arguments pushed right to left and removed by the caller,
; the result in AX; C names get a leading underscore. These routines keep BP, SI and DI.
cpu 8086

section .text

; ld86 refuses to link a program without a _main: here it is the entry itself.
global start
global _main
extern _dos_start
; ld86's symbol for the end of the storage behind the file (DOS loads only the file).
extern __end

; The first storage behind the file (ld86 lays out the common storage in the order of the
; objects and of their declarations, and this object is linked first): the registers of
; DOS's last answer, then the stack, so that both lie within the memory DOS gave whenever
; the program's file and a stack do, and a refusal can be printed. The stack is the room
; the deepest call takes (the formatter's 512-byte buffer under the services and INT 21h),
; with what the interrupts of the machine and of a resident program push on top of it.
%define stack_size 1024
common _dos_answer 8
common stack_area stack_size

; DX = the paragraphs that hold offsets 0 to %1 - 1 (%1 up to 10000h, the 15 added
; carried into the shift).
%macro paragraphs_below 1
    mov dx, %1
    add dx, 15
    rcr dx, 1
    mov cl, 3
    shr dx, cl
%endmacro

start:
_main:
    cld
    ; DOS gives a .COM program the largest block of memory there is, even one of less
    ; than 64 KB, and may leave SP beyond it: nothing is pushed until SP is in it. AX:
    ; the paragraphs given, from the program's own segment to the one at offset 2 of its
    ; program segment prefix.
    mov ax, [2]
    mov bx, cs
    sub ax, bx
    paragraphs_below stack_area + stack_size
    cmp ax, dx
    jae .stack
    ; Too little memory even for the stack: no message can be printed. The exit's own
    ; call goes on the top of the memory given.
    mov cl, 4
    shl ax, cl
    mov sp, ax
    mov ax, 4C01h
    int 21h
.stack:
    mov sp, stack_area + stack_size
    ; dos_start(enough): whether the memory given holds all of the program's storage.
    paragraphs_below __end
    cmp ax, dx
    mov ax, 0
    jb .call
    inc ax
.call:
    push ax
    call _dos_start             ; never returns: it ends with dos_exit

; bool dos_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx), the answer in
; dos_answer
global _dos_call
_dos_call:
    push bp
    mov bp, sp
    push si
    push di
    mov ax, [bp+4]
    mov bx, [bp+6]
    mov cx, [bp+8]
    mov dx, [bp+10]
    int 21h
    mov [_dos_answer], ax
    mov [_dos_answer+2], bx
    mov [_dos_answer+4], cx
    mov [_dos_answer+6], dx
    mov ax, 0
    jc .failed
    inc ax
.failed:
    pop di
    pop si
    pop bp
    ret

; void dos_exit(int status)
global _dos_exit
_dos_exit:
    mov bx, sp
    mov al, [bx+2]
    mov ah, 4Ch
    int 21h

; INT 23h: note the break and return to DOS, which carries on.
global _dos_break_handler
extern _dos_break_pending
_dos_break_handler:
    mov byte [cs:_dos_break_pending], 1
    iret

; INT 24h: answer Fail (3).
global _dos_critical_handler
_dos_critical_handler:
    mov al, 3
    iret

; void* memcpy(void* to, const void* from, size_t n): bcc copies a structure that a
; function returns with it.
global _memcpy
_memcpy:
    push bp
    mov bp, sp
    push si
    push di
    mov di, [bp+4]
    mov si, [bp+6]
    mov cx, [bp+8]
    rep movsb
    mov ax, [bp+4]
    pop di
    pop si
    pop bp
    ret

; bcc's helpers for unsigned division and remainder (AX / BX and AX % BX), which its
; code calls even for a constant divisor.
global idiv_u
idiv_u:
    xor dx, dx
    div bx
    ret

global imodu
imodu:
    xor dx, dx
    div bx
    mov ax, dx
    ret
