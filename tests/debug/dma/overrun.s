; A display whose second zone holds more than a line has time for: five objects of 32 bytes
; with 5-byte headers, 10 + 96 clocks each, against 417 clocks from the walk's start (clock 33)
; to the cut-off (450). Zone 0 (lines 16-23) is empty; zone 1 (lines 24-31) runs out on every
; line, in its fourth object; 16-line empty zones follow to the bottom of the frame.
.include "hardware.inc"

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda #$0F
        sta P0C1
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda #$40                ; normal DMA
        sta CTRL
@idle:  jmp @idle

nmi:
irq:    rti

.segment "LISTS"
dll:
        .byte $07, >empty, <empty       ; 8 lines
        .byte $07, >full, <full         ; 8 lines
        .repeat 15
        .byte $0F, >empty, <empty       ; 16 lines
        .endrepeat
empty:
        .byte 0, 0
full:
        .repeat 5, i
        .byte <sprite, $40, >sprite, $00, i * 32  ; write mode 0, direct, palette 0, 32 bytes
        .endrepeat
        .byte 0, 0

.segment "SPRITE"
sprite:
        .res $800, $55                  ; eight pages, one for each line of the zone

.segment "VECTORS"
        .word nmi, reset, irq
