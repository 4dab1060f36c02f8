; CLOCK.COM, for bench/measure-dos.sh: appends the time of the emulated machine to
; TIMES.TXT of the current folder, as a line of the BIOS's ticks since midnight and the
; timer's counts into the tick (1,193,182 a second, 65,536 a tick), so that a batch can
; time what runs between two CLOCKs by the emulated clock, whatever the host's load.
;
;   CLOCK SET   sets the timer's channel 0 to count down by ones (mode 2, the same
;               period), not by twos as the BIOS has it (mode 3), in which a count does
;               not tell which half of the tick it is in; once, before the first CLOCK
;   CLOCK       appends the line
;
; The ticks are the BIOS's count at 0040:006Ch of IRQ 0; an IRQ 0 that is due but not
; yet taken (the PIC's request bit) with the count just reloaded is counted as taken.

cpu 8086
org 100h

start:
    cmp byte [80h], 0
    je read
    ; Channel 0, low then high byte, mode 2, binary; a count of 0 is 65,536.
    cli
    mov al, 34h
    out 43h, al
    xor al, al
    out 40h, al
    out 40h, al
    sti
    mov ax, 4C00h
    int 21h

read:
    mov ax, 40h
    mov es, ax
    cli
    mov al, 0           ; latch channel 0
    out 43h, al
    in al, 40h
    mov cl, al
    in al, 40h
    mov ch, al          ; CX: the count, going down
    mov al, 0Ah         ; the PIC's request register
    out 20h, al
    in al, 20h
    mov bl, al
    mov si, [es:6Ch]
    mov di, [es:6Eh]
    sti
    neg cx              ; the counts into the tick: 65,536 - count (0 for 0)
    test bl, 1
    jz .line
    cmp cx, 8000h
    jae .line
    add si, 1
    adc di, 0
.line:
    mov ax, si
    mov dx, di
    mov bx, line
    call decimal32
    mov byte [bx], ' '
    inc bx
    mov ax, cx
    xor dx, dx
    call decimal32
    mov word [bx], 0A0Dh
    add bx, 2
    mov [line_end], bx
    ; Append the line to TIMES.TXT.
    mov dx, times_txt
    mov ax, 3D01h
    int 21h
    jnc .opened
    mov ah, 3Ch
    xor cx, cx
    int 21h
    jc .failed
.opened:
    mov bx, ax
    mov ax, 4202h
    xor cx, cx
    xor dx, dx
    int 21h
    mov ah, 40h
    mov dx, line
    mov cx, [line_end]
    sub cx, dx
    int 21h
    jc .failed
    mov ah, 3Eh
    int 21h
    jc .failed
    mov ax, 4C00h
    int 21h
.failed:
    mov ax, 4C01h
    int 21h

; DX:AX in decimal at BX; BX past it.
decimal32:
    push cx
    push si
    mov si, digits_end
.digit:
    ; DX:AX / 10, the remainder in CX.
    mov cx, ax
    mov ax, dx
    xor dx, dx
    push bx
    mov bx, 10
    div bx
    xchg ax, cx         ; CX: the high quotient; AX: the low word, DX: the remainder
    div bx
    pop bx
    add dl, '0'
    dec si
    mov [si], dl
    mov dx, cx
    mov cx, ax
    or cx, dx
    jnz .digit
.copy:
    mov al, [si]
    mov [bx], al
    inc bx
    inc si
    cmp si, digits_end
    jb .copy
    pop si
    pop cx
    ret

times_txt db 'TIMES.TXT', 0
digits    times 10 db 0
digits_end:
line_end  dw 0
line      times 32 db 0
