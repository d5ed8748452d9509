; Logic, shifts, increments, transfers, BIT and the flag instructions, with their flags.
.include "check.inc"

.zeropage
work:   .res 1

.code
start:
    cld
; ---- AND, ORA, EOR ----
    lda #$F0
    and #$3C
    EXPECT_P P_N | P_Z, 0
    EXPECT_A $30
    lda #$F0
    and #$0F
    EXPECT_P P_N | P_Z, P_Z
    lda #$80
    and #$FF
    EXPECT_P P_N | P_Z, P_N
    lda #$0F
    ora #$80
    EXPECT_P P_N | P_Z, P_N
    EXPECT_A $8F
    lda #$00
    ora #$00
    EXPECT_P P_N | P_Z, P_Z
    lda #$FF
    eor #$0F
    EXPECT_P P_N | P_Z, P_N
    EXPECT_A $F0
    lda #$5A
    eor #$5A
    EXPECT_P P_N | P_Z, P_Z

; ---- BIT: N and V from memory, Z from A AND memory; A unchanged ----
    lda #$C0
    sta work
    lda #$3F
    bit work
    EXPECT_P P_N | P_V | P_Z, P_N | P_V | P_Z
    EXPECT_A $3F
    lda #$01
    sta work
    bit work
    EXPECT_P P_N | P_V | P_Z, 0
    lda #$40
    sta $0300
    lda #$40
    bit $0300
    EXPECT_P P_N | P_V | P_Z, P_V

; ---- accumulator shifts and rotates ----
    lda #$81
    asl a
    EXPECT_P P_N | P_Z | P_C, P_C
    EXPECT_A $02
    lda #$40
    asl a
    EXPECT_P P_N | P_Z | P_C, P_N
    lda #$01
    lsr a
    EXPECT_P P_N | P_Z | P_C, P_Z | P_C
    sec
    lda #$40
    rol a
    EXPECT_P P_N | P_Z | P_C, P_N
    EXPECT_A $81
    clc
    lda #$80
    rol a
    EXPECT_P P_N | P_Z | P_C, P_Z | P_C
    sec
    lda #$02
    ror a
    EXPECT_P P_N | P_Z | P_C, P_N
    EXPECT_A $81
    clc
    lda #$01
    ror a
    EXPECT_P P_N | P_Z | P_C, P_Z | P_C

; ---- increments and decrements wrap ----
    ldx #$FF
    inx
    EXPECT_P P_N | P_Z, P_Z
    dex
    EXPECT_P P_N | P_Z, P_N
    EXPECT_X $FF
    ldy #$7F
    iny
    EXPECT_P P_N | P_Z, P_N
    EXPECT_Y $80
    ldy #$01
    dey
    EXPECT_P P_N | P_Z, P_Z
    lda #$7F
    sta work
    inc work
    EXPECT_P P_N | P_Z, P_N
    dec work
    dec work
    EXPECT_MEM work, $7E

; ---- transfers ----
    lda #$80
    tax
    EXPECT_P P_N | P_Z, P_N
    EXPECT_X $80
    lda #$00
    tay
    EXPECT_P P_N | P_Z, P_Z
    ldx #$00
    txa
    EXPECT_P P_N | P_Z, P_Z
    ldy #$C3
    tya
    EXPECT_P P_N | P_Z, P_N
    EXPECT_A $C3
    tsx                         ; the stack starts at $FD
    EXPECT_X $FD
    ldx #$00                    ; TXS sets no flags
    lda #$01                    ; Z clear
    txs
    EXPECT_P P_Z, 0
    tsx
    EXPECT_P P_Z, P_Z
    ldx #$FD
    txs

; ---- flag instructions ----
    sec
    EXPECT_P P_C, P_C
    clc
    EXPECT_P P_C, 0
    sed
    EXPECT_P P_D, P_D
    cld
    EXPECT_P P_D, 0
    cli
    EXPECT_P P_I, 0
    sei
    EXPECT_P P_I, P_I
    lda #$40                    ; set V with BIT, clear it with CLV
    sta work
    bit work
    EXPECT_P P_V, P_V
    clv
    EXPECT_P P_V, 0
    lda #$7F                    ; ADC overflow sets V
    clc
    adc #$01
    EXPECT_P P_V | P_N, P_V | P_N

; ---- NOP changes nothing ----
    lda #$12
    ldx #$34
    ldy #$56
    sec
    nop
    EXPECT_P P_C | P_Z | P_N, P_C
    EXPECT_A $12
    EXPECT_X $34
    EXPECT_Y $56
    jmp success

irq:
    jmp irq

    FINISH start, irq
