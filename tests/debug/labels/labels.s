; A small program whose labels, scopes and source lines the symbol table reads back from
; ld65's label file and debug information.
.segment "ZEROPAGE"
counter:    .res 1
SCREEN = $2000

.segment "CODE"
reset:
    lda #0
    sta counter
loop:
    inc counter
    jsr sub
    jmp loop
.proc sub
    rts
local:
    nop
.endproc

.segment "VECTORS"
    .word reset, reset, reset
