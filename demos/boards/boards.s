; The demo cartridges of the LATTICE and GALLEON boards: one program, assembled once with
; -D LATTICE and once without, into a 16 KB flash image that the board shows at $C000-$FFFF.
;
; Both play the cartridge's tune through the board's sound-library device and show a block
; that bounces across the screen over a bar whose colours cycle, with four hex digits above.
; Fire pauses and resumes the music, up and down make it louder and softer, right starts
; the jingle (song 1) as an effect and left starts the tune again.
;
; The LATTICE build also changes the background colour mid-screen from the board's
; burst-counted scanline interrupt, and its digits are a count of starts kept in the M95512
; EEPROM on the serial port: every start reads it, adds one and writes it back.

; Graphics chip and console registers
BACKGRND = $20
P0C3     = $23
P1C3     = $27
P2C1     = $29
P2C2     = $2A
P2C3     = $2B
MSTAT    = $28
DPPH     = $2C
DPPL     = $30
CTRL     = $3C
INPTCTRL = $01
INPT4    = $0C
SWCHA    = $0280

CTRL_160 = $48           ; DMA on, border in the background colour, 160A
CTRL_OFF = $7F

.ifdef LATTICE
SOUND     = $800F        ; sound command register
SERIAL    = $8002        ; bit 7 serial mode, bit 0 selects slot 0
CONTROL   = $8003        ; bit 7 enables the scanline interrupt
BURST_SKIP = $800C
BURST_WINDOW = $800D
BURST_IRQ = $800E
PORT      = $6000        ; the serial shift register
IRQ_BURST = 110          ; the fetch burst (about the scan line) that changes the colour
MAX_LEVEL = 63
ATTEN     = $40          ; attenuation commands: $40 + level
.else
SOUND     = $8007        ; sound commands take two writes
MAX_LEVEL = 31
ATTEN     = $C0
.endif
PAUSE     = $03
RESUME    = $02
SONG      = $80          ; + song number

BG_TOP    = $92
BG_BOTTOM = $34

GLYPHS_HI = >glyphs
BLOCK     = 16           ; glyph index of the solid bytes
ZONES     = 25           ; 8-line zones between the blank ones
DL_SIZE   = 18           ; up to four entries and the end mark
DIGIT_ZONE = 2
BLOCK_ZONE = 12
BAR_ZONE   = 14

.segment "ZEROPAGE"
frame:     .res 1
blockX:    .res 1
blockDX:   .res 1
level:     .res 1
paused:    .res 1
lastInput: .res 1        ; last frame's buttons: bit 7 fire, bits 4-7 of the stick
input:     .res 1
counter:   .res 2
ptr:       .res 2

.segment "BSS"
dll:          .res 3 * 40
displayLists: .res ZONES * DL_SIZE
emptyList:    .res 2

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
    lda #BG_TOP
    sta BACKGRND
    lda #$0F
    sta P0C3                ; digits in white
    lda #$FF
    sta lastInput
    lda #1
    sta blockDX
    lda #MAX_LEVEL
    sta level
    jsr buildDisplay
.ifdef LATTICE
    jsr countStart
.endif
    jsr showDigits
    lda #>dll
    sta DPPH
    lda #<dll
    sta DPPL
    jsr waitVblank
    lda #CTRL_160
    sta CTRL
    lda #SONG
    jsr sound
.ifdef LATTICE
    ; The interrupt: counting from the first fetch burst after vertical blank, it comes
    ; IRQ_BURST + 1 bursts later, once a frame.
    lda #0
    sta BURST_SKIP
    lda #255
    sta BURST_WINDOW
    lda #IRQ_BURST
    sta BURST_IRQ
    lda #$80
    sta CONTROL
    cli
.endif

mainLoop:
    jsr waitVblank
    lda #BG_TOP
    sta BACKGRND
    inc frame
    jsr moveBlock
    jsr readInput
.ifndef LATTICE
    lda frame
    sta counter
    lda level
    sta counter + 1
.endif
    jsr showDigits
    ; the bar's colours cycle
    lda frame
    sta P2C3
    eor #$80
    sta P2C2
    lda frame
    lsr
    sta P1C3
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

; Sends the sound command in A.
sound:
    sta SOUND
.ifndef LATTICE
    sta SOUND               ; the second write carries out the command
.endif
    rts

; Sends the attenuation for `level`.
sendLevel:
    lda level
    ora #ATTEN
    jmp sound

; Fire toggles the pause; up and down change the level; right plays the jingle, left the
; tune. Buttons act when they go down, the stick's up and down every fourth frame.
readInput:
    lda SWCHA               ; right, left, down, up in bits 7-4 (0 when held)
    lsr
    and #$78
    sta input
    lda INPT4               ; fire in bit 7 (0 when pressed)
    and #$80
    ora input
    sta input
    ; pressed now and not before: a 0 in input and a 1 in lastInput
    eor #$FF
    and lastInput
    sta ptr
    lda input
    sta lastInput
    lda ptr
    bpl @noFire
    lda paused
    eor #1
    sta paused
    beq @resume
    lda #PAUSE
    jsr sound
    jmp @noFire
@resume:
    lda #RESUME
    jsr sound
@noFire:
    lda ptr
    and #$40                ; right
    beq @noRight
    lda #SONG + 1
    jsr sound
@noRight:
    lda ptr
    and #$20                ; left
    beq @noLeft
    lda #SONG
    jsr sound
@noLeft:
    lda frame
    and #3
    bne @done
    lda input
    and #$08                ; up (0 when held)
    bne @noUp
    lda level
    cmp #MAX_LEVEL
    beq @noUp
    inc level
    jsr sendLevel
@noUp:
    lda input
    and #$10                ; down
    bne @done
    lda level
    beq @done
    dec level
    jsr sendLevel
@done:
    rts

; The block bounces between the screen's edges.
moveBlock:
    lda blockX
    clc
    adc blockDX
    sta blockX
    cmp #144
    bcc @inside
    lda blockDX
    eor #$FF
    clc
    adc #1
    sta blockDX
@inside:
    ldx #BLOCK_ZONE
    jsr zonePointer
    ldy #3
    lda blockX
    sta (ptr),y
    rts

; ptr = display list of zone X.
zonePointer:
    lda dlLow,x
    sta ptr
    lda dlHigh,x
    sta ptr + 1
    rts

; The four digits of `counter`, high byte first.
showDigits:
    ldx #DIGIT_ZONE
    jsr zonePointer
    lda counter + 1
    lsr
    lsr
    lsr
    lsr
    ldy #0
    sta (ptr),y
    lda counter + 1
    and #$0F
    ldy #4
    sta (ptr),y
    lda counter
    lsr
    lsr
    lsr
    lsr
    ldy #8
    sta (ptr),y
    lda counter
    and #$0F
    ldy #12
    sta (ptr),y
    rts

; The display-list list and the zones' lists: blank zones above and below, the digits, the
; block and the bar.
buildDisplay:
    lda #0
    sta emptyList
    sta emptyList + 1
    ldy #0
@top:                       ; three blank zones of 16 lines
    jsr blankZone
    cpy #9
    bne @top
    ldx #0
@zones:                     ; the 8-line zones
    lda #$07
    sta dll,y
    iny
    lda dlHigh,x
    sta dll,y
    iny
    lda dlLow,x
    sta dll,y
    iny
    inx
    cpx #ZONES
    bne @zones
@bottom:                    ; blank zones to the end of the frame
    jsr blankZone
    cpy #3 * 40
    bne @bottom
    ldx #ZONES - 1
@clear:                     ; every list starts empty
    jsr zonePointer
    ldy #1
    lda #0
    sta (ptr),y
    dex
    bpl @clear
    ; the entries: four digits, the block, the bar
    ldx #DIGIT_ZONE
    jsr zonePointer
    ldy #0
@digits:
    lda digitEntry,y
    sta (ptr),y
    iny
    cpy #18
    bne @digits
    ldx #BLOCK_ZONE
    jsr zonePointer
    ldy #0
@block:
    lda blockEntry,y
    sta (ptr),y
    iny
    cpy #6
    bne @block
    ldx #BAR_ZONE
    jsr zonePointer
    ldy #0
@bar:
    lda barEntry,y
    sta (ptr),y
    iny
    cpy #6
    bne @bar
    lda #$1F
    sta P2C1
    rts

blankZone:
    lda #$0F                ; 16 lines
    sta dll,y
    iny
    lda #>emptyList
    sta dll,y
    iny
    lda #<emptyList
    sta dll,y
    iny
    rts

.ifdef LATTICE
; Exchanges the byte in A on the serial port and returns the byte that came back. The
; board shifts one bit a 1.79 MHz tick; the call and the waits take longer than eight.
spi:
    sta PORT
    nop
    nop
    nop
    nop
    nop
    lda PORT
    rts

; Reads the count of starts from EEPROM address 0, adds one, writes it back.
countStart:
    lda #$81                ; serial mode, slot 0 selected
    sta SERIAL
    lda #$03                ; READ from 0
    jsr spi
    lda #0
    jsr spi
    lda #0
    jsr spi
    lda #0
    jsr spi                 ; the first byte is shifted out during the next one
    lda #0
    jsr spi
    sta counter
    lda #0
    jsr spi
    sta counter + 1
    lda #$80                ; deselect
    sta SERIAL
    inc counter
    bne @write
    inc counter + 1
@write:
    lda #$81
    sta SERIAL
    lda #$06                ; WREN
    jsr spi
    lda #$80
    sta SERIAL
    lda #$81
    sta SERIAL
    lda #$02                ; WRITE at 0: the page is written when the chip is deselected
    jsr spi
    lda #0
    jsr spi
    lda #0
    jsr spi
    lda counter
    jsr spi
    lda counter + 1
    jsr spi
    lda #$80
    sta SERIAL
    lda #$00                ; the port off: $6000 is RAM again
    sta SERIAL
    rts

; The scanline interrupt: the lower part of the screen gets its own background.
irq:
    pha
    lda #BG_BOTTOM
    sta BACKGRND
    lda #IRQ_BURST          ; acknowledges
    sta BURST_IRQ
    pla
    rti
.else
irq:
.endif
nmi:
    rti

.segment "RODATA"
dlLow:
.repeat ZONES, i
    .byte <(displayLists + i * DL_SIZE)
.endrepeat
dlHigh:
.repeat ZONES, i
    .byte >(displayLists + i * DL_SIZE)
.endrepeat
; Entries: address low (the glyph), palette and width (32 - bytes), address high, position.
digitEntry:
    .byte 0, $1F, GLYPHS_HI, 60
    .byte 0, $1F, GLYPHS_HI, 66
    .byte 0, $1F, GLYPHS_HI, 72
    .byte 0, $1F, GLYPHS_HI, 78
    .byte 0, 0
blockEntry:
    .byte BLOCK, $3C, GLYPHS_HI, 0      ; palette 1, 4 bytes
    .byte 0, 0
barEntry:
    .byte BLOCK, $40 | 2, GLYPHS_HI, 16 ; palette 2, 30 bytes
    .byte 0, 0

.segment "GLYPHS"
glyphs:
.include "glyphs.inc"

.segment "VECTORS"
    .word nmi
    .word reset
    .word irq
