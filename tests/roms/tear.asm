; Scrolls a background made of real screens' tiles upwards, a pixel a frame
; and two every fourth, under a 16-line status bar on the window layer at the
; top (the window is turned off at line 16). Every fifth frame the new scroll
; is written while the frame is drawn, at a line that moves, so that frame is
; torn: above the line the old scroll, below it the new. Sprites: a ship kept
; near the bottom, and two shots that fly up.

INCLUDE "common.inc"

DEF STATUS_LINES EQU 16

SECTION "State", HRAM
hFrame: ds 1
hScroll: ds 1

SECTION "Tear", ROM0
Start::
    di
    ld sp, $E000
    call LoadScreen
    xor a
    ldh [rWY], a
    ldh [hFrame], a
    ldh [hScroll], a
    ld a, LCDC_PLAY
    ldh [rLCDC], a
.frame
    ; The status bar ends at its line.
    ld b, STATUS_LINES
    call WaitLine
    ld a, LCDC_NO_WINDOW
    ldh [rLCDC], a
    call NextScroll
    ldh a, [hFrame]
    ld c, 5
.five
    sub c
    jr nc, .five
    add c
    jr nz, .whole
    ; A torn frame: the scroll written at a line between 40 and 103.
    ldh a, [hFrame]
    and 63
    add 40
    ld b, a
    call WaitLine
    ldh a, [hScroll]
    ldh [rSCY], a
    call WaitVBlank
    jr .next
.whole
    call WaitVBlank
    ldh a, [hScroll]
    ldh [rSCY], a
.next
    ld a, LCDC_PLAY
    ldh [rLCDC], a
    call Sprites
    ldh a, [hFrame]
    inc a
    ldh [hFrame], a
    jr .frame

; The scroll of the next frame: up a pixel, two every fourth frame.
NextScroll:
    ldh a, [hFrame]
    and 3
    ld b, 1
    jr nz, .one
    inc b
.one
    ldh a, [hScroll]
    sub b
    ldh [hScroll], a
    ret

; The ship near the bottom, and two shots flying up from it.
Sprites:
    ld hl, SPRITE_TABLE
    ld a, 128 + 16 - 8
    ld [hl+], a
    ld a, 76 + 8
    ld [hl+], a
    ld a, 9
    ld [hl+], a
    xor a
    ld [hl+], a
    ldh a, [hFrame]
    add a
    add a
    cpl
    and 127
    add 16 + 16
    ld [hl+], a
    ld a, 76 + 8
    ld [hl+], a
    ld a, 3
    ld [hl+], a
    xor a
    ld [hl+], a
    ldh a, [hFrame]
    add a
    add a
    add 64
    cpl
    and 127
    add 16 + 16
    ld [hl+], a
    ld a, 84 + 8
    ld [hl+], a
    ld a, 3
    ld [hl+], a
    xor a
    ld [hl], a
    ret
