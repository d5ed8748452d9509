; The undocumented read-modify-write-and-combine families, LAX and SAX in each of their
; addressing modes, and the NOPs that read an operand. Zero-page modes work on $40; the others
; on $2208, reached from $21F8 with X or Y = $10 so that the index carries into the next page.
.setcpu "6502X"
.include "check.inc"

; Runs `op operand` with the target byte, A and the status preset, then checks the status bits
; in `pmask`, A and the target byte. X = Y = $10.
.macro TRY op, operand, target, m0, a0, p0, m1, a1, pmask, p1
    lda #(m0)
    sta target
    ldx #$10
    ldy #$10
    lda #(p0)
    pha
    lda #(a0)
    plp
    op operand
    EXPECT_P pmask, p1
    EXPECT_A a1
    EXPECT_MEM target, m1
.endmacro

; The seven addressing modes of the combined families.
.macro ALL_MODES op, m0, a0, p0, m1, a1, pmask, p1
    TRY op, {($50,x)}, $2208, m0, a0, p0, m1, a1, pmask, p1
    TRY op, $40, $40, m0, a0, p0, m1, a1, pmask, p1
    TRY op, $2208, $2208, m0, a0, p0, m1, a1, pmask, p1
    TRY op, {($62),y}, $2208, m0, a0, p0, m1, a1, pmask, p1
    TRY op, {$30,x}, $40, m0, a0, p0, m1, a1, pmask, p1
    TRY op, {$21F8,y}, $2208, m0, a0, p0, m1, a1, pmask, p1
    TRY op, {$21F8,x}, $2208, m0, a0, p0, m1, a1, pmask, p1
.endmacro

; LAX: A = X = memory, N and Z.
.macro TRY_LAX operand, target
    lda #$80
    sta target
    ldx #$10
    ldy #$10
    lda #0
    lax operand
    EXPECT_P P_N | P_Z, P_N
    EXPECT_A $80
    EXPECT_X $80
.endmacro

; SAX: memory = A AND X, flags untouched.
.macro TRY_SAX operand, target
    lda #0
    sta target
    ldx #$10
    ldy #$10
    lda #$F3
    sec
    sax operand
    EXPECT_P P_N | P_Z | P_C, P_N | P_C
    EXPECT_MEM target, $10
.endmacro

; A NOP that reads its operand changes no register, flag or memory.
.macro TRY_NOP operand
    ldx #$10
    ldy #$10
    lda #$5A
    clc
    nop operand
    EXPECT_P P_N | P_Z | P_C, 0
    EXPECT_A $5A
    EXPECT_X $10
    EXPECT_Y $10
.endmacro

.code
start:
    cld
    lda #$08                    ; ($60) -> $2208 for (zp,X) with X = $10 from $50
    sta $60
    lda #$22
    sta $61
    lda #$F8                    ; ($62) -> $21F8, plus Y = $10 -> $2208
    sta $62
    lda #$21
    sta $63

    ; memory << 1 into memory, then A |= memory
    ALL_MODES slo, $81, $10, 0, $02, $12, P_N | P_Z | P_C, P_C
    ; memory rotated left into memory, then A &= memory
    ALL_MODES rla, $81, $FF, P_C, $03, $03, P_N | P_Z | P_C, P_C
    ; memory >> 1 into memory, then A ^= memory
    ALL_MODES sre, $03, $FF, 0, $01, $FE, P_N | P_Z | P_C, P_N | P_C
    ; memory rotated right into memory, then A &= memory
    ALL_MODES rra, $03, $F0, P_C, $81, $80, P_N | P_Z | P_C, P_N | P_C
    ; memory - 1 into memory, then compare A with it
    ALL_MODES dcp, $10, $0F, 0, $0F, $0F, P_N | P_Z | P_C, P_Z | P_C
    ; memory + 1 into memory, then A -= memory with borrow
    ALL_MODES isc, $0F, $20, P_C, $10, $10, P_N | P_V | P_Z | P_C, P_C

    TRY_LAX {($50,x)}, $2208
    TRY_LAX $40, $40
    TRY_LAX $2208, $2208
    TRY_LAX {($62),y}, $2208
    TRY_LAX {$30,y}, $40
    TRY_LAX {$21F8,y}, $2208

    TRY_SAX {($50,x)}, $2208
    TRY_SAX $40, $40
    TRY_SAX $2208, $2208
    TRY_SAX {$30,y}, $40

    TRY_NOP #$FF
    TRY_NOP $40
    TRY_NOP {$30,x}
    TRY_NOP $2208
    TRY_NOP {$21F8,x}
    jmp success

irq:
    jmp irq

    FINISH start, irq
