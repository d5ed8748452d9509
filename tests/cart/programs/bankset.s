; A BankSet test cartridge: the processor runs from the first set, Maria fetches her display
; lists and graphics from the second, at the same addresses.
;
; Results in console RAM:
;   $2000  the byte at $A000 as the processor reads it (its own set holds $00 there)
;   $2001  the byte at $9000 as the processor reads it (its own set holds $5A there)
;   $2010-$2013  1 where a POKEY answered at $0440, $0450, $0800 and $4000, else 0: RANDOM
;          reads $FF four times while SKCTL holds the chip in reset, then changes once it runs
;   $2020  $C3 once the program is done
; The screen: sixteen zones of sixteen lines, each showing four bytes of $FF (palette 1) at
; position 40, which only Maria's set holds.

.include "hardware.inc"

RANDOM_OFFSET = $0A
SKCTL_OFFSET  = $0F

.segment "ZEROPAGE"
base:   .res 2
tries:  .res 1

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda $A000
        sta $2000
        lda $9000
        sta $2001
        ; Probe each POKEY location.
        ldx #0
@probe:
        lda bases_lo,x
        sta base
        lda bases_hi,x
        sta base+1
        jsr probe
        sta $2010,x
        inx
        cpx #4
        bne @probe
        ; Palette 1 and the display list list in Maria's set.
        lda #$00
        sta BACKGRND
        lda #$46
        sta P1C1
        sta P1C2
        sta P1C3
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
@blank:
        bit MSTAT
        bpl @blank
        lda #$40
        sta CTRL
        lda #$C3
        sta $2020
idle:
        jmp idle

; A = 1 when a POKEY answers at (base), else 0.
probe:
        ldy #SKCTL_OFFSET
        lda #0
        sta (base),y
        ldy #RANDOM_OFFSET
        lda #4
        sta tries
@held:
        lda (base),y
        cmp #$FF
        bne @none
        dec tries
        bne @held
        ldy #SKCTL_OFFSET
        lda #3
        sta (base),y
        ldy #RANDOM_OFFSET
        lda #4
        sta tries
@running:
        lda (base),y
        cmp #$FF
        bne @found
        dec tries
        bne @running
@none:
        lda #0
        rts
@found:
        lda #1
        rts

bases_lo: .byte $40, $50, $00, $00
bases_hi: .byte $04, $04, $08, $40

nmi:
irq:
        rti

.segment "SALLYMARK"
        .byte $5A

.segment "VECTORS"
        .word nmi, reset, irq

; Maria's set: the same addresses as the program's, other bytes.
.segment "LISTS"
dll:
.repeat 16
        .byte $0F, >dl, <dl
.endrepeat
dl:
        .byte <graphics, $3C, >graphics, 40
        .byte 0, 0

.segment "GRAPHICS"
graphics:
.repeat 16
        .byte $FF, $FF, $FF, $FF
        .res 252, 0
.endrepeat
