; A short run whose every bus access is compared with trace.expected: an indexed load that
; crosses a page, a store, a subroutine call and return, and the final trap.
.include "check.inc"

.code
start:
    ldx #$10
    lda $20F8,x                 ; reads $2008 (uncarried), then $2108
    sta $0300
    jsr subroutine
    jmp success
subroutine:
    rts

irq:
    jmp irq

    FINISH start, irq
