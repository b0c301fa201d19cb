; Tours a 256 x 256 background made of real screens' tiles in eight
; directions, two pixels a frame, 40 frames each way, under a 16-line status
; bar on the window layer (lines 128-143) whose first digit changes. Two
; sprites: one kept at the middle of the screen, one that crosses it.

INCLUDE "common.inc"

DEF LEG EQU 40

SECTION "State", HRAM
hFrame: ds 1
hWay: ds 1

SECTION "Tour", ROM0
Start::
    di
    ld sp, $E000
    call LoadScreen
    ld a, 128
    ldh [rWY], a
    xor a
    ldh [hFrame], a
    ldh [hWay], a
    ld a, LCDC_PLAY
    ldh [rLCDC], a
.frame
    call WaitVBlank
    call Scroll
    call Sprites
    call Digit
    ldh a, [hFrame]
    inc a
    cp LEG
    jr nz, .same
    ldh a, [hWay]
    inc a
    and 7
    ldh [hWay], a
    xor a
.same
    ldh [hFrame], a
    jr .frame

; Moves the background two pixels the current way.
Scroll:
    ldh a, [hWay]
    add a
    ld e, a
    ld d, 0
    ld hl, Ways
    add hl, de
    ldh a, [rSCX]
    add [hl]
    add [hl]
    ldh [rSCX], a
    inc hl
    ldh a, [rSCY]
    add [hl]
    add [hl]
    ldh [rSCY], a
    ret

; The player in the middle, and a sprite crossing diagonally.
Sprites:
    ld hl, SPRITE_TABLE
    ld a, 72 + 16
    ld [hl+], a
    ld a, 80 + 8
    ld [hl+], a
    ld a, 7
    ld [hl+], a
    xor a
    ld [hl+], a
    ldh a, [hFrame]
    add a
    add 16 + 20
    ld [hl+], a
    ldh a, [hFrame]
    add a
    add a
    add 8
    ld [hl+], a
    ld a, 12
    ld [hl+], a
    xor a
    ld [hl], a
    ret

; The status bar's first tile shows the way, as a changing digit would.
Digit:
    ldh a, [hWay]
    add 20
    ld [WINDOW_MAP + 1], a
    ret

; dx, dy for each way: right, down-right, down, down-left, left, up-left, up,
; up-right.
Ways:
    db 1, 0, 1, 1, 0, 1, -1, 1, -1, 0, -1, -1, 0, -1, 1, -1
