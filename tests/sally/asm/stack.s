; The stack: pushes and pulls, the pushed and pulled status bits, subroutine return addresses,
; and the stack pointer wrapping within page 1.
.include "check.inc"

.zeropage
depth:  .res 1

.code
start:
    ldx #$FF
    txs
; ---- PHA and PLA ----
    lda #$11
    pha
    lda #$22
    pha
    tsx
    EXPECT_X $FD
    EXPECT_MEM $01FF, $11
    EXPECT_MEM $01FE, $22
    lda #$80                    ; PLA sets N and Z
    pha
    lda #$00
    pla
    EXPECT_P P_N | P_Z, P_N
    pla
    EXPECT_A $22
    lda #$00
    pha
    lda #$01
    pla
    EXPECT_P P_N | P_Z, P_Z
    pla
    EXPECT_A $11
    tsx
    EXPECT_X $FF

; ---- PHP pushes bits 4 and 5 set; PLP ignores bit 4 and keeps bit 5 ----
    clc
    cld
    php
    pla
    and #$30
    EXPECT_A $30
    lda #$FF
    pha
    plp                         ; every flag set
    TAKEN bmi
    TAKEN bvs
    TAKEN beq
    TAKEN bcs
    php
    pla
    EXPECT_A $FF
    lda #$00
    pha
    plp                         ; every flag clear
    TAKEN bpl
    TAKEN bvc
    TAKEN bne
    TAKEN bcc
    php
    pla
    EXPECT_A $30

; ---- JSR pushes the address of its last byte; RTS returns after it ----
    lda #0
    sta depth
    jsr first
after_first:
    EXPECT_MEM depth, 3
    tsx
    EXPECT_X $FF
    lda #>(rts_target - 1)      ; RTS to a pushed address plus one
    pha
    lda #<(rts_target - 1)
    pha
    rts
    jmp *                       ; not reached
rts_target:

; ---- the stack pointer wraps within page 1 ----
    ldx #$00
    txs
    lda #$5A
    pha                         ; writes $0100, S becomes $FF
    tsx
    EXPECT_X $FF
    EXPECT_MEM $0100, $5A
    lda #$A5
    pha                         ; writes $01FF
    EXPECT_MEM $01FF, $A5
    pla
    EXPECT_A $A5
    pla                         ; S wraps back to $00 and reads $0100
    EXPECT_A $5A
    tsx
    EXPECT_X $00
    ldx #$FF
    txs
    jmp success

first:
    inc depth
    tsx                         ; return address $01FF/$01FE is after_first - 1
    EXPECT_X $FD
    lda $01FE
    EXPECT_A <(after_first - 1)
    lda $01FF
    EXPECT_A >(after_first - 1)
    jsr second
    rts
second:
    inc depth
    jsr third
    rts
third:
    inc depth
    tsx
    EXPECT_X $F9
    rts

irq:
    jmp irq

    FINISH start, irq
