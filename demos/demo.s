; Quillmark's demo cartridge: a title in wide, double-height 160A characters whose colours
; cycle, text in 320A, a play field
; in the 160 modes whose background a display-list interrupt changes zone by zone, a ship in
; 160A that the joystick moves, orbs in 160B that bounce, a comet in 320A, and a shot and a
; flash when a fire button is pressed, with TIA sound effects and a tune on the cartridge's
; POKEY.

.include "hardware.inc"

NOTE_FRAMES  = 10        ; frames per note of the tune

; Control values: DMA on, border in the background colour, 320A or 160 read mode
CTRL_320 = $4B
CTRL_160 = $48
CTRL_WIDE = $58          ; 160 mode with two-byte characters
CTRL_OFF = $7F

ZONES      = 30          ; 8-line zones from line 16
DL_SIZE    = 40          ; bytes reserved per zone display list
PLAY_TOP   = 40          ; first line of the play field (zone 5)
PLAY_BOTTOM = 200        ; last line an 8-line object may start on
SPRITE_PAGE = $A8        ; sprite rows: page SPRITE_PAGE + 7 - row
NUM_ORBS   = 3

.segment "ZEROPAGE"
dliIndex:   .res 1
scratch:    .res 1
frame:      .res 1
flash:      .res 1
bounce:     .res 1       ; frames left of the bounce sound
bouncePitch: .res 1
noteTimer:  .res 1
noteIndex:  .res 1
envelope:   .res 1
ptr:        .res 2
zone:       .res 1
rowInZone:  .res 1
shipX:      .res 1
shipY:      .res 1
shotX:      .res 1
shotY:      .res 1       ; $FF: no shot
cometX:     .res 1
orbX:       .res NUM_ORBS
orbY:       .res NUM_ORBS
orbDX:      .res NUM_ORBS
orbDY:      .res NUM_ORBS
; the object being added to the display lists
objLo:      .res 1
objMode:    .res 1
objPW:      .res 1
objX:       .res 1
objY:       .res 1
dlEnd:      .res ZONES   ; write position in each zone's list

.segment "BSS"
displayLists: .res ZONES * DL_SIZE

.segment "HEADER"
    .byte 1
    .byte "ATARI7800"
    .res 7, 0
title:
    .byte "Quillmark Demo"
    .res 32 - (* - title), 0
    .byte $00, $00, $80, $00    ; ROM size 32768, big-endian
    .byte $00, $01              ; 32 KB board with a POKEY at $4000
    .res 100 - 55, 0
    .byte "ACTUAL CART DATA STARTS HERE"

.segment "CODE"

reset:
    sei
    cld
    lda #$07
    sta INPTCTRL            ; Maria on, BIOS out, latch locked
    lda #CTRL_OFF
    sta CTRL
    ldx #$FF
    txs
    lda #0
    ldx #$40
@clearZp:
    sta $00,x
    inx
    bne @clearZp
    ; palettes: the background and the three colours of each palette
    lda paletteInit
    sta BACKGRND
    ldx #31
@palette:
    txa
    and #3
    beq @skip               ; every fourth register is not a colour
    lda paletteInit,x
    sta $20,x
@skip:
    dex
    bpl @palette
    ; sound: TIA channels silent, the POKEY on its 64 kHz base and running
    lda #0
    sta AUDV0
    sta AUDV1
    sta POKEY_AUDCTL
    lda #3
    sta POKEY_SKCTL
    lda #1
    sta noteTimer
    ; static parts of the display lists: text rows
    jsr initDisplayLists
    lda #>dll
    sta DPPH
    lda #<dll
    sta DPPL
    lda #>font
    sta CHBASE              ; each zone's interrupt sets it again
    ; objects
    lda #76
    sta shipX
    lda #176
    sta shipY
    lda #$FF
    sta shotY
    ldx #NUM_ORBS - 1
@orbs:
    lda orbStartX,x
    sta orbX,x
    lda orbStartY,x
    sta orbY,x
    lda orbStartDX,x
    sta orbDX,x
    lda orbStartDY,x
    sta orbDY,x
    dex
    bpl @orbs
    jsr waitVblank
    jsr buildDisplayLists
    lda #CTRL_320
    sta CTRL

mainLoop:
    jsr waitVblank
    lda #0
    sta dliIndex
    jsr buildDisplayLists
    inc frame
    jsr moveShip
    jsr moveShot
    jsr moveOrbs
    inc cometX
    jsr playSound
    ; the title's three colours cycle through the hues together
    lda frame
    and #$F0
    ora #$04
    sta P0C1
    ora #$08
    sta P0C2
    ora #$0E
    sta P0C3
    lda flash
    beq mainLoop
    dec flash
    jmp mainLoop

; Waits for the start of vertical blank.
waitVblank:
@inPicture:
    bit MSTAT
    bmi @inPicture
@notYet:
    bit MSTAT
    bpl @notYet
    rts

; Copies the template rows and sets every zone's write position after its static part.
initDisplayLists:
    ldx #0
@zones:
    lda staticLength,x
    sta dlEnd,x
    beq @next
    jsr zonePointer
    txa
    asl
    tay
    lda staticTemplate,y    ; objLo/objMode serve as the template pointer here
    sta objLo
    lda staticTemplate + 1,y
    sta objMode
    ldy #0
@copy:
    lda (objLo),y
    sta (ptr),y
    iny
    tya
    cmp staticLength,x
    bne @copy
@next:
    inx
    cpx #ZONES
    bne @zones
    rts

; ptr = display list of zone X.
zonePointer:
    lda dlLow,x
    sta ptr
    lda dlHigh,x
    sta ptr + 1
    rts

; Rebuilds the moving part of every zone's display list.
buildDisplayLists:
    ldx #ZONES - 1
@reset:
    lda staticLength,x
    sta dlEnd,x
    dex
    bpl @reset
    ; ship: 160A, palette 1, 2 bytes wide
    lda #0
    sta objLo
    lda #$40
    sta objMode
    lda #$3E
    sta objPW
    lda shipX
    sta objX
    lda shipY
    sta objY
    jsr addObject
    ; shot: 160A, palette 2, 1 byte wide
    lda shotY
    cmp #$FF
    beq @noShot
    sta objY
    lda shotX
    sta objX
    lda #6
    sta objLo
    lda #$5F
    sta objPW
    jsr addObject
@noShot:
    ; orbs: 160B (write mode 1), palettes 4-7, 4 bytes wide
    ldx #NUM_ORBS - 1
@orb:
    lda #2
    sta objLo
    lda #$C0
    sta objMode
    lda #$9C
    sta objPW
    lda orbX,x
    sta objX
    lda orbY,x
    sta objY
    txa
    pha
    jsr addObject
    pla
    tax
    dex
    bpl @orb
    ; comet: 320A, palette 3, 4 bytes wide, on zone 1
    lda #8
    sta objLo
    lda #$40
    sta objMode
    lda #$7C
    sta objPW
    lda cometX
    sta objX
    lda #8
    sta objY
    jsr addObject
    ; end every list
    ldx #ZONES - 1
@end:
    jsr zonePointer
    ldy dlEnd,x
    lda #0
    sta (ptr),y
    iny
    sta (ptr),y
    dex
    bpl @end
    rts

; Adds the object described by objLo/objMode/objPW/objX at line objY to the one or two zones
; it covers. An object starting k lines into a zone takes its rows from pages moved down by k,
; and the next zone shows the rest from pages moved up by 8 - k.
addObject:
    lda objY
    and #7
    sta rowInZone
    lda objY
    lsr
    lsr
    lsr
    tax
    lda #SPRITE_PAGE
    sec
    sbc rowInZone
    jsr addHeader
    lda rowInZone
    beq @done
    inx
    cpx #ZONES
    beq @done
    lda #SPRITE_PAGE - 8
    clc
    adc rowInZone
    jsr addHeader
@done:
    rts

; Appends a 5-byte header with graphics page A to zone X, if it has room.
addHeader:
    pha
    jsr zonePointer
    ldy dlEnd,x
    cpy #DL_SIZE - 7
    bcs @full
    lda objLo
    sta (ptr),y
    iny
    lda objMode
    sta (ptr),y
    iny
    pla
    sta (ptr),y
    iny
    lda objPW
    sta (ptr),y
    iny
    lda objX
    sta (ptr),y
    iny
    tya
    sta dlEnd,x
    rts
@full:
    pla
    rts

; Joystick: port A bits 7-4 are right, left, down, up of player 1; a pressed direction is 0.
moveShip:
    lda SWCHA
    asl
    bcs @noRight
    ldy shipX
    cpy #152
    bcs @noRight
    inc shipX
@noRight:
    asl
    bcs @noLeft
    ldy shipX
    beq @noLeft
    dec shipX
@noLeft:
    asl
    bcs @noDown
    ldy shipY
    cpy #PLAY_BOTTOM
    bcs @noDown
    inc shipY
    inc shipY
@noDown:
    asl
    bcs @noUp
    ldy shipY
    cpy #PLAY_TOP + 2
    bcc @noUp
    dec shipY
    dec shipY
@noUp:
    ; fire: INPT4 bit 7 reads 0 while a button is held
    bit INPT4
    bmi @noFire
    lda shotY
    cmp #$FF
    bne @noFire
    lda shipX
    clc
    adc #2
    sta shotX
    lda shipY
    sec
    sbc #6
    sta shotY
    lda #12
    sta flash
@noFire:
    rts

moveShot:
    lda shotY
    cmp #$FF
    beq @done
    sec
    sbc #4
    cmp #PLAY_TOP
    bcs @store
    lda #$FF
@store:
    sta shotY
@done:
    rts

moveOrbs:
    ldx #NUM_ORBS - 1
@orb:
    lda orbX,x
    clc
    adc orbDX,x
    sta orbX,x
    cmp #2
    bcc @bounceX
    cmp #150
    bcc @xOk
@bounceX:
    lda #0
    sec
    sbc orbDX,x
    sta orbDX,x
    jsr startBounce
@xOk:
    lda orbY,x
    clc
    adc orbDY,x
    sta orbY,x
    cmp #PLAY_TOP + 2
    bcc @bounceY
    cmp #PLAY_BOTTOM
    bcc @yOk
@bounceY:
    lda #0
    sec
    sbc orbDY,x
    sta orbDY,x
    jsr startBounce
@yOk:
    dex
    bpl @orb
    rts

; A short blip on TIA channel 1 whose pitch tells the orbs apart.
startBounce:
    lda #6
    sta bounce
    txa
    asl
    asl
    adc #8
    sta bouncePitch
    rts

; Once a frame: the shot's noise and the bounce on the TIA, the tune on the POKEY.
playSound:
    ; the shot: noise rising in pitch while the flash fades
    lda flash
    sta AUDV0
    beq @noShot
    lda #8
    sta AUDC0
    lda flash
    sta AUDF0
@noShot:
    lda bounce
    beq @quiet
    dec bounce
    lda #12
    sta AUDC1
    lda bouncePitch
    sta AUDF1
    lda bounce
    asl
@quiet:
    sta AUDV1
    ; the tune: a melody on channel 1 over a bass on channel 2
    dec noteTimer
    bne @envelope
    lda #NOTE_FRAMES
    sta noteTimer
    ldx noteIndex
    lda bassNotes,x
    sta POKEY_AUDF2
    lda #$A5                ; pure tone, volume 5
    sta POKEY_AUDC2
    lda melodyNotes,x
    sta POKEY_AUDF1
    beq @rest
    lda #12
@rest:
    sta envelope
    inx
    cpx #TUNE_LENGTH
    bne @next
    ldx #0
@next:
    stx noteIndex
@envelope:
    lda envelope
    ora #$A0
    sta POKEY_AUDC1
    lda frame
    and #1
    bne @done
    lda envelope
    beq @done
    cmp #5
    bcc @done               ; notes hold at a low level until the next one
    dec envelope
@done:
    rts

; Display-list interrupt: sets the next zone's character base, mode and background colour;
; the background brightens while a shot's flash lasts. It comes at the end of the previous
; zone's last DMA pass: the character settings must change now, before the next zone is
; fetched, but that zone's last two rows are still to be drawn, so where the read mode changes
; the new one waits for the end of the two lines that draw them.
nmi:
    pha
    txa
    pha
    ldx dliIndex
    cpx #ZONES
    bcs @out
    lda zoneChbase,x
    sta CHBASE
    lda zoneCtrl,x
    eor zoneCtrl - 1,x
    and #$03
    beq @sameReadMode
    lda zoneCtrl - 1,x
    and #$03
    sta scratch
    lda zoneCtrl,x
    and #$FC
    ora scratch
    sta CTRL                ; fetch settings of the new zone, read mode of the old
    sta WSYNC
    sta WSYNC
@sameReadMode:
    lda zoneCtrl,x
    sta CTRL
    lda zoneBackground,x
    clc
    adc flash
    cmp zoneCeiling,x
    bcc @bg
    lda zoneCeiling,x
@bg:
    sta BACKGRND
    inc dliIndex
@out:
    pla
    tax
    pla
irq:
    rti

.segment "RODATA"

; Display-list list: 30 zones of 8 lines with an interrupt each, then a blank 16-line zone.
dll:
.repeat ZONES, i
    .byte $87, >(displayLists + i * DL_SIZE), <(displayLists + i * DL_SIZE)
.endrepeat
    .byte $0F, >blankList, <blankList
blankList:
    .byte 0, 0

dlLow:
.repeat ZONES, i
    .byte <(displayLists + i * DL_SIZE)
.endrepeat
dlHigh:
.repeat ZONES, i
    .byte >(displayLists + i * DL_SIZE)
.endrepeat

; Text rows: an indirect (character) header in 320A, palette in bits 7-5 of byte 3.
.macro textRow label, length, palette, column
    .byte <label, $60, >label, (palette << 5) | ((32 - length) & $1F), column
.endmacro

titleRow:
    textRow titleText, 9, 0, 44
subtitleRow:
    textRow subtitleText, 19, 1, 42
helpRow1:
    textRow helpText1, 23, 2, 34
helpRow2:
    textRow helpText2, 18, 2, 44

; Wide characters take two bytes: the code of character c is 2 * (c - $20).
.macro wideText text
    .repeat .strlen(text), i
    .byte 2 * (.strat(text, i) - $20)
    .endrepeat
.endmacro
titleText:      wideText "QUILLMARK"
subtitleText:   .byte "ATARI 7800 EMULATOR"
helpText1:      .byte "JOYSTICK MOVES THE SHIP"
helpText2:      .byte "FIRE BUTTON SHOOTS"

staticTemplate:
    .word 0, 0, titleRow, titleRow, subtitleRow
    .repeat 22
    .word 0
    .endrepeat
    .word helpRow1, helpRow2, 0
staticLength:
    .byte 0, 0, 5, 5, 5
    .res 22, 0
    .byte 5, 5, 0

; Per zone: control (character width, read mode) and background (hue in bits 7-4, luminance in bits 3-0), and the
; brightest the flash may make it.
    .byte CTRL_320           ; the last zone of the frame before, for zone 0's comparison
zoneCtrl:
    .byte CTRL_320, CTRL_320, CTRL_WIDE, CTRL_WIDE, CTRL_320
    .repeat 21
    .byte CTRL_160
    .endrepeat
    .byte CTRL_320, CTRL_320, CTRL_320, CTRL_320
zoneChbase:
    .byte >font, >font, >titleTop, >titleBottom
    .repeat ZONES - 4
    .byte >font
    .endrepeat
zoneBackground:
    .byte $00, $00, $00, $00, $00
    .byte $70, $70, $71, $71, $72, $72, $73, $73, $74, $74, $84, $84, $83, $83, $82, $82
    .byte $81, $81, $80, $80, $00
    .byte $00, $30, $30, $00
zoneCeiling:
    .byte $0F, $0F, $0F, $0F, $0F
    .byte $7F, $7F, $7F, $7F, $7F, $7F, $7F, $7F, $7F, $7F, $8F, $8F, $8F, $8F, $8F, $8F
    .byte $8F, $8F, $8F, $8F, $0F
    .byte $0F, $3F, $3F, $0F

; Palette table: background then three colours of each of the eight palettes.
paletteInit:
    .byte $00, $0F, $3A, $0F    ; 0: title (colour 2 cycles)
    .byte $00, $0F, $C8, $0F    ; 1: subtitle, and the ship in 160A
    .byte $00, $46, $4A, $0E    ; 2: help text, the shot
    .byte $00, $0F, $1C, $0F    ; 3: the comet in 320A
    .byte $00, $52, $56, $5A    ; 4-7: the orbs in 160B
    .byte $00, $B4, $B8, $BC
    .byte $00, $D4, $D8, $DC
    .byte $00, $24, $28, $2C

; The tune: POKEY dividers at the 64 kHz base (0 in the melody is a rest).
TUNE_LENGTH = 32
melodyNotes:
    .byte 47, 40, 35, 40, 47, 53, 60, 53, 47, 40, 30, 31, 35, 40, 35, 0
    .byte 47, 40, 35, 40, 47, 53, 60, 53, 47, 53, 60, 53, 60, 0, 0, 0
bassNotes:
    .byte 121, 121, 162, 162, 144, 144, 193, 193, 182, 182, 121, 121, 108, 108, 162, 162
    .byte 121, 121, 162, 162, 144, 144, 193, 193, 182, 182, 162, 162, 121, 121, 121, 121

orbStartX:  .byte 20, 70, 120
orbStartY:  .byte 60, 110, 150
orbStartDX: .byte 1, $FF, 2
orbStartDY: .byte 1, 2, $FF

.segment "SPRITES"
.include "sprites.inc"

.segment "FONT"
font:
.include "font.inc"
titleTop:
.include "titletop.inc"
titleBottom:
.include "titlebottom.inc"

.segment "VECTORS"
    .word nmi, reset, irq
