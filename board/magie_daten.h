#pragma once
#include <cstdint>

// Magic factors and offsets of the slider tables: all 64 bishop and 64
// rook squares share one array of SliderTabelleGroesse attack sets.
//   bishop: table[offset + (((occ | ~maskB[sq]) * faktor) >> 55)]
//   rook:   table[offset + (((occ | ~maskR[sq]) * faktor) >> 52)]
// Different occupancies, even of different squares, share a cell only
// when they want the same attack set. Index = square, a8 = 0 ... h1 = 63.
//
// Generated data, do not edit: made by devtools/gen_board_data.cpp. Rebuild:
//   g++ -std=c++20 -O2 -pthread devtools/gen_board_data.cpp -o gen_board_data
//   ./gen_board_data board
// and check with devtools/check_magics.cpp.

struct MagieKonstante_t { std::uint64_t faktor; std::uint32_t offset; };

inline constexpr MagieKonstante_t LaeuferMagie[64] = {
    {0x2cfdbbc00f781004ULL,  16489},  // a8
    {0x0abfe04010441171ULL,  17726},  // b8
    {0x1d7df008080806dbULL,  17355},  // c8
    {0x12407808017cc6b2ULL,  16963},  // d8
    {0x0100807f852ac1c1ULL,  21362},  // e8
    {0x1280203c02813473ULL,  17229},  // f8
    {0x2867e022020031bdULL,  16661},  // g8
    {0x1390280ee041007fULL,  16339},  // h8
    {0x127ffefee00f7808ULL,  17584},  // a7
    {0x028000811ff82005ULL,  17616},  // b7
    {0x07fd008087fc0916ULL,  17754},  // c7
    {0x67ed807807fe083eULL,  17141},  // d7
    {0x122020807fb1feb1ULL,  21412},  // e7
    {0x00a410220100298bULL,  16584},  // f7
    {0x1c84980ec0808084ULL,  15953},  // g7
    {0x09f138104fc04041ULL,  17469},  // h7
    {0x16029e808240400aULL,  17880},  // a6
    {0x07411002202007eeULL,  17880},  // b6
    {0x070107008207fc41ULL,  26053},  // c6
    {0x4f80204058808200ULL,  36345},  // d6
    {0x314020204069c2e9ULL,  24339},  // e6
    {0x434008204400dfc0ULL,  28237},  // f6
    {0x02401408208040c9ULL,  17968},  // g6
    {0x3084039807b04024ULL,  17571},  // h6
    {0x06c2007d02009fbaULL,  18005},  // a5
    {0x0a3fc046c2201041ULL,  18265},  // b5
    {0x242080817fc10ef8ULL,  25459},  // c5
    {0x420a0400280108a0ULL,  48920},  // d5
    {0x0205010000104000ULL,  47557},  // e5
    {0x8435693930094041ULL,  40118},  // f5
    {0x146ff0100fdf7ff2ULL,  18097},  // g5
    {0x15680802001010a0ULL,  18163},  // h5
    {0x03208201cf808084ULL,  18222},  // a4
    {0x33a01f8141020014ULL,  18447},  // b4
    {0x10210f0100008048ULL,  24879},  // c4
    {0x0208404801018200ULL, 130650},  // d4
    {0xf87fc40c00004100ULL, 131161},  // e4
    {0x1f40800623801010ULL,  20328},  // f4
    {0x03000ff044101048ULL,  18390},  // g4
    {0x1620900404e80825ULL,  18808},  // h4
    {0x04f0203f04030080ULL,  18890},  // a3
    {0x031ff00082324041ULL,  18475},  // b3
    {0x2518007e0101ff80ULL,  21128},  // c3
    {0x0108f00801fd4040ULL,  20874},  // d3
    {0x000001002225a021ULL,  16213},  // e3
    {0x6b08080050203010ULL,  20830},  // f3
    {0x447fff7fc7ec2008ULL,  16972},  // g3
    {0x20bfc0004002f3f0ULL,  19197},  // h3
    {0x0d28003e8080720eULL,  19027},  // a2
    {0x087603f85000801fULL,  15929},  // b2
    {0x088b0008200416c4ULL,  21653},  // c2
    {0x091b168c083fc64aULL,  17098},  // d2
    {0x1a7d010100202040ULL,  18558},  // e2
    {0x02f3ffc200401022ULL,  18605},  // f2
    {0x098400800ff023e1ULL,  19130},  // g2
    {0x04401fc01020212bULL,  18638},  // h2
    {0x0c40008041007f89ULL,  16861},  // a1
    {0x2024540010403ed6ULL,  16015},  // b1
    {0x0565caac08008081ULL,  18738},  // c1
    {0x24777b352f804044ULL,  21613},  // d1
    {0x18fc5b1902004010ULL,  17403},  // e1
    {0x197f3cffc2004011ULL,  18906},  // f1
    {0x0d00803ee0209010ULL,  19004},  // g1
    {0x1a02008100080bb4ULL,  16732},  // h1
};

inline constexpr MagieKonstante_t TurmMagie[64] = {
    {0xcd80032653c00003ULL,      0},  // a8
    {0x5250001249228003ULL,  24163},  // b8
    {0x0020000400200801ULL,  58016},  // c8
    {0x80800411a0008008ULL,  49782},  // d8
    {0x80900a7020009002ULL,  61251},  // e8
    {0x6008011400402008ULL,  35600},  // f8
    {0x0080010000408002ULL,  72977},  // g8
    {0x2200003248840002ULL,   4085},  // h8
    {0xc1c0200043ffe013ULL,  28009},  // a7
    {0xcb0004027af5ebdfULL, 108844},  // b7
    {0x2900400800403e70ULL, 116726},  // c7
    {0x0d804008001f4004ULL,  96200},  // d7
    {0x1980200100200200ULL, 120818},  // e7
    {0x3000200080200100ULL,  57758},  // f7
    {0x51800813f7d84ca0ULL, 110366},  // g7
    {0xc3aab40032b40014ULL,  46591},  // h7
    {0x9e10002000be0020ULL,  82743},  // a6
    {0x36fb8008026f0002ULL, 119577},  // b6
    {0x0d05200200413d7cULL,  92790},  // c6
    {0x405b802002002003ULL, 117711},  // d6
    {0x9791002002002001ULL, 123859},  // e6
    {0x8e4a006000501001ULL,  93266},  // f6
    {0xa718011000200804ULL, 114377},  // g6
    {0x0a5a802000400020ULL,  85613},  // h6
    {0x20ffe00040004012ULL,  52132},  // a5
    {0x956d083ffc00fdfdULL, 115479},  // b5
    {0x3ac0080040044010ULL, 108944},  // c5
    {0x2720201001004080ULL,  30593},  // d5
    {0x6bb00400400e3001ULL,  88655},  // e5
    {0x18a0418010100082ULL, 105751},  // f5
    {0x481c400040008001ULL, 123611},  // g5
    {0x5c6f6e002424004aULL,  68416},  // h5
    {0x91be10df00080408ULL,  79928},  // a4
    {0x36058b82c004696cULL,  70292},  // b4
    {0x7602003b80100011ULL,  99248},  // c4
    {0x0de0200400200200ULL, 123704},  // d4
    {0xd6d03ffe00400f4cULL, 113211},  // e4
    {0x64e7180080200108ULL, 102497},  // f4
    {0x4c5c001001080402ULL, 116257},  // g4
    {0x6a1e014000800005ULL,  63369},  // h4
    {0x310010006000200aULL,  66552},  // a3
    {0xc877ef8201000400ULL, 120721},  // b3
    {0x4f39c00904000800ULL,  90072},  // c3
    {0x4581000ffe001005ULL,  71521},  // d3
    {0x1fa0008070081004ULL,  75375},  // e3
    {0xb7b1002000802001ULL, 127445},  // f3
    {0xa6bc07ffe0011004ULL, 115331},  // g3
    {0x65b200080c010802ULL,  78697},  // h3
    {0x3f0001fd00f000b0ULL,  95184},  // a2
    {0x0010020400080008ULL, 126555},  // b2
    {0x9afb0000337d8010ULL, 101106},  // c2
    {0xa8c0200400020020ULL, 128230},  // d2
    {0xa28040000eb30040ULL, 101536},  // e2
    {0x8187b77010018010ULL, 105709},  // f2
    {0x4bb400b407fc00a0ULL, 103936},  // g2
    {0x3d6485ffbdde0020ULL,  83578},  // h2
    {0x350007a0c03183e6ULL,  12258},  // a1
    {0x0a8003483c102042ULL,  16281},  // b1
    {0x1364141040200882ULL,  20286},  // c1
    {0x78783ff8201003feULL,  31953},  // d1
    {0x849000080403d022ULL,  39202},  // e1
    {0x4500020800147001ULL,  43049},  // f1
    {0x4bb0000378004402ULL,  55609},  // g1
    {0x1903fffb08cf87daULL,   8181},  // h1
};

inline constexpr int SliderTabelleGroesse = 131673;  // entries of the shared array
