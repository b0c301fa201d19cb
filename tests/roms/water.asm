; Scrolls right a pixel a frame, and down and up again, over a lake of two
; animated water tiles: every eighth frame the game copies the next of four
; phases into their tile data, as games animate water. A boat sails on the
; lake against the scroll. No window.

INCLUDE "common.inc"

DEF WATER_TILE EQU 240
DEF WATER_DATA EQU $8000 + WATER_TILE * 16
DEF LAKE_ROW EQU 13
DEF LAKE_ROWS EQU 6
DEF SWING EQU 80

SECTION "State", HRAM
hFrame: ds 1

SECTION "Water", ROM0
Start::
    di
    ld sp, $E000
    call LoadScreen
    call Lake
    ld hl, WATER_DATA
    ld de, Phases
    ld bc, 32
    call Copy
    xor a
    ldh [hFrame], a
    ld a, LCDC_NO_WINDOW
    ldh [rLCDC], a
.frame
    call WaitVBlank
    call Animate
    call Scroll
    call Boat
    ldh a, [hFrame]
    inc a
    ldh [hFrame], a
    jr .frame

; The lake's rows of the background map, the two tiles in a checker.
Lake:
    ld hl, BG_MAP + 32 * LAKE_ROW
    ld c, LAKE_ROWS
.row
    ld b, 32
    ld a, c
    and 1
    add WATER_TILE
.cell
    ld [hl+], a
    xor 1
    dec b
    jr nz, .cell
    dec c
    jr nz, .row
    ret

; Every eighth frame, the next phase into the water tiles.
Animate:
    ldh a, [hFrame]
    and 7
    ret nz
    ldh a, [hFrame]
    and $18              ; the phase times 8: its 32 bytes at 4 times that
    add a
    add a
    ld e, a
    ld d, 0
    ld hl, Phases
    add hl, de
    ld d, h
    ld e, l
    ld hl, WATER_DATA
    ld bc, 32
    jp Copy

; Right a pixel a frame; down a pixel every second frame for SWING frames,
; then up as long.
Scroll:
    ldh a, [rSCX]
    inc a
    ldh [rSCX], a
    ldh a, [hFrame]
    ld b, a
    and 1
    ret nz
    ld a, b
    cp SWING
    ldh a, [rSCY]
    jr nc, .up
    inc a
    ldh [rSCY], a
    ret
.up
    ld c, a
    ld a, b
    cp 2 * SWING
    ld a, c
    jr nc, .rest
    dec a
    ldh [rSCY], a
    ret
.rest
    ret

; The boat on the lake's first row, sailing left across the screen a pixel
; every second frame: slower than the scroll, so it drifts on the lake.
Boat:
    ld hl, SPRITE_TABLE
    ldh a, [rSCY]
    cpl
    inc a
    add LAKE_ROW * 8 - 4 + 16
    ld [hl+], a
    ldh a, [hFrame]
    srl a
    cpl
    ld [hl+], a
    ld a, 9
    ld [hl+], a
    xor a
    ld [hl], a
    ret

; Four phases of the two water tiles, 32 bytes each.
Phases:
    db $FF, $00, $E7, $18, $DB, $3C, $FF, $00, $FF, $00, $FC, $03, $FF, $00, $FF, $00
    db $FF, $00, $FF, $00, $FF, $00, $9F, $60, $FF, $00, $FF, $00, $F9, $06, $F6, $0F
    db $FF, $00, $FF, $00, $F1, $0E, $ED, $1E, $FF, $00, $FF, $00, $3F, $C0, $FF, $00
    db $FF, $00, $FF, $00, $C7, $38, $FF, $00, $FF, $00, $FF, $00, $E7, $18, $DB, $3C
    db $7F, $80, $FF, $00, $FF, $00, $F8, $07, $FF, $00, $CF, $30, $FF, $00, $FF, $00
    db $FF, $00, $BF, $40, $FF, $00, $FF, $00, $FF, $00, $CF, $30, $B7, $78, $FF, $00
    db $FF, $00, $FF, $00, $FF, $00, $FF, $00, $1F, $E0, $FF, $00, $FF, $00, $F3, $0C
    db $FF, $00, $FF, $00, $FF, $00, $FE, $01, $FF, $00, $5F, $E0, $FF, $00, $FF, $00
