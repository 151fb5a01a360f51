// Name analysis and the index scheme. Field layout of an index, most
// significant first:
//
// | field                 | width   | values                                   |
// |-----------------------|---------|------------------------------------------|
// | king field (no pawns) | 20 vals | r'(7-r') + 2c' + side to move            |
// | lead pawn (pawns)     | 6 bits  | row*8 + column*2 + side to move          |
// | like-piece pair       | 11 bits | x + y(y-1)/2 for x < y, 2016 both absent |
// | single piece          | 6 bits  | square                                   |
#include "bitbase/index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

Feldpaar_t Feldpaare[2016];

namespace {

struct PaarTabelleInit_t {
    PaarTabelleInit_t() {
        for (int y = 1; y < 64; ++y)
            for (int x = 0; x < y; ++x)
                Feldpaare[paarCode(x, y)] = {std::uint8_t(x), std::uint8_t(y)};
    }
} paarTabelleInit;

// King squares of the pawnless king field, in field order (field >> 1).
constexpr int Koenigsfelder[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};

// The inverse of BitbaseBuchstaben; 0 for any other character.
int typVonBuchstabe(char c) {
    switch (c) {
    case 'B': return 1;
    case 'S': return 2;
    case 'L': return 3;
    case 'T': return 4;
    case 'D': return 5;
    case 'K': return 6;
    default: return 0;
    }
}

// The name fixes everything but squares, side to move and en passant.
void analysiereName(BitbaseStellung_t& b) {
    const int n = int(std::strlen(b.name));
    int k = 1;
    while (k < n && b.name[k] != 'K')
        ++k;
    b.bereich[0] = 0;
    b.bereich[1] = k;
    b.bereich[2] = n;
    b.anzahl[0] = k;
    b.anzahl[1] = n - k;
    for (int i = 0; i < BitbaseMaxSteine; ++i)
        b.steine[i] = {i < n ? typVonBuchstabe(b.name[i]) : 0, 0};

    int laenge[2] = {}, erster[2] = {-1, -1};
    for (int s = 0; s < 2; ++s)
        for (int i = b.bereich[s]; i < b.bereich[s + 1]; ++i)
            if (b.name[i] == 'B') {
                if (erster[s] < 0)
                    erster[s] = i;
                if (i == erster[s] + laenge[s])
                    ++laenge[s];
            }
    if (laenge[0] > 0 && laenge[1] == 0)
        b.leitBauer = erster[0];
    else if (laenge[0] > 0)
        b.leitBauer = (laenge[0] & 1) ? erster[0] : (laenge[1] & 1) ? erster[1] : erster[0];
    else
        b.leitBauer = laenge[1] > 0 ? erster[1] : -1;

    int paare = 0;
    std::memset(b.paar, 0, sizeof b.paar);
    for (int i = 0; i < n;) {
        if (i != b.leitBauer && i + 1 < n && b.name[i + 1] == b.name[i] && b.name[i] != 'K') {
            b.paar[i] = b.paar[i + 1] = 1;
            ++paare;
            i += 2;
        } else {
            ++i;
        }
    }
    b.paare = std::uint8_t(paare);
    b.n = (std::uint64_t(b.leitBauer < 0 ? 20 : 64) << (6 * (n - 1))) >> paare;
    b.amZug = 0;
    b.epFeld = BitbaseKeinEp;
    b.fensterAnfang = 0;
    b.fensterEnde = b.n;
}

// Appends slots 1.. (or 0.. with pawns) to the index, lead pawn skipped: each
// run of like pieces sorted, its two smallest as a pair, the next two as a
// second pair, an odd last one as a single; other slots as singles.
std::uint64_t haengeAn(const BitbaseStellung_t& b, const int* feld, int ab, std::uint64_t idx) {
    const int n = b.steinzahl();
    if (!b.paare) {  // no two like pieces beside each other: singles only
        for (int i = ab; i < n; ++i)
            if (i != b.leitBauer)
                idx = idx << 6 | std::uint64_t(feld[i]);
        return idx;
    }
    for (int i = ab; i < n;) {
        if (i == b.leitBauer) {
            ++i;
            continue;
        }
        int j = i + 1;
        if (b.name[i] != 'K')
            while (j < n && b.name[j] == b.name[i])
                ++j;
        int lauf[BitbaseMaxSteine] = {};
        const int l = std::min(j - i, BitbaseMaxSteine);
        for (int x = 0; x < l; ++x) {  // insertion sort: at most five squares
            int y = x;
            for (const int v = feld[i + x]; y > 0 && lauf[y - 1] > v; --y)
                lauf[y] = lauf[y - 1];
            lauf[y] = feld[i + x];
        }
        int p = 0;
        for (; p + 1 < l; p += 2)
            idx = idx << 11 | std::uint64_t(paarCode(lauf[p], lauf[p + 1]));
        if (p < l)
            idx = idx << 6 | std::uint64_t(lauf[p]);
        i = j;
    }
    return idx;
}

std::uint64_t indexOhneBauern(const BitbaseStellung_t& b) {
    const int n = b.steinzahl();
    const int k = b.steine[0].feld;
    const int d = ((k & 7) >= 4 ? 7 : 0) | ((k >> 3) >= 4 ? 56 : 0);
    const int kn = k ^ d;
    int feld[BitbaseMaxSteine];
    for (int i = 0; i < n; ++i)
        feld[i] = abwesend(b.steine[i]) ? kn : b.steine[i].feld ^ d;

    auto kodiere = [&](const int* f) {
        const int r = f[0] >> 3, c = f[0] & 7;
        return haengeAn(b, f, 1, std::uint64_t(r * (7 - r) + 2 * c + b.amZug));
    };
    const int r = kn >> 3, c = kn & 7;
    if (r < c)
        return kodiere(feld);
    int transponiert[BitbaseMaxSteine];
    for (int i = 0; i < n; ++i)
        transponiert[i] = transponiertesFeld(feld[i]);
    if (r > c)
        return kodiere(transponiert);
    // King on the quadrant's diagonal: both orientations are images of one
    // position, and the smaller index is the canonical one. (Letting the first
    // off-diagonal piece in slot order decide made the index depend on the
    // order in which like pieces were listed.)
    return std::min(kodiere(feld), kodiere(transponiert));
}

// The written squares of a position with pawns (mirrored, absent pieces
// and en-passant capturers marked); returns the lead-pawn field.
std::uint64_t bauernFelder(const BitbaseStellung_t& b, int* feld) {
    const int n = b.steinzahl();
    const BitbaseStein_t& leit = b.steine[b.leitBauer];
    // A captured lead pawn has no column; side 0's king then chooses the
    // mirror, so that positions and their mirror images still share an index.
    const int spalte = abwesend(leit) ? (b.steine[0].feld & 7) : (leit.feld & 7);
    const int e = spalte >= 4 ? 7 : 0;
    const int ep = b.epFeld >= 0 ? (b.epFeld ^ e) : -1;
    const int koenig = b.steine[0].feld ^ e;
    for (int i = 0; i < n; ++i) {
        const BitbaseStein_t& s = b.steine[i];
        const int seite = b.seite(i);
        if (abwesend(s)) {
            feld[i] = s.typ - BitbaseAbwesend == 1 ? (seite == 0 ? 56 : 0) : koenig;
            continue;
        }
        int f = s.feld ^ e;
        // En-passant marker: the capturer moves to a row no pawn of its side
        // stands on, the row telling the direction of the capture.
        if (s.typ == 1 && ep >= 0 && seite == b.amZug) {
            const int zeile = f >> 3, spalte = f & 7;
            const int schlagZeile = seite == 0 ? 3 : 4, vorn = seite == 0 ? 2 : 5;
            if (zeile == schlagZeile) {
                if (spalte != 7 && ep == vorn * 8 + spalte + 1)
                    f = (seite == 0 ? 0 : 7) * 8 + spalte;
                else if (spalte != 0 && ep == vorn * 8 + spalte - 1)
                    f = (seite == 0 ? 7 : 0) * 8 + spalte;
            }
        }
        feld[i] = f;
    }
    const int l = feld[b.leitBauer];
    return std::uint64_t((l >> 3) * 8 + (l & 7) * 2 + b.amZug);
}

std::uint64_t indexMitBauern(const BitbaseStellung_t& b) {
    int feld[BitbaseMaxSteine];
    const std::uint64_t leit = bauernFelder(b, feld);
    return haengeAn(b, feld, 0, leit);
}

void markiereUngueltig(BitbaseStellung_t& b) {
    if (!b.ungueltig())
        b.steine[0].typ += BitbaseAbwesend;
}

}  // namespace

bool pruefeName(const char* name) {
    int n = 0, koenige = 0;
    for (; name[n]; ++n) {
        if (n >= BitbaseMaxSteine || !std::strchr("KDTLSB", name[n]))
            return false;
        koenige += name[n] == 'K';
    }
    return n >= 3 && koenige == 2 && name[0] == 'K';
}

bool ausName(BitbaseStellung_t& b, const char* name) {
    if (!pruefeName(name))
        return false;
    b = BitbaseStellung_t{};
    std::strncpy(b.name, name, 7);
    analysiereName(b);
    return true;
}

bool ausListen(BitbaseStellung_t& b, const int* typen0, const int* typen1, const int* felder0,
               const int* felder1, int amZug, int epFeld) {
    b = BitbaseStellung_t{};
    const int* typen[2] = {typen0, typen1};
    const int* felder[2] = {felder0, felder1};
    int n = 0;
    for (int s = 0; s < 2; ++s) {
        if (typen[s][0] != 6)
            return false;
        for (int j = 0; typen[s][j] >= 1; ++j) {
            if (n == BitbaseMaxSteine || typen[s][j] > 6 || (j > 0 && typen[s][j] == 6))
                return false;
            b.name[n] = BitbaseBuchstaben[typen[s][j]];
            b.steine[n].feld = felder[s][j] & 63;
            ++n;
        }
    }
    int feld[BitbaseMaxSteine];
    for (int i = 0; i < n; ++i)
        feld[i] = b.steine[i].feld;
    analysiereName(b);
    for (int i = 0; i < n; ++i)
        b.steine[i].feld = feld[i];
    b.amZug = amZug & 1;
    b.epFeld = std::int8_t(epFeld > 0 && epFeld < 64 ? epFeld : BitbaseKeinEp);
    return true;
}

std::uint64_t index(const BitbaseStellung_t& b) {
    return b.leitBauer < 0 ? indexOhneBauern(b) : indexMitBauern(b);
}

void setzeIndex(BitbaseStellung_t& b, std::uint64_t i) {
    const int n = b.steinzahl();
    for (int s = 0; s < n; ++s)
        b.steine[s].typ = typVonBuchstabe(b.name[s]);
    b.epFeld = BitbaseKeinEp;
    if (i >= b.n) {
        markiereUngueltig(b);
        return;
    }
    const bool bauern = b.leitBauer >= 0;
    for (int s = n - 1; s >= (bauern ? 0 : 1);) {
        if (s == b.leitBauer) {
            --s;
            continue;
        }
        if (b.paar[s] && s >= 1 && b.paar[s - 1]) {
            const int code = int(i & 2047);
            i >>= 11;
            if (code < 2016) {
                b.steine[s - 1].feld = Feldpaare[code].x;
                b.steine[s].feld = Feldpaare[code].y;
            } else {
                b.steine[s - 1].typ += BitbaseAbwesend;
                b.steine[s].typ += BitbaseAbwesend;
            }
            s -= 2;
        } else {
            b.steine[s].feld = int(i & 63);
            i >>= 6;
            --s;
        }
    }
    b.amZug = int(i & 1);
    if (!bauern) {
        b.steine[0].feld = Koenigsfelder[(i >> 1) % 10];
        for (int s = 1; s < n; ++s)
            if (!abwesend(b.steine[s]) && b.steine[s].feld == b.steine[0].feld)
                b.steine[s].typ += BitbaseAbwesend;
        return;
    }
    b.steine[b.leitBauer].feld = int((i >> 3 & 7) * 8 + (i >> 1 & 3));

    // Markers first, then the en-passant capturers, whose check needs the
    // final set of present pawns.
    bool epMarke[BitbaseMaxSteine] = {};
    for (int s = 1; s < n; ++s) {
        BitbaseStein_t& st = b.steine[s];
        if (abwesend(st))
            continue;
        const int seite = b.seite(s);
        const int zeile = st.feld >> 3;
        if (st.typ == 1 && st.feld == (seite == 0 ? 56 : 0))
            st.typ += BitbaseAbwesend;
        else if (st.typ == 1 && (zeile == 0 || zeile == 7) && seite == b.amZug)
            epMarke[s] = true;
        else if (st.feld == b.steine[0].feld)
            st.typ += BitbaseAbwesend;
    }
    for (int s = 1; s < n; ++s) {
        if (!epMarke[s])
            continue;
        BitbaseStein_t& st = b.steine[s];
        const int seite = b.seite(s);
        const int zeile = st.feld >> 3, spalte = st.feld & 7;
        const int richtung = (zeile == 0) == (seite == 0) ? 1 : -1;
        if ((richtung == 1 && spalte == 7) || (richtung == -1 && spalte == 0)) {
            markiereUngueltig(b);
            return;
        }
        const int schlagZeile = seite == 0 ? 3 : 4, vorn = seite == 0 ? 2 : 5;
        st.feld = schlagZeile * 8 + spalte;
        const int ep = vorn * 8 + spalte + richtung;
        const int neben = schlagZeile * 8 + spalte + richtung;
        bool gefunden = false;
        for (int t = b.bereich[1 - seite]; t < b.bereich[2 - seite]; ++t)
            gefunden |= b.steine[t].typ == 1 && b.steine[t].feld == neben;
        if (!gefunden || (b.epFeld >= 0 && b.epFeld != ep)) {
            markiereUngueltig(b);
            return;
        }
        b.epFeld = std::int8_t(ep);
    }
}

bool istKanonisch(const BitbaseStellung_t& b, std::uint64_t i) {
    // setzeIndex puts side 0's king on the pawnless king field, below or on
    // the diagonal; off it, the encoding neither mirrors nor transposes. A
    // pair with a captured piece still needs the full test: the pair codes
    // 2017 to 2047 decode like 2016.
    const int k = b.steine[0].feld;
    bool paarFehlt = false;
    for (int s = 1; s < b.steinzahl(); ++s)
        paarFehlt |= b.paar[s] && abwesend(b.steine[s]);
    return (b.leitBauer < 0 && (k >> 3) != (k & 7) && !paarFehlt) || index(b) == i;
}

IndexStellen_t indexStellen(const BitbaseStellung_t& b) {
    // The fields in the order haengeAn appends them: each new one shifts the
    // ones before it up by its width.
    IndexStellen_t st;
    const int n = b.steinzahl();
    for (int i = 0; i < BitbaseMaxSteine; ++i)
        st.stelle[i] = st.partner[i] = -1;
    int breite = 0;  // bits of the fields appended so far
    auto verschiebe = [&](int bits) {
        for (int i = 0; i < n; ++i)
            if (st.stelle[i] >= 0)
                st.stelle[i] = std::int8_t(st.stelle[i] + bits);
        breite += bits;
    };
    for (int i = b.leitBauer < 0 ? 1 : 0; i < n;) {
        if (i == b.leitBauer) {
            ++i;
            continue;
        }
        int j = i + 1;
        if (b.paare && b.name[i] != 'K')
            while (j < n && b.name[j] == b.name[i])
                ++j;
        if (j - i == 1) {
            verschiebe(6);
            st.stelle[i] = 0;
        } else if (j - i == 2) {
            verschiebe(11);
            st.stelle[i] = st.stelle[i + 1] = 0;
            st.partner[i] = std::int8_t(i + 1);
            st.partner[i + 1] = std::int8_t(i);
        } else {
            // Three or more like pieces: which one takes the single field
            // depends on the squares.
            int bits = 0;
            for (int l = j - i; l >= 2; l -= 2)
                bits += 11;
            verschiebe(bits + ((j - i) & 1) * 6);
        }
        i = j;
    }
    st.amZugStelle = breite;
    st.vollstaendig = true;
    for (int i = 0; i < n; ++i)
        if (st.stelle[i] < 0 && i != b.leitBauer && !(i == 0 && b.leitBauer < 0))
            st.vollstaendig = false;
    return st;
}

namespace {

// The fields after the first, from the (normalised) squares in slot order.
std::uint64_t felderNachStellen(const IndexStellen_t& st, const BitbaseStellung_t& b, const int* feld) {
    std::uint64_t idx = 0;
    for (int i = 0; i < b.steinzahl(); ++i) {
        const int stelle = st.stelle[i];
        if (stelle < 0)
            continue;
        const int p = st.partner[i];
        if (p < 0)
            idx |= std::uint64_t(feld[i]) << stelle;
        else if (p > i)
            idx |= std::uint64_t(paarCode(feld[i], feld[p])) << stelle;
    }
    return idx;
}

}  // namespace

std::uint64_t index(const IndexStellen_t& st, const BitbaseStellung_t& b) {
    if (!st.vollstaendig)
        return index(b);
    if (b.leitBauer >= 0) {
        int feld[BitbaseMaxSteine];
        const std::uint64_t leit = bauernFelder(b, feld);
        return leit << st.amZugStelle | felderNachStellen(st, b, feld);
    }
    // Both orientations in one pass over the slots, read one at a time: a
    // copy of the squares into an array is read back by vector loads, which
    // stall on the move's store to the record just before.
    const int k = b.steine[0].feld;
    const int d = ((k & 7) >= 4 ? 7 : 0) | ((k >> 3) >= 4 ? 56 : 0);
    const int kn = k ^ d;
    auto feld = [&](int i) { return abwesend(b.steine[i]) ? kn : b.steine[i].feld ^ d; };
    std::uint64_t gerade = 0, quer = 0;
    for (int i = 1; i < b.steinzahl(); ++i) {
        const int stelle = st.stelle[i];
        const int p = st.partner[i];
        if (p < 0) {
            const int f = feld(i);
            gerade |= std::uint64_t(f) << stelle;
            quer |= std::uint64_t(transponiertesFeld(f)) << stelle;
        } else if (p > i) {
            const int f = feld(i), g = feld(p);
            gerade |= std::uint64_t(paarCode(f, g)) << stelle;
            quer |= std::uint64_t(paarCode(transponiertesFeld(f), transponiertesFeld(g))) << stelle;
        }
    }
    const int r = kn >> 3, c = kn & 7;
    auto koenig = [&](int r, int c) { return std::uint64_t(r * (7 - r) + 2 * c + b.amZug) << st.amZugStelle; };
    if (r < c)
        return koenig(r, c) | gerade;
    if (r > c)
        return koenig(c, r) | quer;
    return koenig(r, c) | std::min(gerade, quer);
}

std::uint64_t indexNachZug(const IndexStellen_t& st, const BitbaseStellung_t& b, std::uint64_t vorher, int slot) {
    const int stelle = st.stelle[slot];
    if (stelle < 0)
        return index(st, b);
    // The symmetry stays the identity: side 0's king in the first quadrant
    // below the diagonal without pawns, the lead pawn on columns 0 to 3 with
    // them, and no absent piece (whose field depends on the king's square).
    if (b.leitBauer < 0) {
        const int k = b.steine[0].feld;
        if ((k & 0x24) || (k >> 3) >= (k & 7))
            return index(st, b);
    } else if (abwesend(b.steine[b.leitBauer]) || (b.steine[b.leitBauer].feld & 4)) {
        return index(st, b);
    }
    for (int i = 1; i < b.steinzahl(); ++i)
        if (abwesend(b.steine[i]))
            return index(st, b);
    const int feld = b.steine[slot].feld;
    const int p = st.partner[slot];
    const std::uint64_t code = p < 0 ? std::uint64_t(feld) : std::uint64_t(paarCode(feld, b.steine[p].feld));
    const std::uint64_t maske = (p < 0 ? 63u : 2047u);
    return ((vorher & ~(maske << stelle)) | code << stelle) ^ (std::uint64_t(1) << st.amZugStelle);
}

bool symmetrieFest(const BitbaseStellung_t& b) {
    if (b.epFeld >= 0)
        return false;
    if (b.leitBauer < 0) {
        const int k = b.steine[0].feld;
        if ((k & 0x24) || (k >> 3) >= (k & 7))
            return false;
    } else if (b.steine[b.leitBauer].feld & 4) {
        return false;
    }
    for (int i = 1; i < b.steinzahl(); ++i)
        if (abwesend(b.steine[i]))
            return false;
    return true;
}

bool aufDiagonale(const IndexStellen_t& st, const BitbaseStellung_t& b) {
    if (!st.vollstaendig || b.leitBauer >= 0 || b.epFeld >= 0)
        return false;
    const int k = b.steine[0].feld;
    if ((k & 0x24) || (k >> 3) != (k & 7))
        return false;
    for (int i = 1; i < b.steinzahl(); ++i)
        if (abwesend(b.steine[i]))
            return false;
    return true;
}

Diagonale_t diagonalFelder(const IndexStellen_t& st, const BitbaseStellung_t& b) {
    Diagonale_t d;
    for (int i = 1; i < b.steinzahl(); ++i) {
        const int stelle = st.stelle[i];
        const int p = st.partner[i];
        const int f = b.steine[i].feld;
        if (p < 0) {
            d.gerade |= std::uint64_t(f) << stelle;
            d.quer |= std::uint64_t(transponiertesFeld(f)) << stelle;
        } else if (p > i) {
            const int g = b.steine[p].feld;
            d.gerade |= std::uint64_t(paarCode(f, g)) << stelle;
            d.quer |= std::uint64_t(paarCode(transponiertesFeld(f), transponiertesFeld(g))) << stelle;
        }
    }
    return d;
}

void druckeBitbaseStellung(const BitbaseStellung_t& b) {
    std::printf("am Zug:%d  e.p.:%03o  ", b.amZug, unsigned(std::uint8_t(b.epFeld)));
    for (int i = 0; i < b.steinzahl(); ++i)
        std::printf("(%d 0%02o) ", b.steine[i].typ, unsigned(b.steine[i].feld));
    std::printf("\n");
}
