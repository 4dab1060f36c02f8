; The entry of FCW.COM and the few routines C cannot write: 8086 instructions only (nasm
; refuses any other under "cpu 8086"). Linked first, so that "start" is at offset 0x100,
; where DOS enters a .COM program with CS = DS = ES = SS and SP near the top of the
; segment.
;
; bcc's calling convention: arguments pushed right to left and removed by the caller,
; the result in AX; C names get a leading underscore. These routines keep BP, SI and DI.
cpu 8086

section .text

; ld86 refuses to link a program without a _main: here it is the entry itself.
global start
global _main
extern _dos_start
; ld86's own symbols: the start and the end of the zero-filled storage behind the file,
; both multiples of 4.
extern __seg3CL
extern __end

start:
_main:
    cld
    ; DOS loads only the file: the storage behind it holds whatever was in memory.
    mov di, __seg3CL
    mov cx, __end
    sub cx, di
    shr cx, 1
    xor ax, ax
    rep stosw
    call _dos_start             ; never returns: it ends with dos_exit

; bool dos_call(dos_regs* r)
global _dos_call
_dos_call:
    push bp
    mov bp, sp
    push si
    push di
    mov si, [bp+4]
    mov ax, [si]
    mov bx, [si+2]
    mov cx, [si+4]
    mov dx, [si+6]
    int 21h
    mov [si], ax
    mov [si+2], bx
    mov [si+4], cx
    mov [si+6], dx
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
