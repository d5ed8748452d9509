; Decimal-mode ADC and SBC, exhaustively over every operand pair (valid digits or not) and
; carry in. The reference works digit by digit with binary arithmetic: low digits summed with
; the carry, high digits summed, a low digit over 9 corrected by 6 with a carry into the high
; digit, a high digit over 9 corrected by 6, and the carry out taken from the high digit.
; V (and for SBC also C) comes from the plain binary result; N and Z from the decimal one.
.include "check.inc"

.zeropage
opA:     .res 1
opB:     .res 1
carryIn: .res 1         ; 0 or 1
borrow:  .res 1         ; 1 - carryIn
lo:      .res 1
hi:      .res 1
scratch: .res 1
expectA: .res 1
expectP: .res 1         ; reference N V Z C

.code
start:
    cld
    lda #0
    sta opA
    sta opB
    sta carryIn

loop:
    jsr adc_reference
    sed
    lda carryIn
    lsr a
    lda opA
    adc opB
    php
    cld
    cmp expectA
    PASS_IF_EQ
    pla
    and #(P_N | P_V | P_Z | P_C)
    cmp expectP
    PASS_IF_EQ

    jsr sbc_reference
    sed
    lda carryIn
    lsr a
    lda opA
    sbc opB
    php
    cld
    cmp expectA
    PASS_IF_EQ
    pla
    and #(P_N | P_V | P_Z | P_C)
    cmp expectP
    PASS_IF_EQ

    lda carryIn
    eor #1
    sta carryIn
    bne loop
    inc opB
    bne loop
    inc opA
    bne loop

    ; The undocumented SBC immediate and ISC follow decimal mode too.
    sed
    sec
    lda #$46
    .byte $EB, $12              ; SBC #$12
    cld
    EXPECT_A $34
    lda #$09
    sta scratch
    sed
    sec
    lda #$20
    .byte $E7, scratch          ; ISC scratch: scratch += 1, then A -= scratch
    cld
    EXPECT_A $10
    EXPECT_MEM scratch, $0A
    jmp success

adc_reference:
    lda carryIn                 ; V from the plain sum
    lsr a
    lda opA
    adc opB
    php
    pla
    and #P_V
    sta expectP

    lda opA                     ; lo = low digits + carry
    and #$0F
    sta lo
    lda opB
    and #$0F
    clc
    adc lo
    clc
    adc carryIn
    sta lo
    lda opA                     ; hi = high digits
    lsr a
    lsr a
    lsr a
    lsr a
    sta hi
    lda opB
    lsr a
    lsr a
    lsr a
    lsr a
    clc
    adc hi
    sta hi

    lda lo
    cmp #10
    bcc :+
    adc #5                      ; C is set: adds 6
    sta lo
    inc hi
:   lda hi
    cmp #10
    bcc :+
    adc #5
    sta hi
:   cmp #16                     ; carry out when the high digit passed 15
    bcc :+
    lda expectP
    ora #P_C
    sta expectP
:   jmp compose

sbc_reference:
    lda carryIn                 ; C and V from the plain difference
    lsr a
    lda opA
    sbc opB
    php
    pla
    and #(P_V | P_C)
    sta expectP
    lda carryIn
    eor #1
    sta borrow

    lda opB                     ; lo = low digit difference - borrow, as a byte
    and #$0F
    sta scratch
    lda opA
    and #$0F
    sec
    sbc scratch
    sec
    sbc borrow
    sta lo
    lda opB                     ; hi = high digit difference, as a byte
    lsr a
    lsr a
    lsr a
    lsr a
    sta scratch
    lda opA
    lsr a
    lsr a
    lsr a
    lsr a
    sec
    sbc scratch
    sta hi

    lda lo
    cmp #10
    bcc :+
    sbc #6                      ; C is set: subtracts 6
    sta lo
    dec hi
:   lda hi
    cmp #10
    bcc :+
    sbc #6
    sta hi
:   ; fall through

; expectA = high digit << 4 | low digit; N and Z from it.
compose:
    lda lo
    and #$0F
    sta scratch
    lda hi
    asl a
    asl a
    asl a
    asl a
    ora scratch
    sta expectA
    bne :+
    lda expectP
    ora #P_Z
    sta expectP
:   lda expectA
    and #P_N
    ora expectP
    sta expectP
    rts

irq:
    jmp irq

    FINISH start, irq
