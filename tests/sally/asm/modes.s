; Every addressing mode for loads, stores and read-modify-write instructions, with the index
; wrapping in page 0, carrying into the next page, and the indirect jump's page wrap.
.include "check.inc"

.zeropage
ptr:    .res 2          ; at $00: points at $20F0
work:   .res 1

.code
start:
    ; Page $20/$21 test data: $20F0 = $A0, $20FF = $AF, $2100 = $B0, $2105 = $B5.
    lda #$A0
    sta $20F0
    lda #$AF
    sta $20FF
    lda #$B0
    sta $2100
    lda #$B5
    sta $2105
    lda #$F0
    sta ptr
    lda #$20
    sta ptr + 1
    lda #$05                    ; a pointer straddling the end of page 0: $FF/$00 -> $2105
    sta $FF                     ; ($00 keeps $F0 here, so the low byte is rewritten below)

; ---- loads ----
    lda #$5A                    ; immediate and zero page
    sta work
    lda #0
    lda work
    EXPECT_A $5A
    lda $20FF                   ; absolute
    EXPECT_A $AF

    ldx #$10                    ; zp,X wraps within page 0: $F0 + $10 = $00
    lda $F0,x
    EXPECT_A $F0
    ldy #$01                    ; zp,Y (LDX) wraps the same way: $FF + 1 = $00
    ldx $FF,y
    EXPECT_X $F0

    ldx #$10                    ; abs,X carrying into the next page
    lda $20F0,x
    EXPECT_A $B0
    ldy #$0F                    ; abs,Y within the page
    lda $20F0,y
    EXPECT_A $AF
    ldy #$15                    ; abs,Y carrying
    lda $20F0,y
    EXPECT_A $B5
    ldx #$FF                    ; abs,X wrapping past $FFFF: $0001 + $FF = $0100
    lda #$77
    sta $0100
    lda a:$0001,x               ; (forced absolute)
    EXPECT_A $77
    ldy #$10
    ldx $20F0,y                 ; LDX abs,Y
    EXPECT_X $B0
    ldx #$10
    ldy $20F0,x                 ; LDY abs,X
    EXPECT_Y $B0
    ldx #$02
    ldy $FE,x                   ; LDY zp,X wrapping to $00
    EXPECT_Y $F0

    ldx #$05                    ; (zp,X): pointer at $FB + 5 = $00
    lda ($FB,x)
    EXPECT_A $A0
    ldy #$10                    ; (zp),Y carrying into the next page
    lda (ptr),y
    EXPECT_A $B0
    ldy #$0F
    lda (ptr),y
    EXPECT_A $AF

    lda #$21                    ; pointers that straddle the end of page 0
    sta $00
    lda #$05
    sta $FF
    ldy #0
    lda ($FF),y                 ; (zp),Y: low byte at $FF, high byte at $00
    EXPECT_A $B5
    ldx #$FF
    lda ($00,x)                 ; (zp,X): $00 + $FF = $FF, high byte again at $00
    EXPECT_A $B5
    lda #$F0                    ; restore ptr
    sta ptr
    lda #$20
    sta ptr + 1

; ---- stores ----
    lda #$11
    ldx #$10
    sta $20F0,x                 ; abs,X carrying
    EXPECT_MEM $2100, $11
    lda #$12
    ldy #$20
    sta $20F0,y                 ; abs,Y carrying
    EXPECT_MEM $2110, $12
    lda #$13
    ldy #$21
    sta (ptr),y                 ; (zp),Y carrying
    EXPECT_MEM $2111, $13
    lda #$14
    ldx #$02
    sta ($FE,x)                 ; (zp,X) wrapping to the pointer at $00
    EXPECT_MEM $20F0, $14
    lda #$15
    ldx #$20
    sta $F0,x                   ; zp,X wraps: writes $10
    EXPECT_MEM $10, $15
    ldx #$16
    ldy #$21
    stx $F0,y                   ; STX zp,Y wraps: writes $11
    EXPECT_MEM $11, $16
    ldy #$17
    ldx #$22
    sty $F0,x                   ; STY zp,X wraps: writes $12
    EXPECT_MEM $12, $17
    ldx #$18
    stx $0300                   ; STX abs, STY abs, STX zp, STY zp
    EXPECT_MEM $0300, $18
    ldy #$19
    sty $0301
    EXPECT_MEM $0301, $19
    stx work
    EXPECT_MEM work, $18
    sty work
    EXPECT_MEM work, $19

; ---- read-modify-write ----
    lda #$FF
    sta work
    inc work                    ; zp: $FF -> $00, Z
    PASS_IF_EQ
    EXPECT_MEM work, $00
    ldx #$10
    lda #$7F
    sta $2100
    inc $20F0,x                 ; abs,X carrying: $7F -> $80, N
    EXPECT_P P_N | P_Z, P_N
    EXPECT_MEM $2100, $80
    dec $2100                   ; abs
    EXPECT_MEM $2100, $7F
    ldx #$25
    lda #$01
    sta $15
    dec $F0,x                   ; zp,X wrapping: $15
    EXPECT_P P_Z, P_Z
    EXPECT_MEM $15, $00

    lda #$81
    sta work
    clc
    asl work                    ; $81 -> $02, C
    EXPECT_P P_C | P_N | P_Z, P_C
    EXPECT_MEM work, $02
    sec
    rol work                    ; $02 -> $05, C clear
    EXPECT_P P_C, 0
    EXPECT_MEM work, $05
    lsr work                    ; $05 -> $02, C
    EXPECT_P P_C, P_C
    sec
    ror work                    ; $02 -> $81, N, C clear
    EXPECT_P P_C | P_N, P_N
    EXPECT_MEM work, $81
    ldx #$10
    lda #$40
    sta $2100
    asl $20F0,x                 ; abs,X: $40 -> $80
    EXPECT_MEM $2100, $80
    ldx #$01
    lsr $20FF,x                 ; abs,X: $80 -> $40
    EXPECT_MEM $2100, $40
    ldx #$0A
    lda #$01
    sta $0310
    clc
    rol $0306,x                 ; abs,X within the page: $01 -> $02
    EXPECT_MEM $0310, $02
    ldx #$02
    clc
    ror work - 2,x              ; zp,X: $81 -> $40
    EXPECT_MEM work, $40

; ---- jumps ----
    jmp absolute_target
    jmp absolute_target         ; never reached: a trap if the jump fell through
absolute_target:
    lda #<indirect_target       ; JMP ($30FF): the high byte comes from $3000, not $3100
    sta $30FF
    lda #>indirect_target
    sta $3000
    lda #>wrong_target
    sta $3100
    .byte $6C, $FF, $30         ; jmp ($30FF)
wrong_target:
    jmp wrong_target
indirect_target:
    lda #<success               ; a plain indirect jump ends the program
    sta $0310
    lda #>success
    sta $0311
    jmp ($0310)

irq:
    jmp irq

    FINISH start, irq
