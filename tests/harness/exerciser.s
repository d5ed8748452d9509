; A program that touches every part of the machine the frame loop drives, for the
; differential digests: display lists reading banked ROM, cartridge RAM and console RAM,
; holes, indirect and two-byte characters, write modes, read modes and kangaroo mode,
; display-list interrupts that wait for the end of the line, the TIA, the cartridge's and the
; expansion module's POKEYs, the RIOT timer and ports, the light-pen pins sampled while the
; picture is drawn, bank switches, and a halt when Select is held.

BACKGRND = $20
WSYNC    = $24
MSTAT    = $28
DPPH     = $2C
DPPL     = $30
CHBASE   = $34
CTRL     = $3C
INPTCTRL = $01
INPT4    = $0C
INPT5    = $0D
AUDC0    = $15
AUDC1    = $16
AUDF0    = $17
AUDF1    = $18
AUDV0    = $19
AUDV1    = $1A
SWCHA    = $0280
SWCHB    = $0282
INTIM    = $0284
TIMINT   = $0285
TIM8T    = $0295
TIM64T   = $0296
XPOKEY   = $0450
XCTRL    = $0470
CART     = $4000        ; the cartridge's POKEY or RAM, whichever it carries
BANK     = $8000        ; bank register of a bank-switched cartridge
STATUS   = $2200        ; values read back, shown by the display lists
SAMPLES  = $2600        ; pins and timer sampled while the picture is drawn

.segment "ZEROPAGE"
frame:  .res 1
band:   .res 1
spin:   .res 1

.segment "GRAPHICS"
.repeat $4000, i
    .byte <((i * 37) ^ (i >> 5) ^ (i >> 11))
.endrepeat

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda #$07
        sta INPTCTRL            ; Maria on, cartridge mapped, latch locked
        ldx #31
@palette:
        txa
        asl
        asl
        asl
        ora #$03
        sta BACKGRND,x
        dex
        bne @palette
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda #$B0
        sta CHBASE
        lda #$18
        sta XCTRL               ; expansion POKEY and RAM bank 0
        lda #$03
        sta XPOKEY+$F
        sta CART+$F
        lda #$00
        sta frame
        sta band
        lda #$48
        sta CTRL                ; DMA on, border in the background colour

main:
@visible:
        bit MSTAT
        bmi @visible
        ldx #0
@sample:
        lda INPT4
        eor INPT5
        eor INTIM
        sta SAMPLES,x
        inx
        bit MSTAT
        bpl @sample
        stx spin

        inc frame
        lda #0
        sta band
        lda SWCHB
        and #$02
        bne @run
        .byte $02               ; Select held: halt
@run:
        lda frame
        and #$07
        sta BANK
        lda frame
        lsr
        lsr
        lsr
        lsr
        and #$03
        ora #$48
        sta CTRL                ; read modes in turn
        lda frame
        and #$60
        cmp #$60
        bne @plain
        lda frame
        and #$03
        ora #$5C                ; kangaroo and two-byte characters
        sta CTRL
@plain:
        ; the TIA
        lda frame
        sta AUDF0
        lsr
        sta AUDC0
        lda #$0A
        sta AUDV0
        lda frame
        and #$0F
        sta AUDV1
        lda #$04
        sta AUDC1
        lda #$09
        sta AUDF1
        ; both POKEYs: frequencies and controls from the frame number
        ldx #7
@pokey:
        txa
        asl
        asl
        asl
        asl
        eor frame
        sta CART,x
        sta XPOKEY,x
        dex
        bpl @pokey
        lda frame
        lsr
        lsr
        lsr
        sta CART+8
        eor #$FF
        sta XPOKEY+8
        lda frame
        and #$3F
        bne @running
        lda #$00                ; every 64 frames the chips stop for a frame
        sta CART+$F
        sta XPOKEY+$F
        beq @timer
@running:
        lda #$03
        sta CART+$F
        sta XPOKEY+$F
@timer:
        lda frame
        and #$01
        beq @t64
        lda frame
        sta TIM8T
        bne @read
@t64:
        lda frame
        sta TIM64T
@read:
        ldy frame
        lda CART+$A
        sta STATUS,y
        lda XPOKEY+$A
        sta STATUS+$100,y
        lda CART+$101
        sta STATUS+$200,y
        lda BANK+$123
        sta STATUS+$300,y
        lda SWCHA
        sta BACKGRND+5
        lda INPT4
        ora #$0F
        sta BACKGRND+6
        lda TIMINT
        sta BACKGRND+9
        lda frame
        sta CART+$100           ; cartridge or expansion RAM, when there is some
        sta CART+$1100
        jmp main

; Display-list interrupt: wait for the end of the line, then the next band's colour.
nmi:
        pha
        sta WSYNC
        inc band
        lda band
        asl
        asl
        asl
        asl
        ora #$06
        sta BACKGRND
        lda INTIM
        sta STATUS+$80
        pla
        rti

irq:
        rti

.segment "LISTS"
; Sixteen zones of sixteen lines: lists A and B in turn, with interrupts and holes.
dll:
        .byte $0F, >blank, <blank
        .byte $8F, >lista, <lista
        .byte $0F, >listb, <listb
        .byte $CF, >lista, <lista
        .byte $2F, >listb, <listb
        .byte $87, >lista, <lista
        .byte $07, >listb, <listb
        .byte $60 | $0F, >lista, <lista
        .byte $8F, >listb, <listb
        .byte $03, >lista, <lista
        .byte $00, >listb, <listb
        .byte $0F, >lista, <lista
        .byte $CF, >listb, <listb
        .byte $0F, >lista, <lista
        .byte $8F, >listb, <listb
        .byte $0F, >lista, <lista
        .byte $0F, >blank, <blank
        .byte $0F, >blank, <blank
blank:
        .byte $00, $00
lista:
        .byte $00, $1C, $80, $10            ; 4 bytes of banked ROM, palette 0
        .byte $00, $40, $22, $38, $30       ; 8 bytes of console RAM, palette 1
        .byte <chars, $60, >chars, $5A, $50 ; 6 characters, palette 2
        .byte $00, $C0, $A0, $7C, $70       ; 4 bytes in write mode 1, palette 3
        .byte $10, $9E, $90, $90            ; 2 bytes (write mode stays 1), palette 4
        .byte $00, $00
listb:
        .byte $80, $40, $26, $D0, $00       ; 16 pin samples, palette 6
        .byte $00, $40, $40, $F8, $58       ; 8 bytes of cartridge RAM or POKEY, palette 7
        .byte <chars, $60, >chars, $A8, $9C ; 8 characters, wrapping past position 160
        .byte $40, $1E, $B8, $60            ; 2 bytes of the character area
        .byte $00, $00
chars:
        .byte $00, $11, $22, $33, $44, $55, $66, $77, $88, $99

.segment "VECTORS"
        .word nmi, reset, irq
