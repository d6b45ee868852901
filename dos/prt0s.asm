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
; MsDos over a Registers record, the saving of the interrupt vectors it may
; put back, and the null-area check.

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
; from __SaveInt10): saved as they are. Nothing of the start-up code is
; installed on them, so there is nothing to restore.
FPC_INSTALL_INTERRUPT_HANDLERS:
        push    es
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
        pop     es
        ret

FPC_RESTORE_INTERRUPT_HANDLERS:
        ret

; Function CheckNullArea: Boolean, true when the bytes at DS:0 are intact.
; Nothing is kept there to check, so it always holds.
FPC_CHECK_NULLAREA:
        mov     al, 1
        ret
