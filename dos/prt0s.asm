; SPDX-License-Identifier: MIT
; The start-up code of a small-model DOS program built by the DOS toolchain
; (NASM, -f obj): the first object of every .EXE the cross-compiler links.
;
; Small model: one code segment, _TEXT in group CGROUP, where the compiler
; puts its code; data, BSS, stack and near heap in DGROUP, with DS = SS =
; DGROUP. At the entry point ..start DOS has loaded the image, DS = ES = the
; PSP. The code here sets the segments and the stack, clears the BSS, tells
; the system unit where the stack, the near heap and the PSP are, and calls
; the main program, which never returns (Halt ends it through DOS).
;
; It also gives the system unit the routines it expects from here: Intr and
; MsDos over a Registers record, the handlers of a division by zero (run-time
; error 200) and of Ctrl-Break (exit code 255), installed on INT 0 and INT
; 23h and put back at the end, and the null-area check. Both handlers end
; the program through the system unit's own end, as Halt does, so that the
; exit procedures run: a unit that hooked the tick unhooks it there.

cpu 8086

segment _TEXT public class=CODE use16 align=1
segment _DATA public class=DATA use16 align=2
segment _BSS public class=BSS use16 align=2
segment _STACK stack class=STACK use16 align=16

group CGROUP _TEXT
group DGROUP _DATA _BSS _STACK

extern PASCALMAIN
extern __fpc_PrefixSeg
extern dos_version
extern __stkbottom
extern __stktop
extern __nearheap_start
extern __nearheap_end
extern ___stack
extern ___stacktop
extern ___heap
extern _edata
extern _end
extern __SaveInt00
extern __SaveInt10
extern __SaveInt75
extern FPC_BREAK_ERROR
extern FPC_DO_EXIT
extern operatingsystem_result

global FPC_INTR
global FPC_MSDOS
global FPC_MSDOS_CARRY
global FPC_INSTALL_INTERRUPT_HANDLERS
global FPC_RESTORE_INTERRUPT_HANDLERS
global FPC_CHECK_NULLAREA

segment _TEXT

..start:
        mov     bx, ds                  ; the PSP
        mov     ax, DGROUP
        mov     ds, ax
        cli
        mov     ss, ax
        mov     sp, ___stacktop wrt DGROUP
        sti
        cld

        ; The BSS (and whatever lies between it and the stack) starts zeroed.
        mov     es, ax
        mov     di, _edata wrt DGROUP
        mov     cx, _end wrt DGROUP
        sub     cx, di
        xor     al, al
        rep     stosb

        mov     [__fpc_PrefixSeg], bx
        mov     ah, 30h                 ; DOS version: major in AL, minor in AH
        int     21h
        xchg    al, ah                  ; kept as major * 256 + minor
        mov     [dos_version], ax

        mov     word [__stkbottom], ___stack wrt DGROUP
        mov     word [__stktop], ___stacktop wrt DGROUP

        ; The near heap runs from the heap segment to the end of DGROUP's
        ; 64 KB, or to the end of the memory DOS gave the program when that
        ; comes first (the PSP's word 2 is the segment just past it).
        mov     word [__nearheap_start], ___heap wrt DGROUP
        mov     es, [__fpc_PrefixSeg]
        mov     dx, [es:2]
        mov     ax, ds
        sub     dx, ax                  ; paragraphs from DGROUP to the end
        mov     ax, 0FFFEh              ; the whole 64 KB, less a word
        cmp     dx, 1000h
        jae     .heap_end
        mov     cl, 4
        shl     dx, cl
        mov     ax, dx
.heap_end:
        mov     [__nearheap_end], ax

        ; The program keeps the memory up to there and gives the rest back,
        ; so that it can start others (BX: paragraphs from the PSP on).
        mov     cl, 4
        shr     ax, cl
        inc     ax
        mov     bx, ds
        sub     bx, [__fpc_PrefixSeg]
        add     bx, ax
        mov     ah, 4Ah
        int     21h                     ; ES is the PSP

        push    ds
        pop     es
        call    PASCALMAIN
        mov     ax, 4CFFh               ; not reached: the program ends by Halt
        int     21h

; Intr(IntNo: Byte; var Regs: Registers), MsDos(var Regs: Registers) and
; MsDos_Carry(var Regs: Registers): the pascal convention (arguments pushed
; left to right, the callee removes them), near calls, the record near in
; DGROUP. The record: AX BX CX DX BP SI DI DS ES Flags, a word each.
FPC_INTR:
        push    bp
        mov     bp, sp
        mov     al, [bp+6]              ; IntNo
        mov     dx, [bp+4]              ; @Regs
        pop     bp
        clc
        call    call_interrupt
        ret     4

FPC_MSDOS:
        push    bp
        mov     bp, sp
        mov     dx, [bp+4]
        pop     bp
        mov     al, 21h
        clc
        call    call_interrupt
        ret     2

FPC_MSDOS_CARRY:
        push    bp
        mov     bp, sp
        mov     dx, [bp+4]
        pop     bp
        mov     al, 21h
        stc
        call    call_interrupt
        ret     2

; Calls interrupt AL with the registers of the record at DS:DX and stores
; the registers and flags it returns there; the carry flag on entry is the
; one the handler finds. No code is patched: the interrupt is made as INT
; makes it (flags, CS, IP on the stack, interrupts off) and entered through
; a far return to its vector.
call_interrupt:
        push    bp
        push    si
        push    di
        push    ds
        push    es
        pushf                           ; the carry asked for
        push    dx                      ; @Regs, for the way back
        mov     bp, sp                  ; [bp+2] the flags just saved
        xor     ah, ah
        mov     bx, ax
        shl     bx, 1
        shl     bx, 1
        xor     ax, ax
        mov     es, ax
        mov     si, dx
        push    word [bp+2]             ; the frame the handler's IRET takes:
        push    cs                      ;   flags, CS, IP
        mov     ax, .back
        push    ax
        push    word [es:bx+2]          ; the vector, for the far return
        push    word [es:bx]
        mov     ax, [bp+2]
        and     ax, 0FCFFh              ; IF and TF off, as INT clears them
        push    ax
        mov     ax, [si]
        mov     bx, [si+2]
        mov     cx, [si+4]
        mov     dx, [si+6]
        mov     bp, [si+8]
        mov     di, [si+12]
        mov     es, [si+16]
        push    word [si+14]
        mov     si, [si+10]
        pop     ds
        popf
        retf
.back:
        push    bp
        mov     bp, sp                  ; [bp] the returned BP, [bp+2] @Regs
        push    ds
        push    si
        pushf
        mov     si, ss                  ; SS is DGROUP
        mov     ds, si
        mov     si, [bp+2]
        mov     [si], ax
        mov     [si+2], bx
        mov     [si+4], cx
        mov     [si+6], dx
        mov     [si+12], di
        mov     [si+16], es
        pop     word [si+18]            ; Flags
        pop     word [si+10]            ; SI
        pop     word [si+14]            ; DS
        pop     word [si+8]             ; BP
        pop     ax                      ; @Regs
        popf                            ; the flags pushed on entry
        pop     es
        pop     ds
        pop     di
        pop     si
        pop     bp
        ret

; The vectors the system unit may put back (its FPU test restores INT 10h
; from __SaveInt10) are saved as they are; INT 0 and INT 23h get the
; handlers below, the vectors before them kept (INT 0's where the Dos
; unit's SwapVectors swaps it, in __SaveInt00) and put back by
; FPC_RESTORE_INTERRUPT_HANDLERS, which the system unit's end calls after
; the exit procedures. (DOS would put INT 23h back itself, from the PSP.)
FPC_INSTALL_INTERRUPT_HANDLERS:
        push    es
        push    ds
        mov     ax, 3500h
        int     21h
        mov     [__SaveInt00], bx
        mov     [__SaveInt00+2], es
        mov     ax, 3510h
        int     21h
        mov     [__SaveInt10], bx
        mov     [__SaveInt10+2], es
        mov     ax, 3575h
        int     21h
        mov     [__SaveInt75], bx
        mov     [__SaveInt75+2], es
        mov     ax, 3523h
        int     21h
        mov     [save_int23], bx
        mov     [save_int23+2], es
        mov     byte [handlers_on], 1
        push    cs
        pop     ds
        mov     dx, divide_error
        mov     ax, 2500h
        int     21h
        mov     dx, ctrl_break
        mov     ax, 2523h
        int     21h
        pop     ds
        pop     es
        ret

FPC_RESTORE_INTERRUPT_HANDLERS:
        cmp     byte [handlers_on], 0
        je      .done
        mov     byte [handlers_on], 0
        push    ds
        mov     dx, [__SaveInt00]
        mov     ds, [__SaveInt00+2]
        mov     ax, 2500h
        int     21h
        pop     ds
        push    ds
        mov     dx, [save_int23]
        mov     ds, [save_int23+2]
        mov     ax, 2523h
        int     21h
        pop     ds
.done:
        ret

; INT 0, a division by zero or a quotient too large: run-time error 200 at
; the faulting code (the return address: past the DIV on an 8086 or 8088,
; at it on later processors), as the system unit's own errors end.
divide_error:
        mov     bp, sp
        mov     bx, [ss:bp]             ; the IP pushed
        call    own_world
        xor     ax, ax
        push    ax                      ; Errno: a longint, high word first
        mov     ax, 200
        push    ax
        push    bx                      ; Addr: the code pointer (near)
        xor     ax, ax
        push    ax                      ; Frame: none to walk
        call    FPC_BREAK_ERROR         ; never returns

; INT 23h, Ctrl-Break or Ctrl-C seen by DOS: the program ends with exit
; code 255, as Halt(255).
ctrl_break:
        call    own_world
        mov     word [operatingsystem_result], 255
        mov     word [operatingsystem_result+2], 0
        call    FPC_DO_EXIT             ; never returns

; The state the Pascal code needs, from whatever a fault interrupted: DS
; and ES the program's DGROUP; the stack the program's own, its top when
; the fault came on another (inside a handler that runs on DOS's); the
; interrupts on, and the interrupt controller's requests in service ended
; (a fault inside a tick handler would leave the tick's in service, and the
; clock and the keyboard stopped). Keeps BX.
own_world:
        pop     cx                      ; the return address
        mov     ax, DGROUP
        mov     ds, ax
        mov     es, ax
        mov     dx, ss
        cmp     dx, ax
        je      .stack_kept
        cli
        mov     ss, ax
        mov     sp, ___stacktop wrt DGROUP
.stack_kept:
        mov     si, 8
.eoi:
        mov     al, 0Bh                 ; OCW3: read the in-service register
        out     20h, al
        in      al, 20h
        test    al, al
        jz      .served
        mov     al, 20h                 ; a non-specific end of interrupt
        out     20h, al
        dec     si
        jnz     .eoi
.served:
        sti
        cld
        jmp     cx

; Function CheckNullArea: Boolean, true when the bytes at DS:0 are intact.
; Nothing is kept there to check, so it always holds.
FPC_CHECK_NULLAREA:
        mov     al, 1
        ret

segment _BSS
save_int23:     resw 2
handlers_on:    resb 1
