; A SuperGame test cartridge with 32 KB of RAM at $4000 whose half follows bit 5 of the bank
; register, written the way 7800basic's bank switching writes it: the ROM bank in bits 0-4 and
; the RAM half in bit 5 of one write to $8000.
;
; Results in console RAM:
;   $2000  $4000 read back in half 0 after half 1 was written ($11)
;   $2001  $4000 read back in half 1 ($22)
;   $2002  $7FFF read back in half 0 ($33), $2003 in half 1 ($44)
;   $2004  the ROM bank seen at $8000 after writing $23 (3: bit 5 picks no ROM bank)
;   $2005  the ROM bank seen at $8000 after writing $05 (5), $2006 $4000 then ($11)
;   $2020  $C3 once the program is done

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda #$00
        sta $8000
        lda #$11
        sta $4000
        lda #$33
        sta $7FFF
        lda #$20
        sta $8000
        lda #$22
        sta $4000
        lda #$44
        sta $7FFF
        lda #$00
        sta $8000
        lda $4000
        sta $2000
        lda $7FFF
        sta $2002
        lda #$23
        sta $8000
        lda $4000
        sta $2001
        lda $7FFF
        sta $2003
        lda $8000
        sta $2004
        lda #$05
        sta $8000
        lda $8000
        sta $2005
        lda $4000
        sta $2006
        lda #$C3
        sta $2020
idle:
        jmp idle

nmi:
irq:
        rti

.segment "VECTORS"
        .word nmi, reset, irq
