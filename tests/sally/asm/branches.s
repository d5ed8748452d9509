; Every conditional branch taken and not taken, loops backwards, and branches that cross into
; the next and the previous page.
.include "check.inc"

.code
start:
    lda #$80                    ; N set, Z clear
    TAKEN bmi
    NOT_TAKEN bpl
    TAKEN bne
    NOT_TAKEN beq
    lda #$01                    ; N clear
    TAKEN bpl
    NOT_TAKEN bmi
    lda #$00                    ; Z set
    TAKEN beq
    NOT_TAKEN bne
    sec
    TAKEN bcs
    NOT_TAKEN bcc
    clc
    TAKEN bcc
    NOT_TAKEN bcs
    bit v_set                   ; V set
    TAKEN bvs
    NOT_TAKEN bvc
    clv
    TAKEN bvc
    NOT_TAKEN bvs

    ldx #5                      ; a backward loop runs its count
    ldy #0
count_loop:
    iny
    dex
    bne count_loop
    EXPECT_Y 5

    jmp cross_start             ; crossing pages, in FIXED
cross_done:
    jmp success

v_set:
    .byte $40

; Fixed layout from $E000: a forward branch at $E0FC crosses into page $E1, and a backward
; branch at $E105 crosses back into page $E0.
.segment "FIXED"
    .res $F8, $EA
back_target:                    ; $E0F8
    jmp cross_done
cross_start:                    ; $E0FB
    sec
    bcs forward_target          ; $E0FC: to $E104
trap_forward:
    jmp trap_forward            ; $E0FE
    nop
    nop
    nop
forward_target:                 ; $E104
    clc
    bcc back_target             ; $E105: to $E0F8
trap_back:
    jmp trap_back

.code
irq:
    jmp irq

    FINISH start, irq
