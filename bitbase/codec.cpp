// Block codec. A compressed block is a header byte (mark nibble M in the high
// nibble, bit 0 = R0 is 0xff) followed by tokens; bytes whose high nibble is
// not M are literals. Token byte h = M*16 + m, then parameters a, d:
//
// | m        | bytes | output                                            |
// |----------|-------|---------------------------------------------------|
// | 0, a<16  | 2     | the byte M*16 + a                                 |
// | 0, a>=16 | 2     | copy (a>>4)+6 bytes, gap a&15                     |
// | 1        | 2     | copy (a>>6)+3 bytes, gap a&63                     |
// | 2        | 3     | copy a+4 bytes, gap d                             |
// | 3, a>=8  | 2     | highbit(a) bytes, each last/second-last successor |
// | 3, a<8   | 2     | R0 a+19 times                                     |
// | 4        | 2     | 4 bytes, each one of the 4 successors             |
// | 5        | 2     | byte a three times                                |
// | 6        | 3     | byte d a+4 times                                  |
// | 7        | 2     | R1 a+3 times                                      |
// | 8..15    | 1     | R0 m-6 times                                      |
//
// A copy of L bytes with gap g starts at pos - g - L. The successor table
// keeps, per byte value, the four bytes that most recently followed it.
#include "bitbase/codec.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Move-to-front table used by both encoder and decoder. Both must pass every byte of the block to
// neu in order; with one left out, the choices in tokens 3 and 4 would mean different bytes on the
// two sides. The four entries of a row stay distinct, the most recent first.
struct Nachfolger_t {
    std::uint8_t s[256][4];
    std::uint8_t vorher;

    explicit Nachfolger_t(std::uint8_t r0) {
        const std::uint8_t r1 = std::uint8_t(~r0);
        for (int v = 0; v < 256; ++v) {
            s[v][0] = std::uint8_t(v);
            s[v][1] = r1;
            s[v][2] = std::uint8_t(0x01 ^ r0);
            s[v][3] = std::uint8_t(0x80 ^ r0);
        }
        // These exceptions keep the rows free of duplicates. With R0 = 0x00, row 0xff would
        // otherwise hold 0xff twice, row 0x01 would hold 0x01 twice and row 0x80 would hold 0x80
        // twice.
        s[0x00][0] = s[0xff][0] = std::uint8_t(0x81 ^ r0);
        s[0x01 ^ r0][2] = std::uint8_t(0x03 ^ r0);
        s[0x80 ^ r0][3] = std::uint8_t(0xc0 ^ r0);
        vorher = r0;
    }

    void neu(std::uint8_t y) {
        std::uint8_t* e = s[vorher];
        if (y != e[0]) {
            // y moves to the front and the entries before it shift back: {a, b, c, d} with c
            // becomes {c, a, b, d}. A y not in the row gets k = 3 and pushes the last entry out.
            int k = y == e[1] ? 1 : y == e[2] ? 2 : 3;
            for (; k > 0; --k)
                e[k] = e[k - 1];
            e[0] = y;
        }
        vorher = y;
    }
};

constexpr char Laenge[] = "L\xe4nge";  // ISO 8859-1, as the dump has always written it

}  // namespace

// Returns false for input that ends too early, for output past the block's end and for a copy
// starting before position 0; aus may then be partly written. Input left over once the block is
// full is ignored. spur may be null; otherwise it receives a trace of the tokens.
bool dekodiereBlock(const std::uint8_t* ein, std::size_t laenge, std::uint8_t* aus, std::FILE* spur) {
    if (laenge < 1)
        return false;
    const std::uint8_t kopf = ein[0];
    const int mark = kopf >> 4;
    const std::uint8_t r0 = (kopf & 1) ? 0xff : 0x00, r1 = std::uint8_t(~r0);
    if (spur)
        std::fprintf(spur, "   0: %02x       Markierung %02x..%02x; Wdh0=0x%02x, Wdh1=0x%02x\n", kopf, mark * 16,
                     mark * 16 + 15, r0, r1);
    Nachfolger_t nf(r0);
    int pos = 0;
    std::size_t q = 1;
    auto fehler = [&] {
        if (spur)
            std::fprintf(spur, "%4d: Fehler\n", pos);
        return false;
    };
    auto gib = [&](std::uint8_t y) {
        aus[pos++] = y;
        nf.neu(y);
    };
    while (pos < BitbaseBlockBytes) {
        if (q >= laenge)
            return fehler();
        const std::uint8_t h = ein[q];
        if (h >> 4 != mark) {
            if (spur)
                std::fprintf(spur, "%4d: %02x\n", pos, h);
            gib(h);
            ++q;
            continue;
        }
        const int m = h & 15;
        const std::size_t parameter = m >= 8 ? 0 : (m == 2 || m == 6) ? 2 : 1;
        if (q + parameter >= laenge)
            return fehler();
        const int a = parameter >= 1 ? ein[q + 1] : 0;
        const int d = parameter == 2 ? ein[q + 2] : 0;
        q += 1 + parameter;
        int lauf = 0;  // run length of byte `wert`, or copy length
        std::uint8_t wert = 0;
        int quelle = -1;  // copy start
        switch (m) {
        case 0:
            if (a < 16) {
                if (spur)
                    std::fprintf(spur, "%4d: %02x %02x    Markiertes Zeichen 0x%02x\n", pos, h, a, mark * 16 + a);
                gib(std::uint8_t(mark * 16 + a));
                continue;
            }
            // With a = 0x25 at pos 100 the copy has 2 + 6 = 8 bytes and gap 5, so it covers 87 to
            // 94. Since the source ends before pos, a copy never reads bytes it writes itself.
            lauf = (a >> 4) + 6;
            quelle = pos - (a & 15) - lauf;
            if (spur)
                std::fprintf(spur, "%4d: %02x %02x    kurze Kopie (a): %d Zeichen ab Position %d\n", pos, h, a, lauf,
                             quelle);
            break;
        case 1:
            lauf = (a >> 6) + 3;
            quelle = pos - (a & 63) - lauf;
            if (spur)
                std::fprintf(spur, "%4d: %02x %02x    kurze Kopie (b): %d Zeichen ab Position %d\n", pos, h, a, lauf,
                             quelle);
            break;
        case 2:
            lauf = a + 4;
            quelle = pos - d - lauf;
            if (spur)
                std::fprintf(spur, "%4d: %02x %02x %02x lange Kopie: %d Zeichen ab Position %d\n", pos, h, a, d, lauf,
                             quelle);
            break;
        case 3:
            if (a < 8) {
                lauf = a + 19;
                wert = r0;
                if (spur)
                    std::fprintf(spur, "%4d: %02x %02x    Wiederholung 0b (0x%02x), %s %d\n", pos, h, a, r0, Laenge,
                                 lauf);
                break;
            }
            [[fallthrough]];
        case 4: {
            // For token 3 the highest set bit marks the length and the bits below it choose: a =
            // 13 (binary 1101) gives 3 bytes with choices 1, 0, 1 from the low end. Here a is at
            // least 8, so __builtin_clz never gets 0 and k is 3 to 7, which fits neu[7].
            const int k = m == 4 ? 4 : 31 - __builtin_clz(unsigned(a));
            if (spur) {
                if (m == 4)
                    std::fprintf(spur, "%4d: %02x %02x    letzte 4 Nachfolger\n", pos, h, a);
                else
                    std::fprintf(spur, "%4d: %02x %02x    letzte/vorletzte Nachfolger (0x%02x), %s %d\n", pos, h, a,
                                 a, Laenge, k);
            }
            if (pos + k > BitbaseBlockBytes)
                return fehler();
            // All bytes are read from the table as it stood at the token's start.
            std::uint8_t neu[7];
            std::uint8_t vor = nf.vorher;
            for (int j = 0; j < k; ++j) {
                const int wahl = m == 4 ? (a >> (2 * j)) & 3 : (a >> j) & 1;
                neu[j] = nf.s[vor][wahl];
                vor = neu[j];
            }
            for (int j = 0; j < k; ++j)
                gib(neu[j]);
            continue;
        }
        case 5:
            lauf = 3;
            wert = std::uint8_t(a);
            if (spur)
                std::fprintf(spur, "%4d: %02x %02x    genau 3 Zeichen Wiederholung (0x%02x)\n", pos, h, a, a);
            break;
        case 6:
            lauf = a + 4;
            wert = std::uint8_t(d);
            if (spur)
                std::fprintf(spur, "%4d: %02x %02x %02x Wiederholung (0x%02x), %s %d\n", pos, h, a, d, d, Laenge,
                             lauf);
            break;
        case 7:
            lauf = a + 3;
            wert = r1;
            if (spur)
                std::fprintf(spur, "%4d: %02x %02x    Wiederholung 1 (0x%02x), %s %d\n", pos, h, a, r1, Laenge, lauf);
            break;
        default:
            lauf = m - 6;
            wert = r0;
            if (spur)
                std::fprintf(spur, "%4d: %02x       Wiederholung 0a (0x%02x), %s %d\n", pos, h, r0, Laenge, lauf);
            break;
        }
        // Checked before the first byte is written. For copies the start is enough, since their
        // end never passes pos.
        if (pos + lauf > BitbaseBlockBytes || (m <= 2 && quelle < 0))
            return fehler();
        for (int j = 0; j < lauf; ++j)
            gib(m <= 2 ? aus[quelle + j] : wert);
    }
    if (spur)
        std::fprintf(spur, "%4d: komprimiert zu %d Bytes\n", BitbaseBlockBytes, int(q));
    return true;
}

// Greedy encoder: at each position it measures the run, the successor matches and the best copies,
// then takes the first rule of a fixed chain that holds. Returns the length in bytes, or
// BitbaseBlockBytes when nothing is saved; ziel is then untouched and the caller has to store the
// block raw.
int kodiereBlock(const std::uint8_t* ein, std::uint8_t* ziel) {
    // Mark nibble: the rarest high nibble, the lowest on ties.
    int nibbles[16] = {};
    for (int i = 0; i < BitbaseBlockBytes; ++i)
        ++nibbles[ein[i] >> 4];
    // A literal with the mark nibble costs two bytes instead of one, hence the rarest nibble.
    const int mark = int(std::min_element(nibbles, nibbles + 16) - nibbles);

    // R0: votes of the runs of 0x00 and 0xff in bytes 1..511.
    int stimmen[2] = {};  // for 0x00, for 0xff
    for (int i = 1; i < BitbaseBlockBytes;) {
        const std::uint8_t v = ein[i];
        int j = i + 1;
        while (j < BitbaseBlockBytes && ein[j] == v)
            ++j;
        const int l = j - i;
        if (v == 0x00 || v == 0xff) {
            // The votes follow the token costs: a run of 2 to 9 takes one byte as R0, while a run
            // of 27 to 258 fits a two-byte run token only as R1. Five bytes of 0xff give 0xff two
            // votes and 0x00 one.
            const int eigen = v == 0xff, ander = 1 - eigen;
            if (l == 2)
                stimmen[eigen] += 1;
            else if (l >= 3 && l <= 9)
                stimmen[eigen] += 2, stimmen[ander] += 1;
            else if (l >= 10 && l <= 26)
                stimmen[eigen] += 1, stimmen[ander] += 1;
            else if (l >= 27 && l <= 258)
                stimmen[ander] += 1;
        }
        i = j;
    }
    const std::uint8_t r0 = stimmen[0] < stimmen[1] ? 0xff : 0x00, r1 = std::uint8_t(~r0);

    // The loop stops once e reaches 512 and a token adds at most three bytes, so e never passes
    // 514.
    std::uint8_t aus[2 * BitbaseBlockBytes + 8];
    int e = 0;
    aus[e++] = std::uint8_t(mark * 16 + (r0 == 0xff));
    Nachfolger_t nf(r0);
    auto token = [&](int m) { aus[e++] = std::uint8_t(mark * 16 + m); };
    int k = 0;
    while (k < BitbaseBlockBytes && e < BitbaseBlockBytes) {
        const int rest = BitbaseBlockBytes - k;
        const std::uint8_t b = ein[k];
        int lauf = 1;
        while (k + lauf < BitbaseBlockBytes && ein[k + lauf] == b)
            ++lauf;

        // u counts bytes that are each the last or second-last successor; muster gets a 1 bit for
        // the second-last. At most 7 fit, since the length marker takes one bit of the parameter.
        // As in the decoder, the table stays unchanged while the token is followed.
        int u = 0, muster = 0;
        if (lauf <= 7) {
            std::uint8_t q = nf.vorher;
            while (u < 7 && k + u < BitbaseBlockBytes) {
                const std::uint8_t y = ein[k + u];
                if (y == nf.s[q][0]) {
                } else if (y == nf.s[q][1]) {
                    muster |= 1 << u;
                } else {
                    break;
                }
                q = y;
                ++u;
            }
        }
        bool vier = false;
        int vierA = 0;
        // Each of the four bytes gets two bits, the first lowest: table places 0, 2, 1, 3 give
        // 0xd8. If a byte is not in its row, vier turns false and vierA goes unused.
        if (lauf <= 3 && rest >= 4) {
            vier = true;
            std::uint8_t q = nf.vorher;
            for (int j = 0; j < 4 && vier; ++j) {
                const std::uint8_t y = ein[k + j];
                int w = 0;
                while (w < 4 && nf.s[q][w] != y)
                    ++w;
                if (w == 4)
                    vier = false;
                vierA |= w << (2 * j);
                q = y;
            }
        }
        int kurz = 0, kurzLuecke = 0, lang = 0, langLuecke = 0;
        // Copies are searched in the input itself, which equals what the decoder will have written
        // by then. rest >= 2 keeps ein[k + 1] inside the block. Starts run from near to far and
        // only a longer match replaces the best, so ties keep the nearest source.
        if (rest >= 2)
            for (int s = k - 1; s >= 0; --s) {
                if (ein[s] != ein[k] || ein[s + 1] != ein[k + 1] || s + 2 > k)
                    continue;
                int l = 2;
                while (k + l < BitbaseBlockBytes && s + l < k && ein[s + l] == ein[k + l])
                    ++l;
                // Short copy: form (a) if it fits, else form (b).
                int kl = std::min(l, 21), kg = k - s - kl;
                // The gap counts from the end of the source, so shortening a copy widens it. A
                // match of 10 bytes starting 30 back has gap 20, too wide for form (a); form (b)
                // then takes 6 bytes with gap 24.
                if (!(kl >= 7 && kg < 16)) {
                    kl = std::min(l, 6);
                    kg = k - s - kl;
                    if (!(kl >= 3 && kg < 64))
                        kl = 0;
                }
                if (kl > kurz)
                    kurz = kl, kurzLuecke = kg;
                const int ll = std::min(l, 259), lg = k - s - ll;
                if (ll >= 4 && lg <= 255 && ll > lang)
                    lang = ll, langLuecke = lg;
            }

        // The order of the rules matters: they weigh bytes covered against token size, and the
        // literals at the end apply only when nothing before them did.
        int ausgegeben = 0;  // bytes of the block covered by the token
        if (b == r0 && lauf >= 10 && lauf <= 18 && kurz <= 10 && lang <= lauf + 3) {
            // No single run token holds an R0 run of 10 to 18. Nine bytes go out now and 1 to 9
            // are left for the next round: a run of 14 becomes 9 + 5.
            token(15);
            ausgegeben = 9;
        } else if (b == r0 && lauf >= 19 && lauf <= 26 && lauf >= kurz && lauf >= lang - 2) {
            token(3);
            aus[e++] = std::uint8_t(lauf - 19);
            ausgegeben = lauf;
        } else if (b == r0 && lauf >= 2 && lauf <= 9 && lauf >= kurz - 1 && lauf >= lang - 3) {
            // This token is a single byte, so a short copy must cover two bytes more than the run,
            // or a long copy four more, to be preferred.
            token(lauf + 6);
            ausgegeben = lauf;
        } else if (b == r1 && lauf >= 3 && std::min(lauf, 258) >= kurz && std::min(lauf, 258) >= lang - 2) {
            ausgegeben = std::min(lauf, 258);
            token(7);
            aus[e++] = std::uint8_t(ausgegeben - 3);
        } else if (std::min(lauf, 259) > std::max(kurz, 3) && lauf > u && std::min(lauf, 259) >= lang) {
            ausgegeben = std::min(lauf, 259);
            token(6);
            aus[e++] = std::uint8_t(ausgegeben - 4);
            aus[e++] = b;
        } else if (u > std::max(kurz, 2) && u >= lang) {
            token(3);
            // u is at least 3 here, so the marker bit makes the parameter 8 or more and keeps it
            // apart from the R0 form of token 3. u = 3 and muster = 5 give 13.
            aus[e++] = std::uint8_t(muster | 1 << u);
            ausgegeben = u;
        } else if (vier && kurz <= 3 && lang < 5) {
            token(4);
            aus[e++] = std::uint8_t(vierA);
            ausgegeben = 4;
        } else if (lauf == 3 && kurz <= 3 && lang < 5) {
            token(5);
            aus[e++] = b;
            ausgegeben = 3;
        } else if (kurz >= 3 && kurz >= lang - 1) {
            if (kurz >= 7) {
                token(0);
                // kurz is at least 7, so the parameter is 16 or more and cannot be taken for a
                // marked literal; length 8 with gap 5 gives 0x25.
                aus[e++] = std::uint8_t((kurz - 6) << 4 | kurzLuecke);
            } else {
                token(1);
                aus[e++] = std::uint8_t((kurz - 3) << 6 | kurzLuecke);
            }
            ausgegeben = kurz;
        } else if (lang > 4 || (lang == 4 && nf.vorher != r0 && nf.vorher != r1)) {
            token(2);
            aus[e++] = std::uint8_t(lang - 4);
            aus[e++] = std::uint8_t(langLuecke);
            ausgegeben = lang;
        } else if (b >> 4 == mark) {
            // Written plainly, a byte with the mark nibble would be read as a token.
            token(0);
            aus[e++] = std::uint8_t(b & 15);
            ausgegeben = 1;
        } else {
            aus[e++] = b;
            ausgegeben = 1;
        }
        // The table moves on only after the token is chosen, over exactly the bytes it covers, as
        // the decoder's gib does.
        for (int j = 0; j < ausgegeben; ++j)
            nf.neu(ein[k + j]);
        k += ausgegeben;
    }
    if (e >= BitbaseBlockBytes)
        return BitbaseBlockBytes;
    std::memcpy(ziel, aus, std::size_t(e));
    return e;
}

namespace {

// Counts the bit changes in v with a 0 assumed on both sides: 0x0f gives 2, 0x55 gives 8, 0x00
// gives 0.
int uebergaenge(int v) { return __builtin_popcount(unsigned(v ^ (v << 1)) & 0x1ffu); }

}  // namespace

// Chooses the free bits so that the block compresses well. On entry unten holds the bits that must
// be 1 and obenEin those that may be 1, so unten must be a subset of obenEin; on return unten
// holds the chosen block. Neighbouring bytes are first brought to common bounds, then bytes with
// one free bit are fixed, then the rest, both by how often a value already occurs.
void fuelleFreieBits(std::uint8_t* unten, const std::uint8_t* obenEin) {
    std::uint8_t oben[BitbaseBlockBytes];
    std::memcpy(oben, obenEin, sizeof oben);
    // Longest run from l over which one common byte fits every byte's bounds.
    auto laufAb = [&](int l) {
        // A common byte exists while the OR of the lower bounds lies within the AND of the upper
        // ones. Bounds 01..0f and 04..07 give 05 and 07 and fit; a third byte with lower bound 08
        // gives 0d and ends the run.
        int oder = 0, und = 0xff, h = 0;
        for (int j = l; j < BitbaseBlockBytes; ++j) {
            const int o = oder | unten[j], a = und & oben[j];
            if (o & ~a)
                break;
            oder = o, und = a, ++h;
        }
        return h;
    };
    for (int l = 0; l < BitbaseBlockBytes;) {
        const int h = laufAb(l);
        // The run is taken only if starting one or two bytes later gives no longer one.
        if (h > 1 && h >= (l + 1 < BitbaseBlockBytes ? laufAb(l + 1) : 0) &&
            (l == 510 || h >= (l + 2 < BitbaseBlockBytes ? laufAb(l + 2) : 0))) {
            int oder = 0, und = 0xff;
            for (int j = l; j < l + h; ++j)
                oder |= unten[j], und &= oben[j];
            // The whole run gets the same narrowed bounds, perhaps still with free bits. The
            // passes below raise the count of the value they choose, so the next byte with equal
            // bounds gets the same value.
            for (int j = l; j < l + h; ++j)
                unten[j] = std::uint8_t(oder), oben[j] = std::uint8_t(und);
            l += h + 1;
        } else {
            ++l;
        }
    }
    int zahl[256] = {};
    for (int j = 0; j < BitbaseBlockBytes; ++j)
        if (unten[j] == oben[j])
            ++zahl[unten[j]];
    for (int j = 0; j < BitbaseBlockBytes; ++j) {
        const int frei = unten[j] ^ oben[j];
        // True for exactly one free bit, which stays 0 when both values are equally frequent.
        if (frei && !(frei & (frei - 1))) {
            const int a = unten[j], b = unten[j] | frei;
            const int wahl = zahl[b] > zahl[a] ? b : a;
            ++zahl[wahl];
            unten[j] = oben[j] = std::uint8_t(wahl);
        }
    }
    for (int j = 0; j < BitbaseBlockBytes; ++j) {
        const int lo = unten[j], hi = oben[j], frei = lo ^ hi;
        if (!frei)
            continue;
        int best = lo, bestZahl = zahl[lo];
        // Every subset of the free bits, smallest first.
        for (int t = frei;; t = (t - 1) & frei) {
            // As t falls through the subsets of frei, v rises from lo to hi: lo = 1 and hi = 7
            // give 1, 3, 5, 7. The end test follows the use, so hi is tried too; going on from t =
            // 0 would start over at frei.
            const int v = lo | (frei & ~t);
            if (zahl[v] > bestZahl || (zahl[v] == bestZahl && uebergaenge(v) < uebergaenge(best)))
                best = v, bestZahl = zahl[v];
            if (t == 0)
                break;
        }
        // When no candidate has occurred yet and the bit changes do not decide, the bound closer
        // to a uniform byte wins. lo = 0x08 has one 1 and hi = 0x1c has five 0s, so lo is taken.
        if (bestZahl == 0 && uebergaenge(lo) == uebergaenge(hi) && uebergaenge(hi) == uebergaenge(best)) {
            const int nullenOben = 8 - __builtin_popcount(unsigned(hi));
            const int einsenUnten = __builtin_popcount(unsigned(lo));
            best = nullenOben < einsenUnten || (nullenOben == einsenUnten && zahl[0x00] < zahl[0xff]) ? hi : lo;
        }
        zahl[best] = bestZahl + 1;
        unten[j] = std::uint8_t(best);
    }
}

namespace {

// A block as the file stores it, found from its 1024 state bytes alone:
// uniform (entry byte `wert`), or the `laenge` bytes of `daten`, packed or
// raw (length code `code`), with their hash.
struct Block_t {
    bool gleich;
    std::uint8_t wert, code;
    std::uint16_t laenge;
    std::uint64_t hash;
    std::uint8_t daten[BitbaseBlockBytes];
};

void kodiereZustaende(const std::uint8_t* z, Block_t& k) {
    std::uint8_t unten[BitbaseBlockBytes], oben[BitbaseBlockBytes];
    bool alleUntenNull = true, alleEntschieden = true, alleObenVoll = true;
    for (int j = 0; j < BitbaseBlockBytes; ++j) {
        int lo = 0, hi = 0;
        for (int b = 0; b < 8; ++b) {
            const int p = j * 8 + b;
            const int zu = (z[p >> 2] >> (2 * (p & 3))) & 3;
            lo |= (zu == 3) << b;
            hi |= (zu == 3 || zu == 0) << b;
        }
        unten[j] = std::uint8_t(lo), oben[j] = std::uint8_t(hi);
        alleUntenNull &= lo == 0;
        alleEntschieden &= lo == hi;
        alleObenVoll &= hi == 0xff;
    }
    if (!alleUntenNull && !alleEntschieden && !alleObenVoll)
        fuelleFreieBits(unten, oben);
    else if (!alleUntenNull && !alleEntschieden)
        std::memset(unten, 0xff, sizeof unten);
    bool null = true, voll = true;
    for (int j = 0; j < BitbaseBlockBytes; ++j)
        null &= unten[j] == 0x00, voll &= unten[j] == 0xff;
    k.gleich = alleUntenNull || null || voll;
    if (k.gleich) {
        k.wert = alleUntenNull || null ? 0x00 : 0xff;
        return;
    }
    const int e = kodiereBlock(unten, k.daten);
    const bool roh = e >= BitbaseBlockBytes;
    if (roh)
        std::memcpy(k.daten, unten, sizeof unten);
    k.laenge = std::uint16_t(roh ? 512 : e);
    k.code = std::uint8_t(roh ? 0 : laengenCode(e));
    std::uint64_t h = 0xcbf29ce484222325ULL ^ k.laenge;  // FNV-1a
    for (int j = 0; j < k.laenge; ++j)
        h = (h ^ k.daten[j]) * 0x100000001b3ULL;
    k.hash = h;
}

}  // namespace

bool schreibeBitbase(const char* dateiname, std::uint8_t* zustaende, std::uint64_t bytes, int threads) {
    const std::uint64_t bloecke = bytes / 1024;
    std::vector<std::uint8_t> index(bloecke * BitbaseEintragBytes);
    // Distinct stored blocks by a hash of their bytes: offset and length. The
    // bytes themselves are compared where they already lie, in the compacted
    // data at the front of the state table, so a six-piece table's millions
    // of blocks cost a few words each, not a copy.
    std::unordered_multimap<std::uint64_t, std::pair<std::uint32_t, std::uint16_t>> bekannt;
    std::uint64_t naechster = index.size();         // file offset of the next new block
    std::uint64_t schreibPos = 0;                   // compacted data, in place over the states
    // The blocks are encoded a batch at a time, by all threads, then looked
    // up and stored in order by one: a batch's data never reach beyond its
    // own states (512 bytes or fewer from 1024 each), so the next batch's
    // states are still whole.
    constexpr std::uint64_t Stapel = 4096;
    std::vector<Block_t> stapel(std::min(bloecke, Stapel));
    threads = std::max(1, threads);
    for (std::uint64_t anfang = 0; anfang < bloecke; anfang += Stapel) {
        const std::uint64_t m = std::min(Stapel, bloecke - anfang);
        const std::uint64_t teile = m >= 64 ? std::uint64_t(threads) : 1;  // a small last batch on one
        auto kodiere = [&](std::uint64_t t) {
            for (std::uint64_t j = m * t / teile; j < m * (t + 1) / teile; ++j)
                kodiereZustaende(zustaende + (anfang + j) * 1024, stapel[j]);
        };
        std::vector<std::thread> faeden;
        for (std::uint64_t t = 1; t < teile; ++t)
            faeden.emplace_back(kodiere, t);
        kodiere(0);
        for (std::thread& f : faeden)
            f.join();
        for (std::uint64_t j = 0; j < m; ++j) {
            const Block_t& k = stapel[j];
            std::uint8_t* eintrag = &index[(anfang + j) * BitbaseEintragBytes];
            if (k.gleich) {
                eintrag[0] = k.wert;
                eintrag[1] = eintrag[2] = eintrag[3] = 0xff, eintrag[4] = 0;
                continue;
            }
            std::uint32_t offset = 0;
            bool gefunden = false;
            for (auto [it, ende] = bekannt.equal_range(k.hash); it != ende && !gefunden; ++it) {
                const std::uint8_t* alt = zustaende + (it->second.first - index.size());
                gefunden = it->second.second == k.laenge && std::memcmp(alt, k.daten, k.laenge) == 0;
                offset = it->second.first;
            }
            if (!gefunden) {
                // Offsets of 0xffffff00 and above would read as uniform entries.
                if (naechster >= 0xffffff00u) {
                    std::fprintf(stderr, "bitbase: %s: data part too large for 32-bit offsets\n", dateiname);
                    return false;
                }
                offset = std::uint32_t(naechster);
                bekannt.emplace(k.hash, std::make_pair(offset, k.laenge));
                std::memcpy(zustaende + schreibPos, k.daten, k.laenge);
                schreibPos += k.laenge;
                naechster += k.laenge;
            }
            for (int b = 0; b < 4; ++b)
                eintrag[b] = std::uint8_t(offset >> (8 * b));
            eintrag[4] = std::uint8_t(k.code);
        }
    }
    // Written under a name of this process in the same folder and renamed
    // when complete: a file that carries the final name is always whole,
    // since "make bitbases" keeps every file that exists.
    const std::string teil = std::string(dateiname) + "." + std::to_string(getpid()) + ".tmp";
    std::FILE* f = std::fopen(teil.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "bitbase: cannot open %s for writing\n", teil.c_str());
        return false;
    }
    bool gut = std::fwrite(index.data(), 1, index.size(), f) == index.size();
    if (schreibPos > 0) {
        const std::uint8_t null[3] = {};
        gut = gut && std::fwrite(zustaende, 1, schreibPos, f) == schreibPos && std::fwrite(null, 1, 3, f) == 3;
    }
    gut = (std::fclose(f) == 0) && gut;
    if (gut && std::rename(teil.c_str(), dateiname) == 0)
        return true;
    std::fprintf(stderr, "bitbase: writing %s failed\n", dateiname);
    std::remove(teil.c_str());
    return false;
}
