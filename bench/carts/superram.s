; A SUPER cartridge with RAM at $4000 that keeps its display list list, its display lists and
; its graphics in that RAM, and writes the expansion module's POKEY every frame: a workload
; for Maria's fetches from cartridge RAM and for POKEY register writes.
.include "hardware.inc"

XB_CONTROL  = $0470
XB_AUDCTL   = $0458
XB_SKCTL    = $045F
XB_RANDOM   = $045A

ZONES    = 16
OBJECTS  = 8
DLL      = $4000
LISTS    = $4100        ; zone k's list at LISTS + $40 k
GRAPHICS = $50          ; sixteen pages of graphics, $5000-$5FFF

.segment "ZEROPAGE"
ptr:    .res 2
frame:  .res 1

.segment "HEADER"
    .byte 1
    .byte "ATARI7800"
    .res 7, 0
title:
    .byte "SUPER RAM workload"
    .res 32 - (* - title), 0
    .byte $00, $00, $80, $00    ; ROM size 32768, big-endian
    .byte $00, $06              ; SUPER board with RAM at $4000
    .res 100 - 55, 0
    .byte "ACTUAL CART DATA STARTS HERE"

.segment "CODE"
reset:
    sei
    cld
    lda #$07
    sta INPTCTRL            ; Maria on, BIOS out, latch locked
    lda #$7F
    sta CTRL                ; no DMA while the lists are built
    ldx #$FF
    txs
    ; graphics: a pattern over $5000-$5FFF
    lda #GRAPHICS
    sta ptr + 1
    lda #0
    sta ptr
    ldx #16
@page:
    ldy #0
@byte:
    tya
    eor ptr + 1
    sta (ptr),y
    iny
    bne @byte
    inc ptr + 1
    dex
    bne @page
    ; the display list list: sixteen zones of sixteen lines
    ldx #0
    ldy #0
@zone:
    lda #$0F
    sta DLL,y
    txa
    lsr
    lsr
    clc
    adc #>LISTS
    sta DLL + 1,y
    txa
    asl
    asl
    asl
    asl
    asl
    asl
    sta DLL + 2,y
    iny
    iny
    iny
    inx
    cpx #ZONES
    bne @zone
    ; each list: eight 4-byte headers of 8-byte-wide objects, then the end mark
    ldx #0
@list:
    txa
    lsr
    lsr
    clc
    adc #>LISTS
    sta ptr + 1
    txa
    asl
    asl
    asl
    asl
    asl
    asl
    sta ptr
    ldy #0
@object:
    tya
    sta (ptr),y             ; graphics low byte
    iny
    tya
    and #$E0
    ora #$18                ; palette, width 8
    sta (ptr),y
    iny
    lda #GRAPHICS
    sta (ptr),y
    iny
    tya
    asl
    asl
    asl
    sta (ptr),y             ; horizontal position
    iny
    cpy #OBJECTS * 4
    bne @object
    lda #0
    iny
    sta (ptr),y             ; end of list
    inx
    cpx #ZONES
    bne @list
    lda #>DLL
    sta DPPH
    lda #<DLL
    sta DPPL
    lda #$0F
    sta P0C1
    ; the expansion module's POKEY on, running
    lda #$10
    sta XB_CONTROL
    lda #3
    sta XB_SKCTL
    lda #$40
    sta CTRL                ; DMA on, 160A

mainLoop:
@inPicture:
    bit MSTAT
    bmi @inPicture
@notYet:
    bit MSTAT
    bpl @notYet
    inc frame
    ; every frame: move the objects of every list and switch the POKEY's clocks
    ldx #ZONES - 1
@move:
    txa
    lsr
    lsr
    clc
    adc #>LISTS
    sta ptr + 1
    txa
    asl
    asl
    asl
    asl
    asl
    asl
    sta ptr
    ldy #3
@moveObject:
    lda (ptr),y
    clc
    adc #1
    sta (ptr),y
    tya
    clc
    adc #4
    tay
    cpy #OBJECTS * 4 + 3
    bne @moveObject
    dex
    bpl @move
    lda frame
    and #$01
    sta XB_AUDCTL
    jmp mainLoop

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
