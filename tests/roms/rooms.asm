; Rooms a screen at a time under a 16-line status bar (lines 128-143): the
; camera holds still in a room while the player walks across it, then cuts to
; the next room, or fades to black, moves while black and fades back. One
; room flashes white for two frames. The rooms come round again in a loop.

INCLUDE "common.inc"

DEF ROOM_W EQU 160
DEF ROOM_H EQU 128
DEF PLAY EQU %11100100
DEF DARKER EQU %11111001
DEF DARKEST EQU %11111110
DEF BLACK EQU %11111111
DEF WHITE EQU %00000000

SECTION "State", HRAM
hLeft: ds 1              ; frames left of the step
hStep: ds 2              ; the step's address
hWalk: ds 1

SECTION "Rooms", ROM0
Start::
    di
    ld sp, $E000
    call LoadScreen
    ld a, ROOM_H
    ldh [rWY], a
    xor a
    ldh [hWalk], a
    call FirstStep
    ld a, LCDC_PLAY
    ldh [rLCDC], a
.frame
    call WaitVBlank
    call Walk
    ldh a, [hLeft]
    dec a
    ldh [hLeft], a
    call z, NextStep
    jr .frame

FirstStep:
    ld hl, Steps
    jr Take

; The step after this one, or the first after the last.
NextStep:
    ldh a, [hStep]
    ld l, a
    ldh a, [hStep + 1]
    ld h, a
    ld de, 4
    add hl, de
    ld a, [hl]
    or a
    jr z, FirstStep
    ; falls through
; Holds the step at hl from now on: its frames, scroll and palette.
Take:
    ld a, l
    ldh [hStep], a
    ld a, h
    ldh [hStep + 1], a
    ld a, [hl+]
    ldh [hLeft], a
    ld a, [hl+]
    ldh [rSCX], a
    ld a, [hl+]
    ldh [rSCY], a
    ld a, [hl]
    ldh [rBGP], a
    ret

; The player walks along the room's floor, and a tile of the status bar
; counts the rooms.
Walk:
    ld hl, SPRITE_TABLE
    ld a, 96 + 16
    ld [hl+], a
    ldh a, [hWalk]
    inc a
    ldh [hWalk], a
    and 127
    add 16 + 8
    ld [hl+], a
    ld a, 7
    ld [hl+], a
    xor a
    ld [hl], a
    ldh a, [hStep]
    and 7
    add 20
    ld [WINDOW_MAP + 1], a
    ret

; frames, SCX, SCY, BGP; 0 ends the loop.
Steps:
    db 60, 0, 0, PLAY
    db 60, ROOM_W, 0, PLAY                  ; cut to the room at the right
    db 4, ROOM_W, 0, DARKER                 ; fade to black
    db 4, ROOM_W, 0, DARKEST
    db 6, ROOM_W, 0, BLACK
    db 6, ROOM_W, ROOM_H, BLACK             ; moved while black
    db 4, ROOM_W, ROOM_H, DARKEST           ; and back
    db 4, ROOM_W, ROOM_H, DARKER
    db 30, ROOM_W, ROOM_H, PLAY
    db 2, ROOM_W, ROOM_H, WHITE             ; a flash
    db 30, ROOM_W, ROOM_H, PLAY
    db 60, 0, ROOM_H, PLAY                  ; cut to the room at the left
    db 4, 0, ROOM_H, DARKER
    db 4, 0, ROOM_H, DARKEST
    db 6, 0, ROOM_H, BLACK
    db 6, 0, 0, BLACK
    db 4, 0, 0, DARKEST
    db 4, 0, 0, DARKER
    db 0
