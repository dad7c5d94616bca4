// SPDX-License-Identifier: MIT
// The screen font. The glyphs are drawn below as pictures and turned into bytes while compiling.
#include "FONT.h"

// Each band shows the eight codes of its comment side by side, one string per pixel row,
// 'X' lit and '.' dark. 01h-7Fh have the look of the IBM PC graphics-mode characters; the
// Cyrillic letters follow their two-pixel strokes. Latin M has a shorter middle than the
// Cyrillic М, and the PC arrows at 18h and 19h shorter shafts than the arrows at F8h and F9h,
// so that no two glyphs but the blanks look alike. A single box line runs in column 4 or row 4,
// a double one in columns 3 and 5 or rows 2 and 4, each to the cell edge, so neighbours join.
static constexpr const char *ART[32 * 8] = {
    // 00h      01h ☺    02h ☻    03h ♥    04h ♦    05h ♣    06h ♠    07h •
    "........ .XXXXXX. .XXXXXX. .XX.XX.. ...X.... ..XXX... ...X.... ........",
    "........ X......X XXXXXXXX XXXXXXX. ..XXX... .XXXXX.. ...X.... ........",
    "........ X.X..X.X XX.XX.XX XXXXXXX. .XXXXX.. ..XXX... ..XXX... ...XX...",
    "........ X......X XXXXXXXX XXXXXXX. XXXXXXX. XXXXXXX. .XXXXX.. ..XXXX..",
    "........ X.XXXX.X XX....XX .XXXXX.. .XXXXX.. XXXXXXX. XXXXXXX. ..XXXX..",
    "........ X..XX..X XXX..XXX ..XXX... ..XXX... .XXXXX.. .XXXXX.. ...XX...",
    "........ X......X XXXXXXXX ...X.... ...X.... ..XXX... ..XXX... ........",
    "........ .XXXXXX. .XXXXXX. ........ ........ .XXXXX.. .XXXXX.. ........",

    // 08h ◘    09h ○    0Ah ◙    0Bh ♂    0Ch ♀    0Dh ♪    0Eh ♫    0Fh ☼
    "XXXXXXXX ........ XXXXXXXX ....XXXX ..XXXX.. ..XXXXXX .XXXXXXX X..XX..X",
    "XXXXXXXX ..XXXX.. XX....XX .....XXX .XX..XX. ..XX..XX .XX...XX .X.XX.X.",
    "XXX..XXX .XX..XX. X..XX..X ....XXXX .XX..XX. ..XXXXXX .XXXXXXX ..XXXX..",
    "XX....XX .X....X. X.XXXX.X .XXXXX.X .XX..XX. ..XX.... .XX...XX XXX..XXX",
    "XX....XX .X....X. X.XXXX.X XX..XX.. ..XXXX.. ..XX.... .XX...XX XXX..XXX",
    "XXX..XXX .XX..XX. X..XX..X XX..XX.. ...XX... .XXX.... .XX..XXX ..XXXX..",
    "XXXXXXXX ..XXXX.. XX....XX XX..XX.. .XXXXXX. XXXX.... XXX..XX. .X.XX.X.",
    "XXXXXXXX ........ XXXXXXXX .XXXX... ...XX... XXX..... XX...... X..XX..X",

    // 10h ►    11h ◄    12h ↕    13h ‼    14h ¶    15h §    16h ▬    17h ↨
    "X....... ......X. ...XX... .XX..XX. .XXXXXXX ..XXXXX. ........ ...XX...",
    "XXX..... ....XXX. ..XXXX.. .XX..XX. XX.XX.XX .XX...XX ........ ..XXXX..",
    "XXXXX... ..XXXXX. .XXXXXX. .XX..XX. XX.XX.XX ..XXX... ........ .XXXXXX.",
    "XXXXXXX. XXXXXXX. ...XX... .XX..XX. .XXXX.XX .XX.XX.. ........ ...XX...",
    "XXXXX... ..XXXXX. ...XX... .XX..XX. ...XX.XX .XX.XX.. .XXXXXX. .XXXXXX.",
    "XXX..... ....XXX. .XXXXXX. ........ ...XX.XX ..XXX... .XXXXXX. ..XXXX..",
    "X....... ......X. ..XXXX.. .XX..XX. ...XX.XX XX..XX.. .XXXXXX. ...XX...",
    "........ ........ ...XX... ........ ........ .XXXX... ........ XXXXXXXX",

    // 18h ↑    19h ↓    1Ah →    1Bh ←    1Ch ∟    1Dh ↔    1Eh ▲    1Fh ▼
    "...XX... ........ ........ ........ ........ ........ ........ ........",
    "..XXXX.. ...XX... ...XX... ..XX.... ........ ..X..X.. ...XX... XXXXXXXX",
    ".XXXXXX. ...XX... ....XX.. .XX..... XX...... .XX..XX. ..XXXX.. XXXXXXXX",
    "...XX... ...XX... XXXXXXX. XXXXXXX. XX...... XXXXXXXX .XXXXXX. .XXXXXX.",
    "...XX... .XXXXXX. ....XX.. .XX..... XX...... .XX..XX. XXXXXXXX ..XXXX..",
    "...XX... ..XXXX.. ...XX... ..XX.... XXXXXXX. ..X..X.. XXXXXXXX ...XX...",
    "........ ...XX... ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 20h sp   21h !    22h "    23h #    24h $    25h %    26h &    27h '
    "........ ..XX.... .XX.XX.. .XX.XX.. ..XX.... ........ ..XXX... .XX.....",
    "........ .XXXX... .XX.XX.. .XX.XX.. .XXXXX.. XX...XX. .XX.XX.. .XX.....",
    "........ .XXXX... .XX.XX.. XXXXXXX. XX...... XX..XX.. ..XXX... XX......",
    "........ ..XX.... ........ .XX.XX.. .XXXX... ...XX... .XXX.XX. ........",
    "........ ..XX.... ........ XXXXXXX. ....XX.. ..XX.... XX.XXX.. ........",
    "........ ........ ........ .XX.XX.. XXXXX... .XX..XX. XX..XX.. ........",
    "........ ..XX.... ........ .XX.XX.. ..XX.... XX...XX. .XXX.XX. ........",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 28h (    29h )    2Ah *    2Bh +    2Ch ,    2Dh -    2Eh .    2Fh /
    "...XX... .XX..... ........ ........ ........ ........ ........ .....XX.",
    "..XX.... ..XX.... .XX..XX. ..XX.... ........ ........ ........ ....XX..",
    ".XX..... ...XX... ..XXXX.. ..XX.... ........ ........ ........ ...XX...",
    ".XX..... ...XX... XXXXXXXX XXXXXX.. ........ XXXXXX.. ........ ..XX....",
    ".XX..... ...XX... ..XXXX.. ..XX.... ........ ........ ........ .XX.....",
    "..XX.... ..XX.... .XX..XX. ..XX.... ..XX.... ........ ..XX.... XX......",
    "...XX... .XX..... ........ ........ ..XX.... ........ ..XX.... X.......",
    "........ ........ ........ ........ .XX..... ........ ........ ........",

    // 30h 0    31h 1    32h 2    33h 3    34h 4    35h 5    36h 6    37h 7
    ".XXXXX.. ..XX.... .XXXX... .XXXX... ...XXX.. XXXXXX.. ..XXX... XXXXXX..",
    "XX...XX. .XXX.... XX..XX.. XX..XX.. ..XXXX.. XX...... .XX..... XX..XX..",
    "XX..XXX. ..XX.... ....XX.. ....XX.. .XX.XX.. XXXXX... XX...... ....XX..",
    "XX.XXXX. ..XX.... ..XXX... ..XXX... XX..XX.. ....XX.. XXXXX... ...XX...",
    "XXXX.XX. ..XX.... .XX..... ....XX.. XXXXXXX. ....XX.. XX..XX.. ..XX....",
    "XXX..XX. ..XX.... XX..XX.. XX..XX.. ....XX.. XX..XX.. XX..XX.. ..XX....",
    ".XXXXX.. XXXXXX.. XXXXXX.. .XXXX... ...XXXX. .XXXX... .XXXX... ..XX....",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 38h 8    39h 9    3Ah :    3Bh ;    3Ch <    3Dh =    3Eh >    3Fh ?
    ".XXXX... .XXXX... ........ ........ ...XX... ........ .XX..... .XXXX...",
    "XX..XX.. XX..XX.. ..XX.... ..XX.... ..XX.... ........ ..XX.... XX..XX..",
    "XX..XX.. XX..XX.. ..XX.... ..XX.... .XX..... XXXXXX.. ...XX... ....XX..",
    ".XXXX... .XXXXX.. ........ ........ XX...... ........ ....XX.. ...XX...",
    "XX..XX.. ....XX.. ........ ........ .XX..... ........ ...XX... ..XX....",
    "XX..XX.. ...XX... ..XX.... ..XX.... ..XX.... XXXXXX.. ..XX.... ........",
    ".XXXX... .XXX.... ..XX.... ..XX.... ...XX... ........ .XX..... ..XX....",
    "........ ........ ........ .XX..... ........ ........ ........ ........",

    // 40h @    41h A    42h B    43h C    44h D    45h E    46h F    47h G
    ".XXXXX.. ..XX.... XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXXXXX. ..XXXX..",
    "XX...XX. .XXXX... .XX..XX. .XX..XX. .XX.XX.. .XX...X. .XX...X. .XX..XX.",
    "XX.XXXX. XX..XX.. .XX..XX. XX...... .XX..XX. .XX.X... .XX.X... XX......",
    "XX.XXXX. XX..XX.. .XXXXX.. XX...... .XX..XX. .XXXX... .XXXX... XX......",
    "XX.XXXX. XXXXXX.. .XX..XX. XX...... .XX..XX. .XX.X... .XX.X... XX..XXX.",
    "XX...... XX..XX.. .XX..XX. .XX..XX. .XX.XX.. .XX...X. .XX..... .XX..XX.",
    ".XXXX... XX..XX.. XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXX.... ..XXXXX.",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 48h H    49h I    4Ah J    4Bh K    4Ch L    4Dh M    4Eh N    4Fh O
    "XX..XX.. .XXXX... ...XXXX. XXX..XX. XXXX.... XX...XX. XX...XX. ..XXX...",
    "XX..XX.. ..XX.... ....XX.. .XX..XX. .XX..... XXX.XXX. XXX..XX. .XX.XX..",
    "XX..XX.. ..XX.... ....XX.. .XX.XX.. .XX..... XXXXXXX. XXXX.XX. XX...XX.",
    "XXXXXX.. ..XX.... ....XX.. .XXXX... .XX..... XX.X.XX. XX.XXXX. XX...XX.",
    "XX..XX.. ..XX.... XX..XX.. .XX.XX.. .XX...X. XX...XX. XX..XXX. XX...XX.",
    "XX..XX.. ..XX.... XX..XX.. .XX..XX. .XX..XX. XX...XX. XX...XX. .XX.XX..",
    "XX..XX.. .XXXX... .XXXX... XXX..XX. XXXXXXX. XX...XX. XX...XX. ..XXX...",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 50h P    51h Q    52h R    53h S    54h T    55h U    56h V    57h W
    "XXXXXX.. .XXXX... XXXXXX.. .XXXX... XXXXXX.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XX..XX. XX..XX.. X.XX.X.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XX..XX. XXX..... ..XX.... XX..XX.. XX..XX.. XX...XX.",
    ".XXXXX.. XX..XX.. .XXXXX.. .XXX.... ..XX.... XX..XX.. XX..XX.. XX.X.XX.",
    ".XX..... XX.XXX.. .XX.XX.. ...XXX.. ..XX.... XX..XX.. XX..XX.. XXXXXXX.",
    ".XX..... .XXXX... .XX..XX. XX..XX.. ..XX.... XX..XX.. .XXXX... XXX.XXX.",
    "XXXX.... ...XXX.. XXX..XX. .XXXX... .XXXX... XXXXXX.. ..XX.... XX...XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 58h X    59h Y    5Ah Z    5Bh [    5Ch \    5Dh ]    5Eh ^    5Fh _
    "XX...XX. XX..XX.. XXXXXXX. .XXXX... XX...... .XXXX... ...X.... ........",
    "XX...XX. XX..XX.. XX...XX. .XX..... .XX..... ...XX... ..XXX... ........",
    ".XX.XX.. XX..XX.. X...XX.. .XX..... ..XX.... ...XX... .XX.XX.. ........",
    "..XXX... .XXXX... ...XX... .XX..... ...XX... ...XX... XX...XX. ........",
    "..XXX... ..XX.... ..XX..X. .XX..... ....XX.. ...XX... ........ ........",
    ".XX.XX.. ..XX.... .XX..XX. .XX..... .....XX. ...XX... ........ ........",
    "XX...XX. .XXXX... XXXXXXX. .XXXX... ......X. .XXXX... ........ ........",
    "........ ........ ........ ........ ........ ........ ........ XXXXXXXX",

    // 60h `    61h a    62h b    63h c    64h d    65h e    66h f    67h g
    "..XX.... ........ XXX..... ........ ...XXX.. ........ ..XXX... ........",
    "..XX.... ........ .XX..... ........ ....XX.. ........ .XX.XX.. ........",
    "...XX... .XXXX... .XX..... .XXXX... ....XX.. .XXXX... .XX..... .XXX.XX.",
    "........ ....XX.. .XXXXX.. XX..XX.. .XXXXX.. XX..XX.. XXXX.... XX..XX..",
    "........ .XXXXX.. .XX..XX. XX...... XX..XX.. XXXXXX.. .XX..... XX..XX..",
    "........ XX..XX.. .XX..XX. XX..XX.. XX..XX.. XX...... .XX..... .XXXXX..",
    "........ .XXX.XX. XX.XXX.. .XXXX... .XXX.XX. .XXXX... XXXX.... ....XX..",
    "........ ........ ........ ........ ........ ........ ........ XXXXX...",

    // 68h h    69h i    6Ah j    6Bh k    6Ch l    6Dh m    6Eh n    6Fh o
    "XXX..... ..XX.... ....XX.. XXX..... .XXX.... ........ ........ ........",
    ".XX..... ........ ........ .XX..... ..XX.... ........ ........ ........",
    ".XX.XX.. .XXX.... ....XX.. .XX..XX. ..XX.... XX..XX.. XXXXX... .XXXX...",
    ".XXX.XX. ..XX.... ....XX.. .XX.XX.. ..XX.... XXXXXXX. XX..XX.. XX..XX..",
    ".XX..XX. ..XX.... ....XX.. .XXXX... ..XX.... XXXXXXX. XX..XX.. XX..XX..",
    ".XX..XX. ..XX.... XX..XX.. .XX.XX.. ..XX.... XX.X.XX. XX..XX.. XX..XX..",
    "XXX..XX. .XXXX... XX..XX.. XXX..XX. .XXXX... XX...XX. XX..XX.. .XXXX...",
    "........ ........ .XXXX... ........ ........ ........ ........ ........",

    // 70h p    71h q    72h r    73h s    74h t    75h u    76h v    77h w
    "........ ........ ........ ........ ...X.... ........ ........ ........",
    "........ ........ ........ ........ ..XX.... ........ ........ ........",
    "XX.XXX.. .XXX.XX. XX.XXX.. .XXXXX.. .XXXXX.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XXX.XX. XX...... ..XX.... XX..XX.. XX..XX.. XX.X.XX.",
    ".XX..XX. XX..XX.. .XX..XX. .XXXX... ..XX.... XX..XX.. XX..XX.. XXXXXXX.",
    ".XXXXX.. .XXXXX.. .XX..... ....XX.. ..XX.X.. XX..XX.. .XXXX... XXXXXXX.",
    ".XX..... ....XX.. XXXX.... XXXXX... ...XX... .XXX.XX. ..XX.... .XX.XX..",
    "XXXX.... ...XXXX. ........ ........ ........ ........ ........ ........",

    // 78h x    79h y    7Ah z    7Bh {    7Ch |    7Dh }    7Eh ~    7Fh ⌂
    "........ ........ ........ ...XXX.. ...XX... XXX..... .XXX.XX. ........",
    "........ ........ ........ ..XX.... ...XX... ..XX.... XX.XXX.. ...X....",
    "XX...XX. XX..XX.. XXXXXX.. ..XX.... ...XX... ..XX.... ........ ..XXX...",
    ".XX.XX.. XX..XX.. X..XX... XXX..... ........ ...XXX.. ........ .XX.XX..",
    "..XXX... XX..XX.. ..XX.... ..XX.... ...XX... ..XX.... ........ XX...XX.",
    ".XX.XX.. .XXXXX.. .XX..X.. ..XX.... ...XX... ..XX.... ........ XX...XX.",
    "XX...XX. ....XX.. XXXXXX.. ...XXX.. ...XX... XXX..... ........ XXXXXXX.",
    "........ XXXXX... ........ ........ ........ ........ ........ ........",

    // 80h А    81h Б    82h В    83h Г    84h Д    85h Е    86h Ж    87h З
    "...XXXX. .XXXXXX. .XXXXX.. .XXXXXX. ...XXXX. .XXXXXX. XX.X.XX. ..XXXX..",
    "..XX.XX. .XX..... .XX..XX. .XX..... ..XX.XX. .XX..... XX.X.XX. .XX..XX.",
    ".XX..XX. .XX..... .XX..XX. .XX..... ..XX.XX. .XX..... .X.X.X.. .....XX.",
    ".XX..XX. .XXXXX.. .XXXXX.. .XX..... .XX..XX. .XXXXX.. ..XXX... ...XXX..",
    ".XXXXXX. .XX..XX. .XX..XX. .XX..... .XX..XX. .XX..... .X.X.X.. .....XX.",
    ".XX..XX. .XX..XX. .XX..XX. .XX..... XXXXXXXX .XX..... XX.X.XX. .XX..XX.",
    ".XX..XX. .XXXXX.. .XXXXX.. .XX..... XX....XX .XXXXXX. XX.X.XX. ..XXXX..",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 88h И    89h Й    8Ah К    8Bh Л    8Ch М    8Dh Н    8Eh О    8Fh П
    ".XX..XX. ...XX... .XX..XX. ...XXXX. XX...XX. .XX..XX. ..XXXX.. .XXXXXX.",
    ".XX..XX. .XX..XX. .XX.XX.. ..XX.XX. XXX.XXX. .XX..XX. .XX..XX. .XX..XX.",
    ".XX.XXX. .XX..XX. .XXXX... ..XX.XX. XXXXXXX. .XX..XX. .XX..XX. .XX..XX.",
    ".XXXXXX. .XX.XXX. .XXX.... ..XX.XX. XXXXXXX. .XXXXXX. .XX..XX. .XX..XX.",
    ".XXX.XX. .XXXXXX. .XXXX... ..XX.XX. XX.X.XX. .XX..XX. .XX..XX. .XX..XX.",
    ".XX..XX. .XXX.XX. .XX.XX.. ..XX.XX. XX...XX. .XX..XX. .XX..XX. .XX..XX.",
    ".XX..XX. .XX..XX. .XX..XX. .XX..XX. XX...XX. .XX..XX. ..XXXX.. .XX..XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 90h Р    91h С    92h Т    93h У    94h Ф    95h Х    96h Ц    97h Ч
    ".XXXXX.. ..XXXX.. .XXXXXX. .XX..XX. ...XX... .XX..XX. .XX..XX. .XX..XX.",
    ".XX..XX. .XX..XX. ...XX... .XX..XX. .XXXXXX. .XX..XX. .XX..XX. .XX..XX.",
    ".XX..XX. .XX..... ...XX... .XX..XX. XX.XX.XX ..XXXX.. .XX..XX. .XX..XX.",
    ".XX..XX. .XX..... ...XX... ..XXXXX. XX.XX.XX ...XX... .XX..XX. ..XXXXX.",
    ".XXXXX.. .XX..... ...XX... .....XX. XX.XX.XX ..XXXX.. .XX..XX. .....XX.",
    ".XX..... .XX..XX. ...XX... .XX..XX. .XXXXXX. .XX..XX. .XXXXXXX .....XX.",
    ".XX..... ..XXXX.. ...XX... ..XXXX.. ...XX... .XX..XX. ......XX .....XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // 98h Ш    99h Щ    9Ah Ъ    9Bh Ы    9Ch Ь    9Dh Э    9Eh Ю    9Fh Я
    "XX.X.XX. XX.X.XX. XXX..... XX....XX .XX..... ..XXXX.. XX..XXX. ..XXXXX.",
    "XX.X.XX. XX.X.XX. .XX..... XX....XX .XX..... .XX..XX. XX.XX.XX .XX..XX.",
    "XX.X.XX. XX.X.XX. .XX..... XX....XX .XX..... .....XX. XX.XX.XX .XX..XX.",
    "XX.X.XX. XX.X.XX. .XXXXX.. XXXX..XX .XXXXX.. ...XXXX. XXXXX.XX ..XXXXX.",
    "XX.X.XX. XX.X.XX. .XX..XX. XX.XX.XX .XX..XX. .....XX. XX.XX.XX ...XXXX.",
    "XX.X.XX. XXXXXXXX .XX..XX. XX.XX.XX .XX..XX. .XX..XX. XX.XX.XX ..XX.XX.",
    "XXXXXXX. ......XX .XXXXX.. XXXX..XX .XXXXX.. ..XXXX.. XX..XXX. .XX..XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // A0h а    A1h б    A2h в    A3h г    A4h д    A5h е    A6h ж    A7h з
    "........ ..XXXXX. ........ ........ ........ ........ ........ ........",
    "........ .XX..... ........ ........ ........ ........ ........ ........",
    "..XXXX.. .XXXXX.. .XXXXX.. .XXXXXX. ...XXXX. ..XXXX.. XX.X.XX. ..XXXX..",
    ".....XX. .XX..XX. .XX..XX. .XX..... ..XX.XX. .XX..XX. .X.X.X.. .XX..XX.",
    "..XXXXX. .XX..XX. .XXXXX.. .XX..... ..XX.XX. .XXXXXX. ..XXX... ....XX..",
    ".XX..XX. .XX..XX. .XX..XX. .XX..... .XX..XX. .XX..... .X.X.X.. .XX..XX.",
    "..XXX.XX ..XXXX.. .XXXXX.. .XX..... XXXXXXXX ..XXXX.. XX.X.XX. ..XXXX..",
    "........ ........ ........ ........ XX....XX ........ ........ ........",

    // A8h и    A9h й    AAh к    ABh л    ACh м    ADh н    AEh о    AFh п
    "........ ..X..X.. ........ ........ ........ ........ ........ ........",
    "........ ...XX... ........ ........ ........ ........ ........ ........",
    ".XX..XX. .XX..XX. .XX..XX. ...XXXX. XX...XX. .XX..XX. ..XXXX.. .XXXXXX.",
    ".XX.XXX. .XX.XXX. .XX.XX.. ..XX.XX. XXX.XXX. .XX..XX. .XX..XX. .XX..XX.",
    ".XXXXXX. .XXXXXX. .XXXX... ..XX.XX. XXXXXXX. .XXXXXX. .XX..XX. .XX..XX.",
    ".XXX.XX. .XXX.XX. .XX.XX.. ..XX.XX. XX.X.XX. .XX..XX. .XX..XX. .XX..XX.",
    ".XX..XX. .XX..XX. .XX..XX. .XX..XX. XX...XX. .XX..XX. ..XXXX.. .XX..XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",

    // B0h ░    B1h ▒    B2h ▓    B3h │    B4h ┤    B5h ╡    B6h ╢    B7h ╖
    "..X...X. .X.X.X.X XX.XXX.X ....X... ....X... ....X... ...X.X.. ........",
    "X...X... X.X.X.X. .XXX.XXX ....X... ....X... ....X... ...X.X.. ........",
    "..X...X. .X.X.X.X XX.XXX.X ....X... ....X... XXXXX... ...X.X.. ........",
    "X...X... X.X.X.X. .XXX.XXX ....X... ....X... ....X... ...X.X.. ........",
    "..X...X. .X.X.X.X XX.XXX.X ....X... XXXXX... XXXXX... XXXX.X.. XXXXXX..",
    "X...X... X.X.X.X. .XXX.XXX ....X... ....X... ....X... ...X.X.. ...X.X..",
    "..X...X. .X.X.X.X XX.XXX.X ....X... ....X... ....X... ...X.X.. ...X.X..",
    "X...X... X.X.X.X. .XXX.XXX ....X... ....X... ....X... ...X.X.. ...X.X..",

    // B8h ╕    B9h ╣    BAh ║    BBh ╗    BCh ╝    BDh ╜    BEh ╛    BFh ┐
    "........ ...X.X.. ...X.X.. ........ ...X.X.. ...X.X.. ....X... ........",
    "........ ...X.X.. ...X.X.. ........ ...X.X.. ...X.X.. ....X... ........",
    "XXXXX... XXXX.X.. ...X.X.. XXXXXX.. XXXX.X.. ...X.X.. XXXXX... ........",
    "....X... .....X.. ...X.X.. .....X.. .....X.. ...X.X.. ....X... ........",
    "XXXXX... XXXX.X.. ...X.X.. XXXX.X.. XXXXXX.. XXXXXX.. XXXXX... XXXXX...",
    "....X... ...X.X.. ...X.X.. ...X.X.. ........ ........ ........ ....X...",
    "....X... ...X.X.. ...X.X.. ...X.X.. ........ ........ ........ ....X...",
    "....X... ...X.X.. ...X.X.. ...X.X.. ........ ........ ........ ....X...",

    // C0h └    C1h ┴    C2h ┬    C3h ├    C4h ─    C5h ┼    C6h ╞    C7h ╟
    "....X... ....X... ........ ....X... ........ ....X... ....X... ...X.X..",
    "....X... ....X... ........ ....X... ........ ....X... ....X... ...X.X..",
    "....X... ....X... ........ ....X... ........ ....X... ....XXXX ...X.X..",
    "....X... ....X... ........ ....X... ........ ....X... ....X... ...X.X..",
    "....XXXX XXXXXXXX XXXXXXXX ....XXXX XXXXXXXX XXXXXXXX ....XXXX ...X.XXX",
    "........ ........ ....X... ....X... ........ ....X... ....X... ...X.X..",
    "........ ........ ....X... ....X... ........ ....X... ....X... ...X.X..",
    "........ ........ ....X... ....X... ........ ....X... ....X... ...X.X..",

    // C8h ╚    C9h ╔    CAh ╩    CBh ╦    CCh ╠    CDh ═    CEh ╬    CFh ╧
    "...X.X.. ........ ...X.X.. ........ ...X.X.. ........ ...X.X.. ....X...",
    "...X.X.. ........ ...X.X.. ........ ...X.X.. ........ ...X.X.. ....X...",
    "...X.XXX ...XXXXX XXXX.XXX XXXXXXXX ...X.XXX XXXXXXXX XXXX.XXX XXXXXXXX",
    "...X.... ...X.... ........ ........ ...X.... ........ ........ ........",
    "...XXXXX ...X.XXX XXXXXXXX XXXX.XXX ...X.XXX XXXXXXXX XXXX.XXX XXXXXXXX",
    "........ ...X.X.. ........ ...X.X.. ...X.X.. ........ ...X.X.. ........",
    "........ ...X.X.. ........ ...X.X.. ...X.X.. ........ ...X.X.. ........",
    "........ ...X.X.. ........ ...X.X.. ...X.X.. ........ ...X.X.. ........",

    // D0h ╨    D1h ╤    D2h ╥    D3h ╙    D4h ╘    D5h ╒    D6h ╓    D7h ╫
    "...X.X.. ........ ........ ...X.X.. ....X... ........ ........ ...X.X..",
    "...X.X.. ........ ........ ...X.X.. ....X... ........ ........ ...X.X..",
    "...X.X.. XXXXXXXX ........ ...X.X.. ....XXXX ....XXXX ........ ...X.X..",
    "...X.X.. ........ ........ ...X.X.. ....X... ....X... ........ ...X.X..",
    "XXXXXXXX XXXXXXXX XXXXXXXX ...XXXXX ....XXXX ....XXXX ...XXXXX XXXXXXXX",
    "........ ....X... ...X.X.. ........ ........ ....X... ...X.X.. ...X.X..",
    "........ ....X... ...X.X.. ........ ........ ....X... ...X.X.. ...X.X..",
    "........ ....X... ...X.X.. ........ ........ ....X... ...X.X.. ...X.X..",

    // D8h ╪    D9h ┘    DAh ┌    DBh █    DCh ▄    DDh ▌    DEh ▐    DFh ▀
    "....X... ....X... ........ XXXXXXXX ........ XXXX.... ....XXXX XXXXXXXX",
    "....X... ....X... ........ XXXXXXXX ........ XXXX.... ....XXXX XXXXXXXX",
    "XXXXXXXX ....X... ........ XXXXXXXX ........ XXXX.... ....XXXX XXXXXXXX",
    "....X... ....X... ........ XXXXXXXX ........ XXXX.... ....XXXX XXXXXXXX",
    "XXXXXXXX XXXXX... ....XXXX XXXXXXXX XXXXXXXX XXXX.... ....XXXX ........",
    "....X... ........ ....X... XXXXXXXX XXXXXXXX XXXX.... ....XXXX ........",
    "....X... ........ ....X... XXXXXXXX XXXXXXXX XXXX.... ....XXXX ........",
    "....X... ........ ....X... XXXXXXXX XXXXXXXX XXXX.... ....XXXX ........",

    // E0h р    E1h с    E2h т    E3h у    E4h ф    E5h х    E6h ц    E7h ч
    "........ ........ ........ ........ ...XX... ........ ........ ........",
    "........ ........ ........ ........ ...XX... ........ ........ ........",
    ".XXXXX.. ..XXXX.. .XXXXXX. .XX..XX. .XXXXXX. .XX..XX. .XX..XX. .XX..XX.",
    ".XX..XX. .XX..XX. ...XX... .XX..XX. XX.XX.XX ..XXXX.. .XX..XX. .XX..XX.",
    ".XX..XX. .XX..... ...XX... .XX..XX. XX.XX.XX ...XX... .XX..XX. ..XXXXX.",
    ".XXXXX.. .XX..XX. ...XX... ..XXXXX. XX.XX.XX ..XXXX.. .XX..XX. .....XX.",
    ".XX..... ..XXXX.. ...XX... .....XX. .XXXXXX. .XX..XX. .XXXXXXX .....XX.",
    ".XX..... ........ ........ .XXXXX.. ...XX... ........ ......XX ........",

    // E8h ш    E9h щ    EAh ъ    EBh ы    ECh ь    EDh э    EEh ю    EFh я
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "XX.X.XX. XX.X.XX. XXX..... XX....XX .XX..... ..XXXX.. XX..XXX. ..XXXXX.",
    "XX.X.XX. XX.X.XX. .XX..... XX....XX .XX..... .XX..XX. XX.XX.XX .XX..XX.",
    "XX.X.XX. XX.X.XX. .XXXXX.. XXXX..XX .XXXXX.. ...XXXX. XXXXX.XX ..XXXXX.",
    "XX.X.XX. XX.X.XX. .XX..XX. XX.XX.XX .XX..XX. .XX..XX. XX.XX.XX ..XX.XX.",
    "XXXXXXX. XXXXXXXX .XXXXX.. XXXX..XX .XXXXX.. ..XXXX.. XX..XXX. .XX..XX.",
    "........ ......XX ........ ........ ........ ........ ........ ........",

    // F0h Ё    F1h ё    F2h ╭    F3h ╮    F4h ╯    F5h ╰    F6h →    F7h ←
    ".XX..XX. ..X..X.. ........ ........ ...XX... ...XX... ........ ........",
    "........ ........ ........ ........ ..XX.... ....XX.. ........ ........",
    ".XXXXXX. ..XXXX.. ........ ........ .XX..... .....XX. ...XX... ...XX...",
    ".XX..... .XX..XX. ........ ........ XX...... ......XX ....XX.. ..XX....",
    ".XXXXX.. .XXXXXX. ......XX XX...... ........ ........ .XXXXXX. .XXXXXX.",
    ".XX..... .XX..... .....XX. .XX..... ........ ........ ....XX.. ..XX....",
    ".XXXXXX. ..XXXX.. ....XX.. ..XX.... ........ ........ ...XX... ...XX...",
    "........ ........ ...XX... ...XX... ........ ........ ........ ........",

    // F8h ↑    F9h ↓    FAh ÷    FBh ±    FCh №    FDh ¤    FEh ■    FFh nbsp
    "...XX... ...XX... ...XX... ...XX... X..X.XXX ........ ........ ........",
    "..XXXX.. ...XX... ...XX... ...XX... XX.X.X.X XX...XX. ........ ........",
    ".XXXXXX. ...XX... ........ .XXXXXX. XXXX.XXX .XXXXX.. ........ ........",
    "...XX... ...XX... .XXXXXX. ...XX... X.XX.... .XX.XX.. ...XXX.. ........",
    "...XX... .XXXXXX. ........ ...XX... X..X.XXX .XX.XX.. ...XXX.. ........",
    "...XX... ..XXXX.. ...XX... ........ X..X.... .XXXXX.. ........ ........",
    "...XX... ...XX... ...XX... .XXXXXX. X..X.... XX...XX. ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
};

// Row R of the glyph of code C. A picture row that is not eight glyphs of 'X' and '.' parted by
// single spaces reaches a throw, which no constant may, so the build stops.
static constexpr uint8_t ROW(int C, int R) {
  const char *S = ART[C / 8 * 8 + R];
  int LEN = 0;
  while (S[LEN]) LEN++;
  if (LEN != 8 * 9 - 1) throw "picture row is not 71 characters";
  S += C % 8 * 9;
  if (S[8] != ' ' && S[8] != 0) throw "glyphs are not parted by a space";
  uint8_t B = 0;
  for (int I = 0; I < 8; I++) {
    if (S[I] != 'X' && S[I] != '.') throw "picture holds a character other than 'X' and '.'";
    B = uint8_t(B << 1 | (S[I] == 'X'));
  }
  return B;
}

// The bytes of all 256 glyphs in code order.
#define GLYPH(C) ROW(C, 0), ROW(C, 1), ROW(C, 2), ROW(C, 3), ROW(C, 4), ROW(C, 5), ROW(C, 6), ROW(C, 7)
#define BAND(C) \
  GLYPH(C), GLYPH(C + 1), GLYPH(C + 2), GLYPH(C + 3), GLYPH(C + 4), GLYPH(C + 5), GLYPH(C + 6), GLYPH(C + 7)
#define EIGHT_BANDS(C) \
  BAND(C), BAND(C + 8), BAND(C + 16), BAND(C + 24), BAND(C + 32), BAND(C + 40), BAND(C + 48), BAND(C + 56)

constinit const uint8_t GLYPHS[256 * 8] = {
    EIGHT_BANDS(0), EIGHT_BANDS(64), EIGHT_BANDS(128), EIGHT_BANDS(192)};

const uint8_t *const FONT = GLYPHS;
