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
    {0x517260f080600040ULL,  25948},  // a8
    {0x69003f1010200004ULL,   3178},  // b8
    {0x51febff5f7fe88b4ULL,  17617},  // c8
    {0x7b408200007dcdeeULL,   3298},  // d8
    {0x83a07b0013c027aeULL,  20680},  // e8
    {0x8f0c8401001591d9ULL,   3782},  // f8
    {0x78b9ce5cc2800d25ULL,  20771},  // g8
    {0x0bd0104002008083ULL,  26245},  // h8
    {0x0a5e92a030201001ULL,  16927},  // a7
    {0x087b002100180010ULL,  17051},  // b7
    {0x16828380101001efULL,  17455},  // c7
    {0x35b2ff820000b3f8ULL,   2947},  // d7
    {0x1667613c7fd27573ULL,  20233},  // e7
    {0x82214bfc00800d40ULL,  17014},  // f7
    {0xe7e0b7bfbcfa0004ULL,   3492},  // g7
    {0xa9c83c073e810002ULL,   9582},  // h7
    {0x74613f804ffbf001ULL,  16817},  // a6
    {0x5880600080c39003ULL,  20367},  // b6
    {0x62810b020207fc04ULL,  84712},  // c6
    {0xb28200410580013dULL,  42052},  // d6
    {0x4da08000470023a4ULL,  41521},  // e6
    {0xc20180002201002bULL,  28551},  // f6
    {0x05781810203fc001ULL,  16719},  // g6
    {0x1470038c0ff08005ULL,  16048},  // h6
    {0x3e0064c0004fc00cULL,  17666},  // a5
    {0x478430000022f007ULL,   3366},  // b5
    {0x0430040202002008ULL,  68558},  // c5
    {0x420a0400280108a0ULL, 101032},  // d5
    {0x3b100101b8200800ULL,  73482},  // e5
    {0xe6800f81efc04040ULL, 100862},  // f5
    {0x6a0f7808001d4009ULL,  20454},  // g5
    {0xde18080800104006ULL,      0},  // h5
    {0x742002006b014100ULL,   3989},  // a4
    {0x0cf000821e404050ULL,  22384},  // b4
    {0x16900101f9010030ULL,  47610},  // c4
    {0x7f1f600800010030ULL,  72973},  // d4
    {0xff08001c01a2c100ULL, 101543},  // e4
    {0x24b7e20010002009ULL,  40347},  // f4
    {0x61800f780e582010ULL,  22604},  // g4
    {0x5740004fef000808ULL,  22804},  // h4
    {0x2580010080758200ULL,   3767},  // a3
    {0xe7d800203dacc040ULL,  17288},  // b3
    {0x9a9c001e00829fc0ULL,  16565},  // c3
    {0x974694007e05fba0ULL,  28888},  // d3
    {0x12dcfefc0100a020ULL,  68423},  // e3
    {0x4e80040603fc0020ULL,  26135},  // f3
    {0x7ac000602f664040ULL,   8220},  // g3
    {0x0afff037effdfc20ULL,  17178},  // h3
    {0x1dd0200042004d9fULL,   2855},  // a2
    {0x0d43fff03f003100ULL,  17233},  // b2
    {0x238490000f808002ULL,  16450},  // c2
    {0x972919e401004111ULL,  16819},  // d2
    {0xee7d79810020200cULL,      0},  // e2
    {0xd98084001f7ff604ULL,   4241},  // f2
    {0x0a800041004007cbULL,  17311},  // g2
    {0x0d80003080080de7ULL,  17125},  // h2
    {0x0b2000101e8109a2ULL,  25489},  // a1
    {0x37585000404078f1ULL,   2915},  // b1
    {0x62aa032c00410143ULL,   9798},  // c1
    {0x06a9b14b5c010041ULL,  16979},  // d1
    {0x3e91edc980080808ULL,  16754},  // e1
    {0xa7d875000200fc2cULL,   9750},  // f1
    {0x07ba00010040182aULL,  16087},  // g1
    {0x1c80008df01c321dULL,  25165},  // h1
};

inline constexpr MagieKonstante_t TurmMagie[64] = {
    {0x1380016515c00004ULL,   7246},  // a8
    {0x4020000800100026ULL,  75020},  // b8
    {0x0040100008004005ULL,  35742},  // c8
    {0x8018018003000108ULL,  38675},  // d8
    {0x0040020040040001ULL,  33694},  // e8
    {0x0020010208200080ULL,  55943},  // f8
    {0x8040004003000080ULL,    100},  // g8
    {0x5600002652460007ULL,   3156},  // h8
    {0x298040002000fe40ULL,  32278},  // a7
    {0x6100100008040010ULL,  86073},  // b7
    {0x74804008007dc010ULL,  63144},  // c7
    {0x1080200400020020ULL,  54137},  // d7
    {0xad00200200010020ULL,  11034},  // e7
    {0xc3003007b7280030ULL,  83349},  // f7
    {0x4c00180070400018ULL,  84713},  // g7
    {0x5500200020004081ULL,  59361},  // h7
    {0x6340002000100029ULL,  11902},  // a6
    {0x4d08001000040010ULL,  92921},  // b6
    {0x7d82000804010009ULL,  96770},  // c6
    {0x0122002004002002ULL,  92731},  // d6
    {0x9b02001001008010ULL,  70334},  // e6
    {0x5111001000804010ULL,  80412},  // f6
    {0x4193ff00014c0024ULL,   5686},  // g6
    {0x0002802000400020ULL,  77067},  // h6
    {0x0f40200010080008ULL,  46948},  // a5
    {0xba8201000408107bULL,      0},  // b5
    {0x2400080040044010ULL,  59857},  // c5
    {0x7f20020020200400ULL,  88603},  // d5
    {0x1d30008080041002ULL,  24928},  // e5
    {0x4830010020008020ULL,  86700},  // f5
    {0x1d74400040008001ULL,  97281},  // g5
    {0x7c2fc00040000080ULL,  53299},  // h5
    {0x0540001000200023ULL,  48836},  // a4
    {0x8084000800100012ULL,  77074},  // b4
    {0x53bdc00800400090ULL,  63676},  // c4
    {0x8000200400200201ULL,  73994},  // d4
    {0x20d0200200200100ULL,  69403},  // e4
    {0x27e0200080200100ULL,  78729},  // f4
    {0x6174200080200040ULL,  90176},  // g4
    {0x9a9f7fe000200040ULL,  13555},  // h4
    {0x74000c02bb801800ULL,  66566},  // a3
    {0xae10080102000404ULL,  69615},  // b3
    {0x33817bc008004010ULL,  60952},  // c3
    {0x0602002004002007ULL,  71018},  // d3
    {0x9310300061803003ULL,  82332},  // e3
    {0x9486ffe000802001ULL,  89393},  // f3
    {0x969c400080004001ULL,  96146},  // g3
    {0x6b000003f600a801ULL,  65535},  // h3
    {0x0819000808370010ULL,  82729},  // a2
    {0x0a04000800100010ULL,  95946},  // b2
    {0x6704010008020008ULL,  51425},  // c2
    {0xa8c0200400020020ULL,  55549},  // d2
    {0x3bd2000100108010ULL,  90598},  // e2
    {0x3530008020010020ULL,  91516},  // f2
    {0x28b0400020008020ULL,  42847},  // g2
    {0x18566000022a0028ULL,  45043},  // h2
    {0x7900044910802012ULL,  16445},  // a1
    {0x0080021089018241ULL,  40534},  // b1
    {0x3f40008541000861ULL,  22127},  // c1
    {0x4443000019e01aa3ULL,  25491},  // d1
    {0xa01a1000100fbc8eULL,  29583},  // e1
    {0x2c10000370040802ULL,  43636},  // f1
    {0x6770000378004402ULL,  20108},  // g1
    {0x7150000a248c4402ULL,  29554},  // h1
};

inline constexpr int SliderTabelleGroesse = 102055;  // entries of the shared array
