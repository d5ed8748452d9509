; The debugger's test program: a main loop that calls a routine which calls another, under a
; display-list interrupt on every frame, with a byte written to and read from console RAM on
; each pass, 42 written to $2302 by the interrupt, and the expansion module's POKEY and the
; RIOT timer running. Poking 1 into `mode` makes the loop end on a halting opcode.

.include "hardware.inc"

XCTRL    = $0470        ; the expansion module's control register
XSKCTL   = $045F        ; its POKEY's SKCTL
RESULT   = $2300        ; written with the pass count on every pass
INPUT    = $2301        ; read on every pass
EXIT     = $2302        ; written with 42 by every interrupt (a test program's exit code)

.export reset, main, after_work, work, work_loop, after_inner, inner, nmi, irq, dll, empty_dl
.export counter, nmis, mode

.segment "ZEROPAGE"
counter:    .res 1      ; $40: passes of the main loop
nmis:       .res 1      ; $41: display-list interrupts taken
mode:       .res 1      ; $42: 1 ends the loop on a jam

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda #$07            ; Maria on, BIOS out, latch locked
        sta INPTCTRL
        lda #$7F            ; no DMA while the lists are set up
        sta CTRL
        lda #0
        sta counter
        sta nmis
        sta mode
        lda #$10            ; the module's POKEY on
        sta XCTRL
        lda #$03
        sta XSKCTL
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda #$48            ; DMA on, 160 pixels
        sta CTRL
        lda #$FF
        sta TIM64T
main:
        jsr work
after_work:
        inc counter
        lda counter
        sta RESULT
        lda INPUT
        lda mode
        beq main
        .byte $02           ; halts the processor

work:
        ldx #100
work_loop:
        jsr inner
after_inner:
        dex
        bne work_loop
        rts

inner:
        nop
        rts

nmi:
        pha
        inc nmis
        lda #42
        sta EXIT
        pla
        rti

irq:
        rti

; Twenty zones of sixteen lines with empty display lists; the first raises the interrupt.
dll:
        .byte $8F, >empty_dl, <empty_dl
        .repeat 19
        .byte $0F, >empty_dl, <empty_dl
        .endrepeat
empty_dl:
        .byte 0, 0

.segment "VECTORS"
        .word nmi, reset, irq
