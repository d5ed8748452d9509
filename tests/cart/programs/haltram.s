; A BankSet test cartridge with halt-banked RAM: the processor writes graphics into Maria's
; half of the RAM through $C000-$CFFF (where it still reads its own ROM) and its own values
; into its half at $4000; Maria's display list, in her set, shows her half at $4000.
;
; Results in console RAM:
;   $2000  $4000 as the processor reads it after writing $5A there ($5A: its own half)
;   $2001  $C000 as the processor reads it after writing there ($A5: its own ROM)
;   $2020  $C3 once the program is done
; The screen: sixteen zones of sixteen lines, each showing four bytes of $FF (palette 1) at
; position 40, from Maria's half of the RAM.

.include "hardware.inc"

.segment "ZEROPAGE"
pointer: .res 2

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        ; Sixteen pages of graphics for Maria: four bytes of $FF at the start of each, the
        ; rest cleared, written through $C000-$CFFF.
        lda #$00
        sta pointer
        lda #$C0
        sta pointer+1
        ldx #16
@page:
        ldy #0
@clear:
        lda #0
        cpy #4
        bcs :+
        lda #$FF
:       sta (pointer),y
        iny
        bne @clear
        inc pointer+1
        dex
        bne @page
        lda #$5A
        sta $4000
        lda $4000
        sta $2000
        lda $C000
        sta $2001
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

nmi:
irq:
        rti

.segment "SALLYMARK"
        .byte $5A

.segment "ROMMARK"
        .byte $A5

.segment "VECTORS"
        .word nmi, reset, irq

; Maria's set: the display lists, pointing at her half of the RAM.
.segment "LISTS"
dll:
.repeat 16
        .byte $0F, >dl, <dl
.endrepeat
dl:
        .byte $00, $3C, $40, 40
        .byte 0, 0
