; BRK and RTI: the byte after BRK is skipped, the pushed status has B and bit 5 set, the
; handler runs with I set and D as it was, and RTI restores the status and the return address.
.include "check.inc"

.zeropage
count:  .res 1

.code
start:
    ldx #$FF
    txs
    lda #0
    sta count

    sed                         ; first BRK with D, C and I set
    sec
    sei
brk_first:
    brk
    .byte $02                   ; skipped; returning here would halt the processor
    EXPECT_P P_D | P_C | P_I, P_D | P_C | P_I
    EXPECT_MEM count, 1
    tsx
    EXPECT_X $FF

    cld                         ; second BRK with D, C and I clear
    clc
    cli
brk_second:
    brk
    .byte $02
    EXPECT_P P_D | P_C | P_I, 0
    EXPECT_MEM count, 2

    lda #>rti_target            ; RTI returns to the pulled address itself
    pha
    lda #<rti_target
    pha
    lda #(P_N | P_V | P_Z | P_C)
    pha
    rti
trap_rti:
    jmp trap_rti
rti_target:
    EXPECT_P P_N | P_V | P_Z | P_C | P_I | P_D, P_N | P_V | P_Z | P_C
    sei
    jmp success

; The BRK handler: the stack holds status, return low, return high at S+1..S+3.
irq:
    inc count
    EXPECT_P P_I, P_I
    tsx
    lda $0101,x
    and #$30
    EXPECT_A $30
    lda count
    cmp #1
    bne second_brk
    EXPECT_P P_D, P_D
    lda $0102,x
    EXPECT_A <(brk_first + 2)
    lda $0103,x
    EXPECT_A >(brk_first + 2)
    rti
second_brk:
    EXPECT_P P_D, 0
    lda $0102,x
    EXPECT_A <(brk_second + 2)
    lda $0103,x
    EXPECT_A >(brk_second + 2)
    rti

    FINISH start, irq
