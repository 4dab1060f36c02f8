; HOOK.COM, the fault hook of the MS-DOS suites: a resident program that stands between
; the next program (FCW.COM) and INT 21h, and makes its calls fail, fall short, meet a
; critical error or a Ctrl+C, or see another DOS, as real machines do. It is the DOS
; counterpart of tests/posix/fault_shim.cpp; the [hook] section of tests/faults.txt maps
; the shared fault cases to its words.
;
;   HOOK [WORD ...]
;
; The first run stays resident; each later run finds the resident copy (through the
; private function AX=FC48h, BX='HK') and hands it the plan of its command tail. A plan
; is for the next program only: it is armed when HOOK itself exits, its counters start
; at 0, and it ends when that program exits with 4Ch. No word is an empty plan, which
; still checks the handles (below). Words, upper or lower case:
;
;   FAIL=FN,K,ERR   the K-th call of FN fails: CF set, AX=ERR (hex), and it does not
;                   reach DOS; a close (3Eh) is made first, as DOS frees the handle
;                   of a close that reports an error
;   SHORT=FN,K,N    the K-th call of FN (3Fh, 40h) moves at most N bytes (decimal)
;   BREAK=FN,K      INT 23h is raised inside the K-th call of FN, before it reaches DOS,
;                   as DOS raises it for a Ctrl+C: an IRET lets the call go on, a RETF
;                   with CF set ends the program (status 0). The next program inherits
;                   a stand-in for the shell's INT 23h handler, which ends it (at
;                   DOSBox's own, the session hangs).
;   CRIT=FN,K,CODE  the K-th call of FN meets a critical error: INT 24h is called as DOS
;                   calls it (the caller's registers on the stack; AH: write or read,
;                   data area, and from DOS 3.0 on Fail, Retry and Ignore allowed; AL:
;                   the drive; DI: CODE, hex, 0 write-protected, 2 not ready; BP:SI: a
;                   block device's header), and the answer is taken: Ignore reports
;                   the call done (a read or write every byte, none moved; another
;                   call goes on to DOS), Retry lets the call go on to DOS (the fault
;                   has cleared), Abort ends the program (status 0), Fail returns CF
;                   set and AX=53h. Fail is Abort before DOS 3.0, which had no Fail.
;   ASK=A|R|I|F     the next program inherits a stand-in for the shell's INT 24h
;                   handler ("Abort, Retry, Ignore, Fail?") that answers that; else it
;                   inherits the emulator's, which leaves AL as it came (the drive)
;   VER=M.NN        function 30h reports DOS M.NN (decimal, 3.20 is AL=3 AH=20); below
;                   3.0 an open (3Dh) with a sharing mode fails with 0Ch, as DOS 2 had
;                   none
;   DEV=0|1         function 4400h reports bit 7 (a device) clear or set
;   HOLD=NAME       another program has NAME open for writing, as SHARE sees it: an
;                   open (3Dh) of that name that denies others write access (sharing
;                   mode 1 or 2) fails with 20h, one in compatibility mode goes on
;   ERR=NAME        the next program's standard error (handle 2) is NAME, appended to
;                   (made when missing), from its first call to its exit, when handle 2
;                   is put back (the emulators' shells share it with the program): what
;                   it writes there can be read, where the shells redirect standard
;                   output only. The first call is the first that the program makes
;                   itself, from the code of its program segment prefix (a .COM
;                   program's): DOSBox-X calls INT 21h as the program starts, to date a
;                   file the shell has closed, before the program has its handles.
;
; FN is the function in hex: two digits are AH, four are AX (4400 is IOCTL 00h). K is a
; decimal count of FN's calls under the plan; K+ is that call and every one after it.
; Calls on the standard handles 0-4 (the messages) are neither counted nor changed.
; At most 6 FAIL, SHORT, BREAK and CRIT words.
;
; Always: at the program's exit (4Ch), every handle above 4 that it opened or duplicated
; (3Ch, 3Dh, 45h, 6Ch) and did not close is named on standard output, as
; "HOOK: handle N left open", so that the case's messages show it.
;
; Before it exits, HOOK fills the free memory above its resident part with AAh: the next
; program is loaded there, and one that does not clear its own static storage finds
; those bytes, as on a real machine, where memory holds what the last program left.
;
; DOSBox's and DOSBox-X's shells run batch files and internal commands without calling
; INT 21h through the vector (only their Z: programs' stubs do, with 4Ah and 4Ch), so
; between HOOK and the next program the plan sees no call. DOS itself may call INT 21h
; from inside a call (DOSBox-X's close asks for the time with 2Ch), so each call's
; registers are kept on the stack, never in the hook's data.

cpu 8086
org 100h

NRULES  equ 6
R_FN    equ 0       ; the function: AX, or AH in the high byte
R_FLAGS equ 2
R_KIND  equ 3
R_K     equ 4
R_VALUE equ 6
R_COUNT equ 8
R_SIZE  equ 10
F_AX    equ 1       ; match all of AX, not only AH
F_FROM  equ 2       ; K+: from the K-th call on
K_FAIL  equ 1
K_SHORT equ 2
K_BREAK equ 3
K_CRIT  equ 4

; The caller's registers, pushed at entry as DOS has them on the stack when it calls
; INT 24h (AX nearest), then the caller's return address and flags.
FR_AX   equ 0
FR_AH   equ 1
FR_BX   equ 2
FR_CX   equ 4
FR_DX   equ 6
FR_SI   equ 8
FR_DI   equ 10
FR_DS   equ 14
FR_ES   equ 16
FR_CS   equ 20
FR_FL   equ 22

%macro save 0
    push es
    push ds
    push bp
    push di
    push si
    push dx
    push cx
    push bx
    push ax
%endmacro
%macro restore 0
    pop ax
    pop bx
    pop cx
    pop dx
    pop si
    pop di
    pop bp
    pop ds
    pop es
%endmacro

start:
    jmp transient

; ---- resident part --------------------------------------------------------------------

old21   dd 0
orig23  dd 0
orig24  dd 0
state   db 0            ; 0 no plan, 1 set and armed at HOOK's exit, 2 armed
break_sp dw 0
crit_ah db 0
opened  dw 0, 0         ; handles 0-31 opened under the plan and not closed

; A block device's header, for BP:SI of INT 24h.
device_header dw 0FFFFh, 0FFFFh, 0, 0, 0
              db 1, 'HOOK   '

plan:
rules   times NRULES * R_SIZE db 0
version dw 0            ; as 30h returns it, 0 for DOS's own
dos3    db 0            ; the DOS the program sees is 3.0 or later
device  db 0            ; 0 as DOS says, 1 bit 7 cleared, 2 set
ask     db 0FFh         ; the stand-in INT 24h handler's answer
breaks  db 0            ; a BREAK word: the stand-in INT 23h handler is inherited
hold    times 80 db 0
err_name times 80 db 0
plan_end:
err_saved dw 0          ; a duplicate of the program's own handle 2 while ERR holds it

stand23:                ; the shell's Ctrl+C handler ends the program
    stc
    retf
stand24:                ; the shell's critical-error handler, with the user's answer
    mov al, [cs:ask]
    iret

int21:
    cmp ax, 0FC48h
    jne .ours
    cmp bx, 'HK'
    jne .ours
    mov byte [cs:state], 0
    push cs
    pop es
    mov bx, 'ok'
    iret
.ours:
    cmp byte [cs:state], 0
    jne .planned
    jmp far [cs:old21]
.planned:
    save
    mov bp, sp
    cmp byte [cs:state], 2
    jne .standard_error
    cmp byte [cs:err_name], 0
    je .standard_error
    call redirect_error
.standard_error:
    cmp ah, 4Ch
    je .exit
    cmp ah, 31h
    je .exit
    cmp byte [cs:state], 2
    jne .pass
    call count_rules
    test si, si
    jz .normal
    mov al, [cs:si+R_KIND]
    cmp al, K_FAIL
    je .fail
    cmp al, K_SHORT
    je .short
    cmp al, K_BREAK
    je .break
    jmp .crit

.fail:
    call close_first
    mov ax, [cs:si+R_VALUE]
.fail_with:
    mov [bp+FR_AX], ax
    or word [bp+FR_FL], 1
    jmp .return

.short:
    mov ax, [bp+FR_CX]
    push ax
    cmp ax, [cs:si+R_VALUE]
    jbe .short_call
    mov ax, [cs:si+R_VALUE]
    mov [bp+FR_CX], ax
.short_call:
    call call_dos
    pop ax
    mov [bp+FR_CX], ax
    jmp .return

.break:
    restore
    mov [cs:break_sp], sp
    clc
    int 23h
    mov sp, [cs:break_sp]   ; a RETF leaves the flags behind; mov keeps CF
    jc .abort
    save
    mov bp, sp
    jmp .normal

.abort:                     ; as DOS ends a program for Abort or Ctrl+C
    mov byte [cs:state], 0
    mov ax, 4C00h
    jmp far [cs:old21]

.crit:
    mov di, [cs:si+R_VALUE]
    mov ah, 19h
    pushf
    call far [cs:old21]     ; AL: the current drive
    mov ah, 06h             ; the data area
    cmp byte [bp+FR_AH], 40h
    jne .crit_read
    or ah, 1
.crit_read:
    cmp byte [cs:dos3], 0
    je .crit_bits
    or ah, 38h              ; Fail, Retry and Ignore allowed
.crit_bits:
    mov [cs:crit_ah], ah
    mov si, device_header
    mov bp, cs
    int 24h
    mov bp, sp
    cmp al, 3
    je .crit_fail
    cmp al, 1
    je .normal
    cmp al, 0
    jne .abort
    mov ah, [bp+FR_AH]
    cmp ah, 3Fh
    je .ignored
    cmp ah, 40h
    jne .normal
.ignored:
    mov ax, [bp+FR_CX]
    mov [bp+FR_AX], ax
    and word [bp+FR_FL], 0FFFEh
    jmp .return
.crit_fail:
    test byte [cs:crit_ah], 8
    jz .abort
    call close_first
    mov ax, 53h
    jmp .fail_with

.normal:
    mov ax, [bp+FR_AX]
    cmp ah, 3Dh
    jne .post
    call open_refused
    jnc .post
    jmp .fail_with
.post:
    cmp ax, 4400h
    je .call
    mov al, ah
    cmp al, 30h
    je .call
    cmp al, 3Ch
    je .call
    cmp al, 3Dh
    je .call
    cmp al, 3Eh
    je .call
    cmp al, 45h
    je .call
    cmp al, 6Ch
    je .call
.pass:
    restore
    jmp far [cs:old21]
.call:
    push word [bp+FR_AX]
    push word [bp+FR_BX]
    call call_dos
    pop bx
    pop ax
    jc .return
    cmp ax, 4400h
    je .ioctl
    cmp ah, 30h
    je .version
    cmp ah, 3Eh
    je .closed
    mov ax, [bp+FR_AX]      ; 3Ch, 3Dh, 45h, 6Ch: a new handle
    call handle_bit
    or [cs:bx], ax
    jmp .return
.closed:
    mov ax, bx
    call handle_bit
    not ax
    and [cs:bx], ax
    jmp .return
.version:
    mov ax, [cs:version]
    test ax, ax
    jz .return
    mov [bp+FR_AX], ax
    jmp .return
.ioctl:
    mov al, [cs:device]
    cmp al, 1
    jne .ioctl_set
    and byte [bp+FR_DX], 7Fh
.ioctl_set:
    cmp al, 2
    jne .return
    or byte [bp+FR_DX], 80h
.return:
    restore
    iret

.exit:
    cmp byte [cs:state], 2
    je .program_exit
    mov byte [cs:state], 2  ; HOOK's own exit arms the plan
    xor ax, ax
    mov [cs:opened], ax
    mov [cs:opened+2], ax
    jmp .pass
.program_exit:
    mov byte [cs:state], 0
    call restore_error
    call report_open
    jmp .pass

; ERR: NAME, opened for writing at its end or made, becomes handle 2 of the program
; making the call, once, and a duplicate of its handle 2 is kept; AX is the caller's
; again after it. DOS's calls are made directly, neither counted nor changed.
redirect_error:
    push ds
    push cs
    pop ds
    mov ah, 51h
    pushf
    call far [cs:old21]
    cmp bx, [bp+FR_CS]
    jne .not_yet
    mov ah, 45h
    mov bx, 2
    pushf
    call far [cs:old21]
    jc .done
    mov [err_saved], ax
    mov dx, err_name
    mov ax, 3D01h
    pushf
    call far [cs:old21]
    jnc .opened
    mov ah, 3Ch
    xor cx, cx
    pushf
    call far [cs:old21]
    jc .done
.opened:
    mov bx, ax
    mov ax, 4202h
    xor cx, cx
    xor dx, dx
    pushf
    call far [cs:old21]
    mov ah, 46h
    mov cx, 2
    pushf
    call far [cs:old21]
    mov ah, 3Eh
    pushf
    call far [cs:old21]
.done:
    mov byte [cs:err_name], 0
.not_yet:
    pop ds
    mov ax, [bp+FR_AX]
    ret

; After ERR: the program's handle 2 as it was.
restore_error:
    mov bx, [cs:err_saved]
    test bx, bx
    jz .done
    mov ah, 46h
    mov cx, 2
    pushf
    call far [cs:old21]
    mov ah, 3Eh
    pushf
    call far [cs:old21]
    mov word [cs:err_saved], 0
.done:
    ret

; The first rule that the call fires, in SI (0 for none); counts the call for each rule
; of its function.
count_rules:
    xor si, si
    mov ax, [bp+FR_AX]
    mov di, handle_functions
.handle_function:
    mov bl, [cs:di]
    inc di
    test bl, bl
    jz .counted_call
    cmp bl, ah
    jne .handle_function
    cmp word [bp+FR_BX], 5
    jb .done
.counted_call:
    mov di, rules
    mov cx, NRULES
.rule:
    cmp byte [cs:di+R_KIND], 0
    je .next
    mov bx, [cs:di+R_FN]
    test byte [cs:di+R_FLAGS], F_AX
    jnz .whole
    cmp bh, ah
    jne .next
    jmp .counted
.whole:
    cmp bx, ax
    jne .next
.counted:
    inc word [cs:di+R_COUNT]
    mov bx, [cs:di+R_COUNT]
    cmp bx, [cs:di+R_K]
    jb .next
    je .fires
    test byte [cs:di+R_FLAGS], F_FROM
    jz .next
.fires:
    test si, si
    jnz .next
    mov si, di
.next:
    add di, R_SIZE
    loop .rule
.done:
    ret

; The functions that take a handle in BX.
handle_functions db 3Eh, 3Fh, 40h, 42h, 44h, 45h, 46h, 57h, 5Ch, 68h, 6Ah, 0

; The call as the caller made it, to DOS; its AX, BX, CX, DX and CF go back in the frame.
call_dos:
    mov ax, [bp+FR_AX]
    mov bx, [bp+FR_BX]
    mov cx, [bp+FR_CX]
    mov dx, [bp+FR_DX]
    mov si, [bp+FR_SI]
    mov di, [bp+FR_DI]
    mov ds, [bp+FR_DS]
    mov es, [bp+FR_ES]
    pushf
    call far [cs:old21]
    mov [bp+FR_AX], ax
    mov [bp+FR_BX], bx
    mov [bp+FR_CX], cx
    mov [bp+FR_DX], dx
    jc .failed
    and word [bp+FR_FL], 0FFFEh
    ret
.failed:
    or word [bp+FR_FL], 1
    stc
    ret

; A close that is to fail is made first.
close_first:
    cmp byte [bp+FR_AH], 3Eh
    jne .done
    push si
    push word [bp+FR_BX]
    call call_dos
    pop ax
    jc .not_closed
    call handle_bit
    not ax
    and [cs:bx], ax
.not_closed:
    pop si
.done:
    ret

; For handle AX (below 32): AX its bit, BX the word of opened that holds it.
handle_bit:
    mov cl, al
    mov bx, opened
    test al, 0E0h
    jnz .none
    test al, 10h
    jz .low
    add bx, 2
.low:
    and cl, 0Fh
    mov ax, 1
    shl ax, cl
    ret
.none:
    xor ax, ax
    ret

; CF set, and AX the error, when DOS would refuse the open (3Dh) the caller asks for: a
; sharing mode before DOS 3.0, which has none (0Ch), or HOLD's name opened denying writers
; (20h).
open_refused:
    mov al, [bp+FR_AX]
    test al, 0F0h
    jz .no
    cmp byte [cs:dos3], 0
    jne .shared
    mov ax, 0Ch
    stc
    ret
.shared:
    cmp byte [cs:hold], 0
    je .no
    and al, 70h
    cmp al, 10h
    je .name
    cmp al, 20h
    jne .no
.name:
    mov ds, [bp+FR_DS]
    mov si, [bp+FR_DX]
    mov di, hold
.byte:
    lodsb
    call upper
    cmp al, [cs:di]
    jne .no
    inc di
    test al, al
    jnz .byte
    mov ax, 20h
    stc
    ret
.no:
    clc
    ret

upper:
    cmp al, 'a'
    jb .done
    cmp al, 'z'
    ja .done
    sub al, 'a' - 'A'
.done:
    ret

; Names each handle above 4 still open, on standard output.
report_open:
    push cs
    pop ds
    mov bx, 5
.handle:
    mov ax, bx
    push bx
    call handle_bit
    test [bx], ax
    pop bx
    jz .next
    mov al, bl
    aam                     ; AH tens, AL units
    add ax, '00'
    mov [left_open_number], ah
    mov [left_open_number+1], al
    push bx
    mov ah, 40h
    mov bx, 1
    mov cx, left_open_end - left_open
    mov dx, left_open
    pushf
    call far [cs:old21]
    pop bx
.next:
    inc bx
    cmp bx, 32
    jb .handle
    ret

left_open db 'HOOK: handle '
left_open_number db '00 left open', 13, 10
left_open_end:

; Fills BX.. with AAh, up to 1100h paragraphs (a .COM's 64 KB and its PSP, wherever the
; next program's environment puts it) and not past the top of this program's memory,
; then makes the call in AX (and DX), which ends the program. It runs in the resident
; part, on the stack there: the rest of this program is filled over.
fill_and_exit:
    push ax
    push dx
    mov cx, [2]             ; PSP: the segment above this program's memory
    sub cx, bx
    jbe .filled
    cmp cx, 1100h
    jbe .fill
    mov cx, 1100h
.fill:
    mov es, bx
    mov dx, cx
    cmp dx, 800h
    jbe .step
    mov dx, 800h
.step:
    push cx
    mov cx, dx
    shl cx, 1
    shl cx, 1
    shl cx, 1               ; words
    xor di, di
    mov ax, 0AAAAh
    cld
    rep stosw
    pop cx
    add bx, dx
    sub cx, dx
    jnz .fill
.filled:
    pop dx
    pop ax
    int 21h

    times 256 db 0
stack_top:
resident_end:
RESIDENT_PARAS equ (resident_end - $$ + 100h + 15) / 16

; ---- transient part -------------------------------------------------------------------

transient:
    mov sp, stack_top
    cld
    call parse
    mov [status], al
    mov ax, 0FC48h
    mov bx, 'HK'
    int 21h
    cmp bx, 'ok'
    jne .first
    ; ES: the resident copy, which has dropped its last plan. Its data have the same
    ; offsets as ours.
    call see_dos
    mov si, plan
    mov di, si
    mov cx, plan_end - plan
    rep movsb
    call inherit
    mov byte [es:state], 1
    mov bx, cs
    add bx, RESIDENT_PARAS
    mov ah, 4Ch
    mov al, [status]
    jmp fill_and_exit
.first:
    push cs
    pop es
    call see_dos
    mov ax, 3521h
    int 21h
    mov [old21], bx
    mov [old21+2], es
    mov ax, 3523h
    int 21h
    mov [orig23], bx
    mov [orig23+2], es
    mov ax, 3524h
    int 21h
    mov [orig24], bx
    mov [orig24+2], es
    push cs
    pop es
    call inherit
    mov byte [state], 1
    mov ax, 2521h
    mov dx, int21
    int 21h
    mov bx, cs
    add bx, RESIDENT_PARAS
    mov dx, RESIDENT_PARAS
    mov ax, 3100h
    jmp fill_and_exit

status db 0

; dos3 of the plan, from VER or from DOS.
see_dos:
    mov ax, [version]
    test ax, ax
    jnz .known
    mov ah, 30h
    int 21h
.known:
    cmp al, 3
    jb .old
    mov byte [dos3], 1
.old:
    ret

; The INT 23h and INT 24h handlers the next program inherits, for the resident copy at
; ES: DOS puts this program's PSP copies of them back in the vectors when it exits.
inherit:
    mov ax, [es:orig23]
    mov dx, [es:orig23+2]
    cmp byte [breaks], 0
    je .no_break
    mov ax, stand23
    mov dx, es
.no_break:
    mov [0Eh], ax
    mov [10h], dx
    mov ax, [es:orig24]
    mov dx, [es:orig24+2]
    cmp byte [ask], 0FFh
    je .no_ask
    mov ax, stand24
    mov dx, es
.no_ask:
    mov [12h], ax
    mov [14h], dx
    ret

; The plan of the command tail, into plan. AL: 0, or 1 when a word is not understood
; (then the plan is empty, and a line says so).
parse:
    mov si, 81h
    mov bl, [80h]
    xor bh, bh
    mov byte [si+bx], 0
    mov di, rules
.word:
    lodsb
    cmp al, ' '
    je .word
    cmp al, 9
    je .word
    cmp al, 13
    je .end
    test al, al
    jz .end
    dec si
    mov bx, keywords
.keyword:
    push si
    call keyword
    jnc .known
    pop si
    inc bx
    inc bx
    cmp word [bx], 0
    jne .keyword
    jmp .bad
.known:
    pop ax
    call [bx+keyword_actions-keywords]
    jc .bad
    jmp .word
.end:
    xor al, al
    ret
.bad:
    mov di, plan
    mov cx, plan_end - plan
    xor al, al
    push cs
    pop es
    rep stosb
    mov byte [ask], 0FFh
    mov ah, 9
    mov dx, not_understood
    int 21h
    mov al, 1
    ret

not_understood db 'HOOK: the plan is not understood', 13, 10, '$'

; Compares the word at SI with the keyword BX points to (its text ends with '='); CF
; clear and SI past the '=' when they match.
keyword:
    mov bp, [bx]
.byte:
    mov al, [si]
    inc si
    call upper
    cmp al, [bp]
    jne .no
    inc bp
    cmp al, '='
    jne .byte
    clc
    ret
.no:
    stc
    ret

keywords dw kw_fail, kw_short, kw_break, kw_crit, kw_ask, kw_ver, kw_dev, kw_hold, kw_err, 0
keyword_actions dw do_fail, do_short, do_break, do_crit, do_ask, do_ver, do_dev, do_hold, do_err
kw_fail  db 'FAIL='
kw_short db 'SHORT='
kw_break db 'BREAK='
kw_crit  db 'CRIT='
kw_ask   db 'ASK='
kw_ver   db 'VER='
kw_dev   db 'DEV='
kw_hold  db 'HOLD='
kw_err   db 'ERR='

; Each action reads its value at SI; DI is the next free rule. CF set when it is wrong.
do_fail:
    mov byte [di+R_KIND], K_FAIL
    jmp rule_with_hex
do_crit:
    mov byte [di+R_KIND], K_CRIT
rule_with_hex:
    call rule_head
    jc .bad
    call comma
    jc .bad
    call hex
    jc .bad
    jmp rule_done
.bad:
    ret
do_short:
    mov byte [di+R_KIND], K_SHORT
    call rule_head
    jc .bad
    call comma
    jc .bad
    call decimal
    jc .bad
    jmp rule_done
.bad:
    ret
do_break:
    mov byte [di+R_KIND], K_BREAK
    mov byte [breaks], 1
    call rule_head
    jc .bad
    xor ax, ax
    jmp rule_done
.bad:
    ret
rule_done:
    mov [di+R_VALUE], ax
    add di, R_SIZE
    jmp word_end

; FN,K or FN,K+ into the rule at DI.
rule_head:
    cmp di, rules + NRULES * R_SIZE
    jae .bad
    mov cx, si
    call hex
    jc .bad
    sub cx, si
    neg cx
    cmp cx, 2
    je .ah
    cmp cx, 4
    jne .bad
    or byte [di+R_FLAGS], F_AX
    jmp .fn
.ah:
    mov ah, al
    xor al, al
.fn:
    mov [di+R_FN], ax
    call comma
    jc .bad
    call decimal
    jc .bad
    test ax, ax
    jz .bad
    mov [di+R_K], ax
    cmp byte [si], '+'
    jne .ok
    inc si
    or byte [di+R_FLAGS], F_FROM
.ok:
    clc
    ret
.bad:
    stc
    ret

do_ask:
    lodsb
    call upper
    mov bx, answers
.answer:
    cmp al, [bx]
    je .found
    inc bx
    cmp bx, answers + 4
    jb .answer
    stc
    ret
.found:
    sub bx, answers
    mov [ask], bl
    jmp word_end
answers db 'IRAF'           ; Ignore 0, Retry 1, Abort 2, Fail 3

do_ver:
    call decimal
    jc .bad
    mov [version], al
    lodsb
    cmp al, '.'
    jne .bad
    call decimal
    jc .bad
    mov [version+1], al
    jmp word_end
.bad:
    stc
    ret

do_dev:
    lodsb
    sub al, '0' - 1
    cmp al, 1
    jb .bad
    cmp al, 2
    ja .bad
    mov [device], al
    jmp word_end
.bad:
    stc
    ret

do_hold:
    mov bx, hold
    jmp name_word
do_err:
    mov bx, err_name
; A name of at most 79 bytes at SI, in capitals, into the 80 bytes at BX.
name_word:
    mov dx, bx
    add dx, 79
.byte:
    mov al, [si]
    cmp al, ' '
    jbe .end
    call upper
    mov [bx], al
    inc bx
    inc si
    cmp bx, dx
    jb .byte
    stc
    ret
.end:
    sub dx, 79
    cmp bx, dx
    je .bad
    clc
    ret
.bad:
    stc
    ret

; CF clear when the word ends at SI.
word_end:
    mov al, [si]
    cmp al, ' '
    ja .bad
    clc
    ret
.bad:
    stc
    ret

comma:
    lodsb
    cmp al, ','
    je .ok
    stc
    ret
.ok:
    clc
    ret

; A hex number at SI into AX; CF set when there is no digit.
hex:
    xor dx, dx
    mov bx, si
.digit:
    mov al, [si]
    call upper
    sub al, '0'
    cmp al, 10
    jb .add
    sub al, 'A' - '0' - 10
    cmp al, 10
    jb .end
    cmp al, 16
    jae .end
.add:
    push cx
    mov cl, 4
    shl dx, cl
    pop cx
    or dl, al
    inc si
    jmp .digit
.end:
    mov ax, dx
    cmp si, bx
    je .none
    clc
    ret
.none:
    stc
    ret

%include "decimal.inc"
