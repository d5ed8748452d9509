; The same program for dasm, whose symbol file and listing the symbol table reads back.
    processor 6502
SCREEN = $2000
    seg.u zp
    org $40
counter ds 1
    seg code
    org $F000
reset
    lda #0
    sta counter
.loop
    inc counter
    jsr sub
    jmp .loop
sub SUBROUTINE
    rts
    org $FFFC
    .word reset, reset
