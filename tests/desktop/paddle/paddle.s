; A paddle game in miniature: each frame it times the left jack's first paddle the way
; 7800basic's library does (dump released at the top of the screen, the 64-tick timer counted
; down from 170 to 10 while INPT0 still reads 0) and puts a 16-pixel block at that column, 0
; to 160. Its header names paddles for the left jack.

.include "hardware.inc"

INPT0    = $08
VBLANK   = $01
CTLSWB   = $0283
DL       = $1800        ; the block's display list, in console RAM
EMPTY    = $1810        ; an empty display list

.segment "ZEROPAGE"
position:   .res 1

.segment "HEADER"
        .byte 4
        .byte "ATARI7800", 0, 0, 0, 0, 0, 0, 0
        .byte "Paddle test"
        .res 32 - 11, 0
        .byte $00, $00, $80, $00    ; 32 KB
        .byte $00, $00              ; type word: linear
        .byte 3, 1                  ; paddles on the left jack, a joystick on the right
        .byte 0, 0                  ; NTSC, no save device
        .res 4, 0                   ; 59-62
        .byte 0                     ; 63
        .res 6, 0                   ; 64-69: linear, nothing else
        .res 30, 0
        .byte "ACTUAL CART DATA STARTS HERE"

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda #$07            ; lock in console mode, BIOS out
        sta INPTCTRL
        lda #$14            ; both jacks in two-button mode
        sta CTLSWB
        lda #0
        sta SWCHB
        lda #$86            ; pots dumped until the first read
        sta VBLANK
        ; The block's list: 4 bytes of graphics in palette 1, then the end.
        lda #<graphics
        sta DL
        lda #$3C
        sta DL+1
        lda #>graphics
        sta DL+2
        lda #80
        sta DL+3
        lda #0
        sta DL+4
        sta DL+5
        sta EMPTY
        sta EMPTY+1
        sta BACKGRND
        lda #$0F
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

frame:
@inBlank:
        bit MSTAT
        bpl @inBlank
@toScreen:
        bit MSTAT
        bmi @toScreen
        ; Release the dump and time the charge over 160 intervals of 64 ticks.
        lda #6
        sta VBLANK
        lda #171
        sta TIM64T
@settle:
        lda INTIM
        cmp #170
        bne @settle
        lda #170
        sta position
@loop:
        lda INTIM
        cmp #10
        bcc @done
        bit INPT0
        bmi @loop
        sta position
        jmp @loop
@done:
        lda #$86
        sta VBLANK
        sec
        lda position
        sbc #10
        sta position
@toBlank:
        bit MSTAT
        bpl @toBlank
        lda position
        sta DL+3
        jmp frame

nmi:
irq:
        rti

; The list of zones: 6 empty zones of 16 lines, the block's zone, then 9 more empty ones.
dll:
.repeat 6
        .byte $0F, >EMPTY, <EMPTY
.endrepeat
        .byte $0F, >DL, <DL
.repeat 9
        .byte $0F, >EMPTY, <EMPTY
.endrepeat

.segment "GRAPHICS"
graphics:
.repeat 16
        .byte $FF, $FF, $FF, $FF
        .res 252, 0
.endrepeat

.segment "VECTORS"
        .word nmi, reset, irq
