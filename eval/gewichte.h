#pragma once
// Evaluation weights in one place. Units: tenths of a centipawn. Square tables
// are written from white's side for files a-d (files e-h mirror them) and
// ranks 8 down to 1; black reads them through the vertically mirrored square.
// A term is packed as endgame * 2^32 + middlegame in 64 bits (see packe):
// one addition adds both halves, and no sum over a position the board
// accepts (nine queens and six rooks a side, every x-ray and pin counted)
// comes near a half's 32-bit range, so the middlegame half never spills
// into the endgame half and no sum overflows.
#include <cstdint>

namespace gewichte {

constexpr std::int64_t packe(int mg, int eg) { return std::int64_t(eg) * 4294967296LL + mg; }
constexpr int mgTeil(std::int64_t o) { return std::int32_t(std::uint32_t(std::uint64_t(o) & 0xffffffffu)); }
constexpr int egTeil(std::int64_t o) { return int((o + 2147483648LL) >> 32); }

struct Paar_t {
    int mg, eg;
    constexpr std::int64_t p() const { return packe(mg, eg); }
};

// Material by count (0..10), indexed [type][count]; pawns stop at 8, queens at 9.
inline constexpr int MaterialWert[6][11] = {
    {},
    {0, 844, 1611, 2313, 2965, 3619, 4300, 5030, 5831, 0, 0},
    {0, 2975, 5964, 8894, 11824, 14754, 17684, 20614, 23544, 26474, 29404},
    {0, 3129, 6259, 9339, 12219, 15099, 17979, 20859, 23739, 26619, 29499},
    {0, 4820, 9359, 13809, 18259, 22709, 27159, 31609, 36059, 40509, 44959},
    {0, 9792, 17596, 23196, 28796, 34396, 39996, 45596, 51196, 56796, 0},
};

// Phase: u = (sum - PhaseBasis) * PhaseFaktor / 65536, clamped to 0..256.
constexpr int PhaseBasis = 25000;
constexpr int PhaseFaktor = 986;
constexpr Paar_t Laeuferpaar{0, 190};

// Side-to-move bonus (68, 35).
constexpr Paar_t AmZugBonus{68, 35};

// ---- Pawn structure ----
// Pawn square table by rank 8..1 (index 0 = rank 8), files a-d.
inline constexpr Paar_t BauernFeld[8][4] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{200, 300}, {200, 300}, {200, 300}, {200, 300}},
    {{107, 198}, {247, 291}, {230, 297}, {273, 308}},
    {{6, 95}, {146, 288}, {129, 194}, {172, 204}},
    {{-48, 55}, {92, 146}, {75, 154}, {118, 164}},
    {{-68, 40}, {72, 133}, {55, 139}, {98, 149}},
    {{-76, 35}, {64, 128}, {47, 134}, {90, 144}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
};
constexpr Paar_t Dreifach{-300, -300};
constexpr Paar_t Doppel{-151, -139};
constexpr Paar_t IsoliertRand{-19, -30};
constexpr Paar_t Isoliert{-80, -99};
constexpr Paar_t IsolierteDoppellinie{-116, -114};
constexpr Paar_t Unverbunden{-11, -11};
constexpr Paar_t Rueckstaendig{-42, -21};
constexpr Paar_t RueckstaendigHinterBlockiert{-10, -34};
constexpr Paar_t RueckstaendigZwei{-20, -7};
// Passed pawn table by rank 8..1, files a-d, and the connected bonus by rank.
inline constexpr Paar_t FreibauerFeld[8][4] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{435, 933}, {439, 922}, {438, 847}, {460, 776}},
    {{231, 508}, {235, 487}, {234, 422}, {256, 351}},
    {{118, 325}, {122, 304}, {121, 239}, {143, 168}},
    {{50, 158}, {54, 137}, {53, 72}, {75, 1}},
    {{34, 33}, {38, 12}, {37, -53}, {59, -124}},
    {{42, -13}, {46, -34}, {45, -99}, {67, -170}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
};
inline constexpr Paar_t FreibauerVerbunden[8] = {{0, 0},   {111, 66}, {78, 46}, {46, 26},
                                                 {24, 13}, {12, 7},   {12, 7},  {0, 0}};
constexpr Paar_t VorgerueckterBauer6{381, 284};
constexpr Paar_t VorgerueckterBauer5{170, 76};

// ---- Mobility ----
inline constexpr Paar_t SpringerMobilitaet[13] = {{-383, -494}, {-187, -207}, {-114, -125}, {-60, -74}, {-16, -35},
                                                  {23, -3},     {57, 25},     {88, 50},     {118, 73},  {145, 95},
                                                  {170, 115},   {195, 134},   {218, 153}};
inline constexpr Paar_t LaeuferMobilitaet[23] = {
    {-243, -390}, {-119, -186}, {-67, -123}, {-27, -82}, {6, -49},   {36, -22},  {62, 2},    {87, 24},
    {109, 44},    {131, 62},    {151, 80},   {170, 96},  {188, 112}, {206, 127}, {223, 142}, {239, 156},
    {255, 169},   {270, 182},   {285, 195},  {300, 207}, {314, 219}, {327, 231}, {341, 243}};
inline constexpr Paar_t TurmMobilitaet[15] = {{-456, -249}, {-411, -21}, {-364, 46}, {-318, 89}, {-275, 121},
                                              {-233, 149},  {-193, 172}, {-155, 194}, {-117, 213}, {-81, 232},
                                              {-45, 249},   {-11, 265},  {23, 280},   {57, 295},   {90, 309}};
inline constexpr Paar_t DameMobilitaet[28] = {
    {-784, -311}, {-691, -182}, {-637, -142}, {-590, -116}, {-549, -96}, {-511, -79}, {-475, -64},
    {-442, -50},  {-410, -38},  {-379, -26},  {-350, -15},  {-322, -5},  {-295, 4},   {-269, 13},
    {-243, 22},   {-218, 31},   {-193, 39},   {-169, 47},   {-146, 54},  {-123, 61},  {-100, 69},
    {-78, 75},    {-56, 82},    {-34, 89},    {-13, 95},    {8, 101},    {29, 107},   {49, 113}};
inline constexpr Paar_t SpringerFeld[8][4] = {
    {{-747, 1}, {-247, 130}, {-13, 181}, {548, 107}},     {{-56, 41}, {-78, 62}, {198, 53}, {181, 127}},
    {{139, 89}, {206, 45}, {235, 80}, {303, 88}},         {{77, 65}, {-26, 49}, {115, 106}, {125, 87}},
    {{-38, 38}, {77, 12}, {17, 68}, {89, 86}},            {{-149, -70}, {-117, -48}, {-46, -92}, {46, 3}},
    {{-129, -240}, {-149, -60}, {-96, -103}, {-49, -100}}, {{-135, -359}, {-114, -217}, {-43, -164}, {-108, -110}},
};
// King-attack weight of a piece whose mobility touches the enemy king's neighbours.
constexpr int AngriffSpringer = 26, AngriffLaeufer = 7, AngriffTurm = 29, AngriffDame = 29, AngriffBauern = 56;

// ---- Piece terms ----
// Outposts by rank 8..4, files a-d.
inline constexpr Paar_t VorpostenSpringer[5][4] = {
    {{976, 368}, {952, 84}, {997, 53}, {761, 17}},   {{986, 585}, {304, 110}, {330, 60}, {434, 88}},
    {{16, 225}, {131, 145}, {377, 112}, {378, 185}}, {{207, 133}, {86, 71}, {227, 173}, {346, 161}},
    {{0, 0}, {0, 0}, {68, 98}, {184, 148}},
};
inline constexpr Paar_t VorpostenLaeufer[5][4] = {
    {{993, 89}, {605, 332}, {391, 304}, {322, 79}},  {{-78, -63}, {197, 226}, {192, 147}, {551, 100}},
    {{-100, -60}, {172, 206}, {172, 142}, {237, 121}}, {{4, 64}, {121, 111}, {155, 138}, {262, 122}},
    {{0, 0}, {0, 0}, {21, 85}, {217, 134}},
};
constexpr Paar_t TurmSiebteMitBauern{136, 66};
constexpr Paar_t TurmSiebte{136, 44};
constexpr Paar_t TurmSiebteKoenigHinten{0, 88};
constexpr Paar_t TurmGegenRueckstaendige{10, 11};
constexpr Paar_t GefangenerLaeufer{-315, -375};
// Passed pawns on ranks 7, 6, 5 (index 0, 1, 2).
inline constexpr Paar_t FreiGedeckt[3] = {{55, 60}, {41, 45}, {11, 12}};
inline constexpr Paar_t FreiBlockiert[3] = {{-123, -132}, {-92, -99}, {-24, -26}};
inline constexpr Paar_t FreiVorneAngegriffen[3] = {{-21, -28}, {-15, -21}, {-4, -5}};
inline constexpr Paar_t FreiVorneDoppeltAngegriffen[3] = {{-6, -18}, {-4, -13}, {-1, -3}};
inline constexpr Paar_t FreiVorneGedeckt[3] = {{199, 193}, {149, 144}, {39, 38}};
inline constexpr Paar_t FreiVorneDoppeltGedeckt[3] = {{174, 179}, {130, 134}, {34, 35}};
constexpr Paar_t EinzelLaeuferProBauer{5, 23};
constexpr Paar_t EinzelLaeuferBauerGleicheFarbe{-10, -46};
constexpr Paar_t DameGegenOffenenKoenig{-145, -368};
constexpr Paar_t RoentgenDame{152, 573};
constexpr Paar_t RoentgenDameDrohung{722, 1973};
inline constexpr Paar_t LoseBauern[7] = {{0, 0}, {97, 93}, {238, 238}, {380, 378}, {523, 517}, {665, 600}, {800, 600}};
constexpr Paar_t BauernGabel{140, 185};
constexpr Paar_t Fesselung{265, 275};
constexpr Paar_t FesselungBedroht{550, 1000};

// ---- King activity (endgame, plain values) ----
inline constexpr int KoenigReichweite[23] = {-148, -112, -52, -27, -16, -10, -7, -5, -4, -3, -3, -2,
                                             -2,   -2,   -1,  -1,  -1,  -1,  -1, -1, -1, -1, -1};
constexpr int BauerInMitte = 48, BauerNah = -22;
constexpr int KoenigRandFalle = -153;
constexpr int KoenigOhneZuege = -300;
constexpr int VorFreibauerNah = 129, VorFreibauerMitte = 79, VorFreibauerFern = 46, FreibauerFern = -76;
constexpr int BauernendspielFreibauer = 253;
constexpr int UneinholbarAmZug = 284, Uneinholbar = 169, UneinholbarLinie = 247, UneinholbarReihe = 101;
// King edge table, shared with the endgame recognizers.
inline constexpr int KoenigRand[64] = {
    252, 206, 166, 129, 129, 166, 206, 252, 206, 148, 111, 79,  79,  111, 148, 206,
    166, 111, 64,  36,  36,  64,  111, 166, 129, 79,  36,  0,   0,   36,  79,  129,
    129, 79,  36,  0,   0,   36,  79,  129, 166, 111, 64,  36,  36,  64,  111, 166,
    206, 148, 111, 79,  79,  111, 148, 206, 252, 206, 166, 129, 129, 166, 206, 252,
};

// ---- King safety (middlegame, plain values) ----
// King square table for ranks 2 and 1 (files a-d), -8 elsewhere.
inline constexpr int KoenigFeldReihe2[4] = {72, 62, -9, -40};
inline constexpr int KoenigFeldReihe1[4] = {7, 70, 3, -21};
constexpr int KoenigFeldSonst = -8;
// Shield by 3 * (middle file empty) + (left empty) + (right empty).
inline constexpr int Schild[6] = {8, -50, -76, -64, -76, -143};
constexpr int RochadeKurzBonus = 79, RochadeLangBonus = 28;
constexpr int DoppeltAngegriffenZwei = -127, DoppeltAngegriffenEins = -63;
constexpr int DameNah = -48, DameNahEng = -85;
constexpr int OffeneLinieDame = -37, OffeneLinieTurm = -30;
constexpr int GefesselterNachbar = -27;
constexpr int GefahrGrenze = 120;
inline constexpr int Gefahr[35] = {0,    2,    6,    11,   19,   31,   48,   73,   109,  159,  227,  317,
                                   430,  563,  709,  859,  1000, 1124, 1225, 1304, 1362, 1405, 1435, 1455,
                                   1470, 1479, 1486, 1490, 1493, 1495, 1497, 1498, 1498, 1499, 1499};
constexpr int GefahrMax = 1499;
constexpr int SicherheitMaterialBasis = 5000, SicherheitFaktor = 14;
constexpr int ZentrumBauerFrei = 40;
constexpr int LeichtfigurGrundreihe = -50, LeichtfigurDameDraussen = -42;

// ---- Drawish scaling ----
constexpr int UngleicheLaeufer = 112, UngleicheLaeuferTuerme = 16;
constexpr int OhneBauern = 792;

}  // namespace gewichte
