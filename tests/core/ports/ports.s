; Reads the controller jacks the way 7800basic's library routines do, at their timing: the
; paddle, mouse, driving and trak-ball reads at the top of the visible screen, the keypad,
; SNES2Atari and Mega7800 reads after it, and the SaveKey's I2C transactions bit by bit.
; The byte at $FFF0 selects the device (the test patches it); results go to zero page.

.include "hardware.inc"

INPT0    = $08
INPT1    = $09
VBLANK   = $01
CTLSWA   = $0281
CTLSWB   = $0283

MODE_PADDLES  = 0
MODE_STMOUSE  = 1
MODE_AMIGA    = 2
MODE_DRIVING  = 3
MODE_TRAKBALL = 4
MODE_KEYPAD   = 5
MODE_SNES     = 6
MODE_MEGA     = 7
MODE_SAVEKEY  = 8

.segment "ZEROPAGE"
frames:     .res 1      ; $40: frames done
paddleA:    .res 1      ; $41: paddle positions as 7800basic computes them
paddleB:    .res 1      ; $42
buttons:    .res 1      ; $43: SWCHA after the read (paddle buttons), or INPT4
posX:       .res 1      ; $44: accumulated mouse, driving or trak-ball counts
posY:       .res 1      ; $45
lastCode:   .res 1      ; $46: SWCHA's high nibble seen last
keyRows:    .res 4      ; $47-$4A: columns per keypad row: bit 0 INPT0, 1 INPT1, 2 INPT4
keyRow:     .res 1      ; $4B: the row selected now
snesBits:   .res 3      ; $4C-$4E: 17 SNES data bits, first read in bit 0 of $4C
megaJoy:    .res 1      ; $4F: SWCHA before the extended read
megaBits:   .res 2      ; $50-$51: twelve bits, first pair in bits 11-10
detectAck:  .res 1      ; $52: 0 when the control byte was acknowledged
pollCount:  .res 1      ; $53: ACK polls after the page write
savekeyDone: .res 1     ; $54: 1 once the SaveKey transactions ran
count:      .res 1
temp:       .res 1
i2cByte:    .res 1
dx:         .res 1
dy:         .res 1
sample:     .res 1

.segment "BSS"
readBack:   .res 64     ; $2200: the page as read back

.segment "MODE"
mode:   .byte MODE_PADDLES

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda #$07            ; lock in console mode, BIOS out
        sta INPTCTRL
        lda #0
        ldx #$40
@clear: sta $00,x
        inx
        bne @clear
        ; Both jacks in two-button mode, as 7800basic starts them.
        lda #$14
        sta CTLSWB
        lda #0
        sta SWCHB
        lda #6
        sta VBLANK
        lda mode
        cmp #MODE_SAVEKEY
        bne frameLoop
        jsr savekeyTest

frameLoop:
        ; Top of the visible screen: vertical blank ends.
@inBlank:
        bit MSTAT
        bpl @inBlank
@toScreen:
        bit MSTAT
        bmi @toScreen
        jsr topRead
@toBlank:
        bit MSTAT
        bpl @toBlank
        jsr bottomRead
        inc frames
        jmp frameLoop

topRead:
        lda mode
        cmp #MODE_PADDLES
        bne :+
        jmp paddleRead
:       cmp #MODE_TRAKBALL
        bne :+
        jmp trakRead
:       cmp #MODE_KEYPAD
        bcs :+
        jmp mouseRead
:       rts

bottomRead:
        lda mode
        cmp #MODE_KEYPAD
        bne :+
        jmp keypadRead
:       cmp #MODE_SNES
        bne :+
        jmp snesRead
:       cmp #MODE_MEGA
        bne :+
        jmp megaRead
:       rts

; Paddles A and B of the left jack: release the dump, time the charge with the 64-tick timer
; over 160 intervals, dump again.
paddleRead:
        lda #6
        sta VBLANK
        lda #171
        sta TIM64T
@settle:
        lda INTIM
        cmp #170
        bne @settle
        lda #170
        sta paddleA
        sta paddleB
@loop:
        lda INTIM
        cmp #10
        bcc @done
        bit INPT0
        bmi @chargedA
        sta paddleA
@chargedA:
        bit INPT1
        bmi @loop
        sta paddleB
        jmp @loop
@done:
        lda #$86
        sta VBLANK
        sec
        lda paddleA
        sbc #10
        sta paddleA
        sec
        lda paddleB
        sbc #10
        sta paddleB
        lda SWCHA
        sta buttons
        rts

; ST mouse, Amiga mouse and driving controller: poll SWCHA for 180 intervals of 64 ticks and
; count each change of a pair with the 4 x 4 table.
mouseRead:
        lda #180
        sta TIM64T
@poll:
        lda SWCHA
        lsr
        lsr
        lsr
        lsr
        cmp lastCode
        beq @same
        sta sample
        ; The old and new X pairs, in the device's order, index the table.
        ldx lastCode
        jsr pairX
        asl
        asl
        sta temp
        ldx sample
        jsr pairX
        ora temp
        tax
        clc
        lda posX
        adc quadTable,x
        sta posX
        ldx lastCode
        jsr pairY
        asl
        asl
        sta temp
        ldx sample
        jsr pairY
        ora temp
        tax
        clc
        lda posY
        adc quadTable,x
        sta posY
        lda sample
        sta lastCode
@same:
        lda INTIM
        bne @poll
        lda INPT4
        sta buttons
        rts

pairX:
        lda mode
        cmp #MODE_AMIGA
        beq :+
        lda pairStX,x
        rts
:       lda pairAmigaX,x
        rts

pairY:
        lda mode
        cmp #MODE_AMIGA
        beq :+
        lda pairStY,x
        rts
:       lda pairAmigaY,x
        rts

; Trak-ball: whenever an axis's pair (motion, direction) changes, count +1 if the direction pin
; reads 1, else -1.
trakRead:
        lda #180
        sta TIM64T
@poll:
        lda SWCHA
        lsr
        lsr
        lsr
        lsr
        sta sample
        eor lastCode
        beq @same
        sta temp
        and #$03            ; X: pins 1 and 2
        beq @noX
        lda sample
        and #$01
        beq @leftX
        inc posX
        jmp @noX
@leftX: dec posX
@noX:   lda temp
        and #$0C            ; Y: pins 3 and 4
        beq @noY
        lda sample
        and #$04
        beq @upY
        inc posY
        jmp @noY
@upY:   dec posY
@noY:   lda sample
        sta lastCode
@same:
        lda INTIM
        bne @poll
        lda INPT4
        sta buttons
        rts

; Keypad in the left jack: read the columns of the row selected a frame ago, then select the
; next row.
keypadRead:
        lda #0
        bit INPT0
        bpl :+
        ora #1
:       bit INPT1
        bpl :+
        ora #2
:       bit INPT4
        bpl :+
        ora #4
:       ldx keyRow
        sta keyRows,x
        inx
        txa
        and #3
        sta keyRow
        tax
        lda #$F0
        sta CTLSWA
        lda rowPatterns,x
        sta SWCHA
        rts

; SNES2Atari in the left jack, one-button mode: latch and clock high, both low, then 16 reads
; each followed by a clock pulse, and a 17th read.
snesRead:
        lda #$14
        sta SWCHB           ; one-button mode: pin 6 not driven
        lda #$30
        sta CTLSWA
        sta SWCHA           ; latch and clock high
        nop
        nop
        nop
        nop
        nop
        lda #0
        sta SWCHA
        sta snesBits
        sta snesBits+1
        sta snesBits+2
        ldx #17
@bit:   lda INPT4
        asl                 ; data into carry
        ror snesBits+2
        ror snesBits+1
        ror snesBits
        lda #$10
        sta SWCHA           ; clock high
        lda #0
        sta SWCHA           ; clock low
        dex
        bne @bit
        ; The 17 bits went in from the top: move the first read down to bit 0.
        ldx #7
@align: lsr snesBits+2
        ror snesBits+1
        ror snesBits
        dex
        bne @align
        lda #0
        sta CTLSWA
        rts

; Mega7800 in the left jack: the joystick bits, then six pairs read right after pin 2 falls.
megaRead:
        lda SWCHA
        sta megaJoy
        lda #$30
        sta CTLSWA
        lda #0
        sta SWCHA           ; start: pins 1 and 2 low
        sta megaBits
        sta megaBits+1
        nop
        nop
        nop
        nop
        nop
        nop
        ldx #6
@pair:  lda #0
        sta SWCHA
        lda SWCHA
        asl                 ; pin 4
        rol megaBits+1
        rol megaBits
        asl                 ; pin 3
        rol megaBits+1
        rol megaBits
        lda #$20
        sta SWCHA           ; pin 2 up, pin 1 stays low
        dex
        bne @pair
        lda #0
        sta CTLSWA
        rts

; SaveKey in the right jack: SDA is pin 3 (bit 2, pulled low by making it an output with the
; output bit 0), SCL pin 4 (bit 3, driven both ways).
SDA = $04
SCL = $08

savekeyTest:
        ; Detect: START, $A0, $30, $00, STOP.
        jsr i2cStart
        lda #$A0
        jsr i2cSend
        sta detectAck
        bne @none
        lda #$30
        jsr i2cSend
        lda #$00
        jsr i2cSend
        jsr i2cStop
        ; A page write of 20 bytes from $3030: the last four wrap to $3000.
        jsr i2cStart
        lda #$A0
        jsr i2cSend
        lda #$30
        jsr i2cSend
        lda #$30
        jsr i2cSend
        ldy #0
@write: tya
        ora #$40
        jsr i2cSend
        iny
        cpy #20
        bne @write
        jsr i2cStop
        ; ACK polling: the control byte is not acknowledged during the write cycle.
@poll:  inc pollCount
        beq @none
        jsr i2cStart
        lda #$A0
        jsr i2cSend
        bne @poll
        lda #$30
        jsr i2cSend
        lda #$00
        jsr i2cSend
        jsr i2cStop
        ; Read the whole page back: a fresh START with $A1, ACK after each byte, NACK last.
        jsr i2cStart
        lda #$A1
        jsr i2cSend
        ldy #0
@read:  cpy #63
        jsr i2cReceive      ; carry set on the last byte: NACK
        sta readBack,y
        iny
        cpy #64
        bne @read
        jsr i2cStop
@none:
        lda #0
        sta CTLSWA
        lda #1
        sta savekeyDone
        rts

; Line levels. SWCHA stays 0: a line is low while its direction bit is set.
i2cStart:
        lda #SCL
        sta CTLSWA          ; SDA high, SCL high (driven, output bit 0 -> low!)
        lda #SCL
        sta SWCHA           ; SCL high
        lda #(SCL | SDA)
        sta CTLSWA          ; SDA low while SCL high: START
        lda #0
        sta SWCHA           ; SCL low
        rts

i2cStop:
        lda #(SCL | SDA)
        sta CTLSWA          ; SDA low
        lda #SCL
        sta SWCHA           ; SCL high
        lda #SCL
        sta CTLSWA          ; SDA released while SCL high: STOP
        lda #0
        sta CTLSWA          ; both lines inputs, pulled high
        rts

; Sends A with SCL low on entry; returns A = 0 when acknowledged.
i2cSend:
        sta i2cByte
        ldx #8
@bit:   asl i2cByte
        lda #SCL
        bcs :+
        ora #SDA            ; a 0 bit pulls SDA low
:       sta CTLSWA
        lda #SCL
        sta SWCHA           ; clock high
        lda #0
        sta SWCHA           ; clock low
        dex
        bne @bit
        lda #SCL
        sta CTLSWA          ; release SDA for the ACK
        lda #SCL
        sta SWCHA
        lda SWCHA
        and #SDA
        tax
        lda #0
        sta SWCHA
        txa
        rts

; Receives a byte into A; carry set answers NACK (the last byte), clear ACK.
i2cReceive:
        php
        lda #SCL
        sta CTLSWA          ; SDA released
        ldx #8
@bit:   lda #SCL
        sta SWCHA
        lda SWCHA
        and #SDA
        cmp #SDA            ; carry = SDA
        rol i2cByte
        lda #0
        sta SWCHA
        dex
        bne @bit
        plp
        lda #SCL
        bcs :+
        ora #SDA            ; ACK: SDA low
:       sta CTLSWA
        lda #SCL
        sta SWCHA
        lda #0
        sta SWCHA
        lda #SCL
        sta CTLSWA
        lda i2cByte
        rts

; Pair tables over SWCHA's high nibble (bit 0 = pin 1 ... bit 3 = pin 4), as (high, low).
; ST mouse and driving controller: X (pin 2, pin 1), Y (pin 4, pin 3).
pairStX:
        .byte 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3
pairStY:
        .byte 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3
; Amiga mouse: X (pin 2, pin 4), Y (pin 1, pin 3).
pairAmigaX:
        .byte 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 3, 3, 1, 1, 3, 3
pairAmigaY:
        .byte 0, 2, 0, 2, 1, 3, 1, 3, 0, 2, 0, 2, 1, 3, 1, 3
; Counts for old << 2 | new: +1 along 00 10 11 01, -1 back, 0 for no change or a jump.
quadTable:
        .byte 0, $FF, 1, 0
        .byte 1, 0, 0, $FF
        .byte $FF, 0, 0, 1
        .byte 0, 1, $FF, 0
rowPatterns:
        .byte $E0, $D0, $B0, $70

irq:    rti

.segment "VECTORS"
        .word irq, reset, irq
