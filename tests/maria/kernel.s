; A small game-style display kernel.
;
; Four zones of eight lines, then empty zones to the bottom. Zone 0 shows a two-byte sprite at
; position 10 in palette 1 and four characters at position 40 in palette 2; zone 1 the sprite
; at position 30 in palette 3; zone 2 two characters at position 60 in palette 4; zone 3
; nothing. Zones 1-3 are flagged for display-list interrupts: the handler waits for the end of
; the line (WSYNC) and then sets the background colour of the next band. The main loop waits
; for vertical blank through MSTAT and sets the first band's background.

.include "hardware.inc"

.segment "ZEROPAGE"
band:   .res 1

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        ; Palette entry 4p + c gets the colour $80 + 4p + c.
        ldx #1
@palette:
        txa
        and #3
        beq @skip
        txa
        ora #$80
        sta BACKGRND,x
@skip:
        inx
        cpx #32
        bne @palette
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda #>font
        sta CHBASE
        ; Switch DMA on during vertical blank: normal DMA, border in the background colour.
@blank:
        bit MSTAT
        bpl @blank
        lda #$48
        sta CTRL
frame:
        bit MSTAT
        bpl frame
        lda #$12
        sta BACKGRND
        lda #0
        sta band
@picture:
        bit MSTAT
        bmi @picture
        jmp frame

nmi:
        pha
        txa
        pha
        ldx band
        lda bands,x
        sta WSYNC
        sta BACKGRND
        inc band
        pla
        tax
        pla
irq:
        rti

bands:
        .byte $34, $56, $78

.segment "LISTS"
dll:
        .byte $07, >zone0, <zone0
        .byte $87, >zone1, <zone1
        .byte $87, >zone2, <zone2
        .byte $87, >empty, <empty
        .repeat 16
        .byte $0F, >empty, <empty
        .endrepeat

zone0:
        .byte <sprite, $20 | (32 - 2), >sprite, 10         ; palette 1, 2 bytes
        .byte <text0, $60, >text0, $40 | (32 - 4), 40       ; characters, palette 2, 4 of them
        .byte 0, 0
zone1:
        .byte <sprite, $60 | (32 - 2), >sprite, 30         ; palette 3
        .byte 0, 0
zone2:
        .byte <text2, $60, >text2, $80 | (32 - 2), 60       ; palette 4
        .byte 0, 0
empty:
        .byte 0, 0

text0:
        .byte 0, 1, 2, 1
text2:
        .byte 2, 2

; The sprite: a zone line with offset counter r reads page $A0 + r. Row 0 (the zone's last
; line) is solid colour 3; the other rows show colours 3 2 1 0 0 1 2 3.
.segment "SPRITE"
sprite:
        .byte $FF, $FF
        .repeat 7, r
        .res $100 - 2
        .byte $E4, $1B
        .endrepeat

; The font: character 0 is blank, 1 is colour 1 and 2 is colour 2 on every row.
.segment "FONT"
font:
        .repeat 8
        .byte $00, $55, $AA
        .res $100 - 3
        .endrepeat

.segment "VECTORS"
        .word nmi, reset, irq
