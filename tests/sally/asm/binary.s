; Binary ADC, SBC and the compares, exhaustively over every operand pair and carry in, checked
; against a reference adder built only from logic operations and shifts.
.include "check.inc"

.zeropage
opA:     .res 1         ; first operand
opB:     .res 1         ; second operand as the instruction sees it
addend:  .res 1         ; what the reference adds: opB, or its complement for SBC and compares
carryIn: .res 1         ; 0 or 1
sum:     .res 1         ; reference result
carries: .res 1
spill:   .res 1
carryOut:.res 1         ; 0 or 1
expectP: .res 1         ; reference N V Z C

.code
start:
    cld
    lda #0
    sta opA
    sta opB
    sta carryIn

arith_loop:
    ; ADC
    lda opB
    sta addend
    jsr reference
    lda carryIn
    lsr a                       ; C = carry in
    lda opA
    adc opB
    php
    cmp sum
    PASS_IF_EQ
    pla
    and #(P_N | P_V | P_Z | P_C)
    cmp expectP
    PASS_IF_EQ

    ; SBC is A + (NOT M) + C
    lda opB
    eor #$FF
    sta addend
    jsr reference
    lda carryIn
    lsr a
    lda opA
    sbc opB
    php
    cmp sum
    PASS_IF_EQ
    pla
    and #(P_N | P_V | P_Z | P_C)
    cmp expectP
    PASS_IF_EQ

    lda carryIn
    eor #1
    sta carryIn
    bne arith_loop
    inc opB
    bne arith_loop
    inc opA
    bne arith_loop

; CMP, CPX and CPY: C = no borrow, N and Z from the difference; V is untouched.
compare_loop:
    lda opB
    eor #$FF
    sta addend
    lda #1
    sta carryIn
    jsr reference
    lda expectP
    and #(P_N | P_Z | P_C)
    sta expectP

    clv
    lda opA
    cmp opB
    php
    pla
    and #(P_N | P_V | P_Z | P_C)
    cmp expectP
    PASS_IF_EQ

    bit overflow_byte           ; set V: compares must leave it set
    ldx opA
    cpx opB
    php
    pla
    and #(P_N | P_V | P_Z | P_C)
    eor #P_V
    cmp expectP
    PASS_IF_EQ

    ldy opA
    cpy opB
    php
    pla
    and #(P_N | P_Z | P_C)
    cmp expectP
    PASS_IF_EQ

    inc opB
    bne compare_loop
    inc opA
    bne compare_loop
    jmp success

overflow_byte:
    .byte $40

; sum = opA + addend + carryIn with carryOut, and expectP = N V Z C of that sum, using no
; arithmetic instruction: the sum is rippled with AND, EOR and ASL until no carry is left.
reference:
    lda #0
    sta carryOut
    lda opA
    sta sum
    lda addend
    sta carries
    jsr ripple
    lda carryIn
    sta carries
    jsr ripple

    lda sum
    and #P_N
    ora carryOut
    sta expectP
    lda sum
    bne :+
    lda expectP
    ora #P_Z
    sta expectP
:   lda opA                     ; V: both inputs share a sign that the sum does not
    eor sum
    sta spill
    lda addend
    eor sum
    and spill
    and #$80
    beq :+
    lda expectP
    ora #P_V
    sta expectP
:   rts

ripple:
    lda carries
    beq ripple_done
    and sum
    sta spill                   ; bits that carry
    lda sum
    eor carries
    sta sum
    asl spill
    bcc :+
    lda #1
    sta carryOut
:   lda spill
    sta carries
    jmp ripple
ripple_done:
    rts

irq:
    jmp irq                     ; no BRK or IRQ is expected

    FINISH start, irq
