; Tours the background under a HUD down the right side: the window starts at
; column 136 on every line (WX 143), 24 pixels wide, and one of its tiles
; changes. The camera moves a pixel a frame, then two, three, then rests, in
; turn right, down, left, up. Two sprites stand on the map as a sign would
; (they move with the background); the player stays at the middle.

INCLUDE "common.inc"

DEF LEG EQU 48
DEF HUD_LEFT EQU 136
DEF SIGN_X EQU 200
DEF SIGN_Y EQU 72

SECTION "State", HRAM
hFrame: ds 1
hLeg: ds 1

SECTION "Side", ROM0
Start::
    di
    ld sp, $E000
    call LoadScreen
    call Hud
    xor a
    ldh [rWY], a
    ldh [hFrame], a
    ldh [hLeg], a
    ld a, HUD_LEFT + 7
    ldh [rWX], a
    ld a, LCDC_PLAY
    ldh [rLCDC], a
.frame
    call WaitVBlank
    call Scroll
    call Sprites
    call Counter
    ldh a, [hFrame]
    inc a
    cp LEG
    jr nz, .same
    ldh a, [hLeg]
    inc a
    ldh [hLeg], a
    xor a
.same
    ldh [hFrame], a
    jr .frame

; Moves the camera along the leg's way at the leg's speed: legs go right,
; down, left, up, each at one, two, three pixels a frame or at rest.
Scroll:
    ldh a, [hLeg]
    and 3
    ld c, a              ; speed: 0 rests
    ldh a, [hLeg]
    rrca
    rrca
    and 3
    add a
    ld e, a
    ld d, 0
    ld hl, Ways
    add hl, de
    ld a, c
    or a
    ret z
    ld b, c
    ldh a, [rSCX]
.x
    add [hl]
    dec b
    jr nz, .x
    ldh [rSCX], a
    inc hl
    ld b, c
    ldh a, [rSCY]
.y
    add [hl]
    dec b
    jr nz, .y
    ldh [rSCY], a
    ret

; The HUD's eighteen rows: a black edge, then two tiles of light grey, with
; the status bar's letters in its first row.
Hud:
    ld hl, WINDOW_MAP
    ld c, 18
.row
    ld a, 10
    ld [hl+], a
    ld a, 13
    ld [hl+], a
    ld [hl+], a
    ld de, 32 - 3
    add hl, de
    dec c
    jr nz, .row
    ld a, 1
    ld [WINDOW_MAP + 1], a
    ld a, 2
    ld [WINDOW_MAP + 2], a
    ret

; The player in the middle; the sign's two halves where the map has it.
Sprites:
    ld hl, SPRITE_TABLE
    ld a, 72 + 16
    ld [hl+], a
    ld a, 64 + 8
    ld [hl+], a
    ld a, 7
    ld [hl+], a
    xor a
    ld [hl+], a
    ldh a, [rSCY]
    cpl
    inc a
    add SIGN_Y + 16
    ld d, a
    ldh a, [rSCX]
    cpl
    inc a
    add SIGN_X + 8
    ld e, a
    ld [hl], d
    inc hl
    ld [hl], e
    inc hl
    ld a, 12
    ld [hl+], a
    xor a
    ld [hl+], a
    ld [hl], d
    inc hl
    ld a, e
    add 8
    ld [hl+], a
    ld a, 12
    ld [hl+], a
    ld a, $20            ; the right half, flipped
    ld [hl], a
    ret

; One HUD tile counts the legs, as a score would.
Counter:
    ldh a, [hLeg]
    and 7
    add 20
    ld [WINDOW_MAP + 32 * 2 + 1], a
    ret

; dx, dy of right, down, left, up.
Ways:
    db 1, 0, 0, 1, -1, 0, 0, -1
