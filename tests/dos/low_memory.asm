; LOW.COM, for the MS-DOS suites: leaves the next program little memory, as on a small
; machine with DOS and resident programs loaded.
;
;   LOW P     the next program has P paragraphs (16 bytes each) from its program segment
;             prefix on; P 0 gives the memory back
;   LOW =P    exits with status 0 when this run has P paragraphs, else says so and exits
;             with 1 (a check that LOW P did what it says)
;   LOW !     exits with status 0 when the memory LOW P took, up to the end of the 64 KB
;             a .COM program at this one's place reaches, holds what LOW P left there,
;             else says so and exits with 1: the program between wrote beyond the memory
;             DOS gave it. (But for the top 256 bytes of those 64 KB: DOSBox starts a
;             .COM program with SP at FFFEh and a word pushed there, whatever memory it
;             gave, and an interrupt before the program moves its stack pushes more.)
;
; DOS loads the next program where this one is: its copy of the environment, which holds
; the program's name, where this one's is (so the next program must be named with three
; letters, as FCW and LOW are), and its program segment prefix at this one's. LOW P takes
; the memory above that with a block at the top of the free memory (DOS's last fit), from
; P paragraphs on, which it marks as DOS's own (owner 8 in the block's header, its memory
; control block) so that it outlives LOW; the next LOW P gives that block back first, so
; that P may grow as well as shrink. DOS gives a .COM program the largest free block: a
; P that does not leave that, or that LOW cannot take, is refused with status 1.

cpu 8086
org 100h

start:
    mov sp, stack_top
    cld
    mov si, 81h
.blank:
    lodsb
    cmp al, ' '
    je .blank
    cmp al, 9
    je .blank
    cmp al, '='
    je check
    cmp al, '!'
    je untouched
    dec si
    call decimal
    jc refuse
    mov bp, ax
    ; This program's block down to its code and stack.
    mov ah, 4Ah
    mov bx, KEEP
    int 21h
    jc refuse
    ; The block the last LOW P took, if any, right above the block this one was given.
    mov ax, [2]
    mov es, ax
    cmp word [es:1], 8
    jne .taken
    inc ax
    mov es, ax
    mov si, mark
    xor di, di
    mov cx, mark_size
    repe cmpsb
    jne .taken
    mov ah, 49h
    int 21h
    jc refuse
.taken:
    test bp, bp
    jz done
    ; The largest free block, just above this program's: L paragraphs from S + KEEP + 1.
    mov ah, 48h
    mov bx, 0FFFFh
    int 21h
    ; Taken: from S + P + 1 to its end, L + KEEP - P paragraphs.
    mov ax, bx
    add ax, KEEP
    sub ax, bp
    jbe refuse
    mov cx, ax
    mov ax, 5801h
    mov bx, 2
    int 21h
    mov ah, 48h
    mov bx, cx
    int 21h
    pushf
    push ax
    mov ax, 5801h
    xor bx, bx
    int 21h
    pop ax
    popf
    jc refuse
    ; It must start right at S + P + 1.
    mov dx, cs
    add dx, bp
    inc dx
    cmp ax, dx
    jne refuse
    ; The block's first 64 KB from this program's segment on: the mark, then FILL.
    mov bx, ax
    call fill_end
    jbe .marked
    sub dx, bx
.fill:
    mov es, bx
    mov cx, dx
    cmp cx, 800h
    jbe .part
    mov cx, 800h
.part:
    sub dx, cx
    add bx, cx
    shl cx, 1
    shl cx, 1
    shl cx, 1
    mov ax, FILL * 101h
    xor di, di
    rep stosw
    test dx, dx
    jnz .fill
.marked:
    mov ax, cs
    add ax, bp
    inc ax
    mov es, ax
    xor di, di
    mov si, mark
    mov cx, mark_size
    rep movsb
    dec ax
    mov es, ax
    mov word [es:1], 8
done:
    mov ax, 4C00h
    int 21h

check:
    call decimal
    jc refuse
    mov bx, [2]
    mov dx, cs
    sub bx, dx
    cmp bx, ax
    je done
    mov dx, other_size
    jmp say

; LOW !: the block at the end of this program's, from the mark on.
untouched:
    mov bx, [2]
    mov es, bx
    cmp word [es:1], 8
    jne .written
    inc bx
    mov es, bx
    mov si, mark
    xor di, di
    mov cx, mark_size
    repe cmpsb
    jne .written
    call fill_end
    jbe done
    mov ax, bx
    sub dx, ax
    mov di, mark_size
.block:
    mov es, ax
    mov cx, dx
    cmp cx, 800h
    jbe .part
    mov cx, 800h
.part:
    sub dx, cx
    add ax, cx
    push ax
    shl cx, 1
    shl cx, 1
    shl cx, 1
    shl cx, 1
    sub cx, di
    mov al, FILL
    repe scasb
    pop ax
    jne .written
    xor di, di
    test dx, dx
    jnz .block
    jmp done
.written:
    mov dx, written
    jmp say

; DX: where the filled part of the block at segment BX ends, 256 bytes before the end of
; the 64 KB from this program's segment on, or the end of the block, whichever is first;
; flags of DX - BX.
fill_end:
    push es
    dec bx
    mov es, bx
    mov dx, [es:3]
    inc bx
    add dx, bx
    mov ax, cs
    add ax, 1000h - 10h
    cmp dx, ax
    jbe .end
    mov dx, ax
.end:
    pop es
    cmp dx, bx
    ret

refuse:
    mov dx, cannot
say:
    mov ah, 9
    int 21h
    mov ax, 4C01h
    int 21h

%include "decimal.inc"

FILL       equ 55h
mark       db 'LOW.COM memory'
mark_size  equ $ - mark
written    db 'LOW: the memory beyond was written', 13, 10, '$'
cannot     db 'LOW: cannot leave that', 13, 10, '$'
other_size db 'LOW: this run has another size', 13, 10, '$'

    times 128 db 0
stack_top:
; What this program keeps of its block while it works: the program segment prefix, the
; code and the stack.
KEEP equ ($ - $$ + 100h + 15) / 16
