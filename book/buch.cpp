/*
 * Loads an opening book from a text tree into a table sorted by position key, draws weighted moves
 * from it, measures its spread and lists its last positions. Loading plays the tree on a
 * Buchstellung_t, a position kept together with its colour-swapped twin; both are moved and taken
 * back as a pair, last move first. Lookups search the table by bisection, so both ways of filling
 * it end with sortiere. Entropy and position output load the book, then replay the table's moves
 * from the start position.
 */
#include "book/buch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "board/dateien.h"
#include "board/notation.h"
#include "board/partie.h"
#include "board/zufall.h"
#include "book/buchort.h"

namespace {

constexpr Bitboard Reihen3Bis6 = 0x0000ffffffff0000ULL;

// Token reader of the book file: words of at most 9 characters (a longer
// word goes on as the next token), decimal numbers as "%d" reads them.
class BuchLeser_t {
public:
    explicit BuchLeser_t(std::FILE* f) : f_(f) {}

    bool wort(char* puffer) {
        int c = leerUeberspringen();
        if (c == EOF)
            return false;
        // Up to 9 characters plus the terminator are stored, so puffer needs 10 bytes. The
        // character that ended the word goes back to the stream.
        int n = 0;
        while (c != EOF && !std::isspace(c) && n < 9) {
            puffer[n++] = char(c);
            c = getc_unlocked(f_);
        }
        if (c != EOF)
            ungetc(c, f_);
        puffer[n] = 0;
        return true;
    }

    // A signed 32-bit number; false when no digits follow or it does not fit.
    bool zahl(std::int32_t& wert) {
        int c = leerUeberspringen();
        bool negativ = false;
        if (c == '-' || c == '+') {
            negativ = c == '-';
            c = getc_unlocked(f_);
        }
        if (!std::isdigit(c))
            return false;
        std::int64_t w = 0;
        while (std::isdigit(c)) {
            w = w * 10 + (c - '0');
            // One more than the largest int32 is let through so that -2147483648 can be read;
            // +2147483648 is refused once the sign is applied. Stopping here also keeps w from
            // overflowing on long digit runs.
            if (w > 0x80000000LL)
                return false;
            c = getc_unlocked(f_);
        }
        if (c != EOF)
            ungetc(c, f_);
        w = negativ ? -w : w;
        if (w > 0x7fffffffLL)
            return false;
        wert = std::int32_t(w);
        return true;
    }

    // Unsigned digits of any length, reduced modulo 960 while reading (so an
    // over-large start-position number wraps like a small one); a sign fails.
    bool nummer960(unsigned& wert) {
        int c = leerUeberspringen();
        if (!std::isdigit(c))
            return false;
        unsigned w = 0;
        while (std::isdigit(c)) {
            // w stays below 960, so the next step cannot overflow. 1000 is read as 1, 10, 100,
            // then 1000 % 960 = 40.
            w = (w * 10 + unsigned(c - '0')) % 960;
            c = getc_unlocked(f_);
        }
        if (c != EOF)
            ungetc(c, f_);
        wert = w;
        return true;
    }

private:
    int leerUeberspringen() {
        int c = getc_unlocked(f_);
        while (c != EOF && std::isspace(c))
            c = getc_unlocked(f_);
        return c;
    }
    std::FILE* f_;
};

// Stable: equal weights keep the file's order, so a book loads the same way
// every time.
void sortiere(std::vector<Bucheintrag_t>& tabelle) {
    std::stable_sort(tabelle.begin(), tabelle.end(), [](const Bucheintrag_t& a, const Bucheintrag_t& b) {
        // Heavier entries come first within a key; waehleZug relies on this when it takes the
        // first entry as the ponder move.
        return a.schluessel != b.schluessel ? a.schluessel < b.schluessel : a.gewicht > b.gewicht;
    });
}

// Each move is followed by its weight and a list of replies closed by "*". With moves A and B, "A
// 10 B 5 * * *" plays A, then B, takes back B, takes back A, and the last "*" on an empty path
// ends the book. Running out of tokens before that is a failure.
bool liesBaum(BuchLeser_t& leser, std::vector<Bucheintrag_t>& tabelle) {
    Buchstellung_t p;
    Stellung_t grund;
    setzeGrundstellung(grund);
    p.setze(grund);
    std::vector<Buchzug_t> pfad;
    pfad.reserve(64);
    int ueberspringen = 0;  // open lists below a move that is not legal here
    char wort[10];
    for (;;) {
        if (!leser.wort(wort))
            return false;
        if (wort[0] == '*') {
            if (ueberspringen > 0) {
                --ueberspringen;
            } else if (pfad.empty()) {
                return true;
            } else {
                nimmBuchzugZurueck(p, pfad.back());
                pfad.pop_back();
            }
            continue;
        }
        if (!std::strcmp(wort, "startpos")) {
            unsigned n = 0;
            // Read before the skip test, so the number is consumed in a skipped branch as well and
            // the tokens stay in step.
            if (!leser.nummer960(n))
                return false;
            if (ueberspringen > 0)
                continue;
            // A new start position is accepted only while the four middle ranks are empty, as at
            // the root; after a move such as e2e4 it fails the book.
            if (p.ks.belegt & Reihen3Bis6)
                return false;
            Partie_t partie;
            Knoteninfo_t k;
            setzePartie960(partie, k, n);
            p.setze(partie.stellung);
            continue;
        }
        std::int32_t gewicht = 0;
        if (!leser.zahl(gewicht) || gewicht == -1)
            return false;
        // Skipped levels count towards the depth too, so the limit holds for the file's nesting
        // and not just for the moves played.
        if (int(pfad.size()) + ueberspringen >= MaxBuchTiefe)
            return false;
        if (ueberspringen > 0) {
            ++ueberspringen;
            continue;
        }
        // Text that gives no move fails the whole book, whereas a move that is merely illegal here
        // only loses its branch.
        const Zug z = liesZug(p.s, wort);
        if (zugArt(z) == ArtNull)
            return false;
        // Key and stored move form belong to the position before the move, so both are taken
        // before macheBuchzug changes p.
        const std::uint64_t schluessel = p.schluessel();
        const Zug normal = p.normal(z);
        pfad.emplace_back();
        if (!macheBuchzug(p, z, pfad.back())) {
            // Not a legal move here (it leaves the own king in check, or the
            // piece cannot move so): neither the move nor its replies, which
            // belong to no position we could set up, enter the table.
            pfad.pop_back();
            ueberspringen = 1;
            continue;
        }
        // A move with weight 0 or less is still played, so its replies can enter the table
        // although it does not.
        if (gewicht > 0)
            tabelle.push_back({schluessel, std::uint32_t(gewicht), normal});
    }
}

}  // namespace

void Buchstellung_t::setze(const Stellung_t& stellung) {
    s = stellung;
    f = farbTausch(stellung);
    // Both infos are computed from scratch here; later moves only carry their keys forward, so an
    // error at this point would stay in all keys that follow.
    berechneKnoteninfo(s, ks);
    berechneKnoteninfo(f, kf);
}

bool macheBuchzug(Buchstellung_t& p, Zug z, Buchzug_t& r) {
    // This test has to come before macheZug, which looks up the origin in the piece list and needs
    // a piece of the right type there.
    if (zugArt(z) == ArtNull || !istPseudolegal(p.s, p.ks, z))
        return false;
    // The new infos wait here until both boards have accepted the move. On false p is therefore
    // unchanged: macheZug takes back its own illegal move, and if the twin refuses, the first
    // board is taken back below.
    Knoteninfo_t kind[2];
    if (!macheZug(p.s, p.ks, kind[0], z, r.rs))
        return false;
    if (!macheZug(p.f, p.kf, kind[1], z ^ NormalXor, r.rf)) {
        nimmZurueck(r.rs);
        return false;
    }
    r.alt[0] = p.ks;
    r.alt[1] = p.kf;
    p.ks = kind[0];
    p.kf = kind[1];
    return true;
}

// The records point to the boards inside the p they were made on, so that object must stay in
// place in between, and moves go back in reverse order.
void nimmBuchzugZurueck(Buchstellung_t& p, const Buchzug_t& r) {
    nimmZurueck(r.rf);
    nimmZurueck(r.rs);
    p.ks = r.alt[0];
    p.kf = r.alt[1];
}

bool Buch_t::lade() {
    return ladeAus(dateiname_.c_str());
}

bool Buch_t::ladeAus(const char* pfad) {
    tabelle_.clear();
    std::FILE* f = std::fopen(pfad, "rb");
    if (!f)
        return false;
    BuchLeser_t leser(f);
    const bool gut = liesBaum(leser, tabelle_);
    std::fclose(f);
    // A book that fails halfway leaves no partial table behind; lookups then find it empty.
    if (!gut) {
        tabelle_.clear();
        tabelle_.shrink_to_fit();
        return false;
    }
    sortiere(tabelle_);
    return true;
}

void Buch_t::setzeTabelle(std::vector<Bucheintrag_t> tabelle, const char* name) {
    tabelle_ = std::move(tabelle);
    sortiere(tabelle_);
    // With this name recorded, waehleZug uses the given table for that name without opening a
    // file.
    dateiname_ = name;
}

// Gives the first entry whose key is not smaller. That may be the end or another key, so the
// caller has to compare.
std::size_t Buch_t::suche(std::uint64_t schluessel) const {
    const auto it = std::lower_bound(tabelle_.begin(), tabelle_.end(), schluessel,
                                     [](const Bucheintrag_t& e, std::uint64_t k) { return e.schluessel < k; });
    return std::size_t(it - tabelle_.begin());
}

namespace {

using Wahrscheinlichkeiten = std::unordered_map<std::uint64_t, double>;

// Walks the book from p. pfad holds the keys on the current line, karte the summed probability of
// reaching each position.
struct Wanderung_t {
    const std::vector<Bucheintrag_t>& tabelle;
    Buchstellung_t p;
    std::unordered_set<std::uint64_t> pfad;
    Wahrscheinlichkeiten karte;

    std::size_t erster(std::uint64_t k) const {
        return std::size_t(std::lower_bound(tabelle.begin(), tabelle.end(), k,
                                            [](const Bucheintrag_t& e, std::uint64_t x) { return e.schluessel < x; }) -
                           tabelle.begin());
    }

    // Sums in 64 bits: many large weights must not wrap.
    std::uint64_t summe(std::size_t i, std::uint64_t k) const {
        std::uint64_t s = 0;
        for (; i < tabelle.size() && tabelle[i].schluessel == k; ++i)
            s += tabelle[i].gewicht;
        return s;
    }

    void besuche(double wahrscheinlichkeit, int tiefe) {
        const std::uint64_t k = p.schluessel();
        // A position already on the current line ends the walk, so repetitions cannot loop. The
        // key is erased on leaving, so another move order reaching the same position still adds
        // its share.
        if (!pfad.insert(k).second)
            return;
        karte[k] += wahrscheinlichkeit;
        const std::size_t anfang = erster(k);
        const std::uint64_t s = summe(anfang, k);
        if (s != 0 && tiefe < MaxBuchTiefe) {
            for (std::size_t i = anfang; i < tabelle.size() && tabelle[i].schluessel == k; ++i) {
                const Bucheintrag_t e = tabelle[i];
                if (e.gewicht == 0 || zugArt(e.zug) == ArtNull)
                    continue;
                // Entries of one move (two move orders in the file) are
                // walked once with their summed weight: the same sum, and a
                // book of repeated entries cannot make the walk exponential.
                bool schonGesehen = false;
                std::uint64_t gewicht = 0;
                for (std::size_t j = anfang; j < tabelle.size() && tabelle[j].schluessel == k; ++j) {
                    if (!gleicherZug(tabelle[j].zug, e.zug))
                        continue;
                    schonGesehen = schonGesehen || j < i;
                    gewicht += tabelle[j].gewicht;
                }
                if (schonGesehen)
                    continue;
                Buchzug_t r;
                if (!macheBuchzug(p, p.normal(e.zug), r))
                    continue;
                // Weights 30 and 10 pass on 0.75 and 0.25 of this position's probability. Entries
                // that cannot be played remain in s, so their share is not spread over the others.
                besuche(wahrscheinlichkeit * double(gewicht) / double(s), tiefe + 1);
                nimmBuchzugZurueck(p, r);
            }
        }
        pfad.erase(k);
    }

    // Leaf (true) or inner; writes the last book positions.
    bool schreibe(std::unordered_set<std::uint64_t>& besucht, Dateischreiber_t& aus, int tiefe) {
        // True means no further book position here: the key carries no weight or was visited
        // before. A position with weight whose replies all return true is a last one and gets
        // written; it returns false, which marks its parent as inner.
        const std::uint64_t k = p.schluessel();
        if (!besucht.insert(k).second)
            return true;
        const std::size_t anfang = erster(k);
        if (summe(anfang, k) == 0)
            return true;
        bool innen = false;
        if (tiefe < MaxBuchTiefe) {
            for (std::size_t i = anfang; i < tabelle.size() && tabelle[i].schluessel == k; ++i) {
                const Bucheintrag_t e = tabelle[i];
                if (e.gewicht == 0 || zugArt(e.zug) == ArtNull)
                    continue;
                Buchzug_t r;
                if (!macheBuchzug(p, p.normal(e.zug), r))
                    continue;
                if (!schreibe(besucht, aus, tiefe + 1))
                    innen = true;
                nimmBuchzugZurueck(p, r);
            }
        }
        if (innen)
            return false;
        // Filled by besuche, which therefore has to run first.
        double& w = karte[k];
        if (w > 0) {
            char fen[128];
            // With Black to move the colour-swapped twin is written instead.
            schreibeFen(p.s.amZug == Weiss ? p.s : p.f, fen);
            aus.formatiere("%g %s\n", w, fen);
            w = 0;
        }
        return false;
    }
};

}  // namespace

double Buch_t::entropie(const char* buchDatei) {
    dateiname_ = buchDatei;
    if (!lade())
        return 0;
    Wanderung_t w{tabelle_, {}, {}, {}};
    Stellung_t grund;
    setzeGrundstellung(grund);
    w.p.setze(grund);
    w.besuche(1.0, 0);
    // Inner positions count as well as last ones. An even choice between two moves gives 2 * 0.5 *
    // ln 0.5, which is 1 bit; one fixed reply to each, leading to different positions, adds
    // another bit.
    double summe = 0;
    for (const auto& [k, v] : w.karte)
        if (v > 0)
            summe += v * std::log(v);
    // A book of a single line sums to 0, and -0.0 would print as "-0.00".
    const double bits = -summe / std::log(2.0);
    return bits > 0 ? bits : 0.0;
}

bool Buch_t::schreibeStellungen(const char* buchDatei, const char* ausgabeDatei, std::string* meldung) {
    dateiname_ = buchDatei;
    // A failed load leaves meldung untouched; it is filled only when writing the output fails.
    if (!lade())
        return false;
    Wanderung_t w{tabelle_, {}, {}, {}};
    Stellung_t grund;
    setzeGrundstellung(grund);
    w.p.setze(grund);
    w.besuche(1.0, 0);
    Dateischreiber_t aus(ausgabeDatei);
    std::unordered_set<std::uint64_t> besucht;
    w.p.setze(grund);
    (void)w.schreibe(besucht, aus, 0);
    if (aus.schliesse())
        return true;
    if (meldung)
        *meldung = aus.meldung();
    return false;
}

bool Buch_t::waehleZug(const char* buchDatei, const Stellung_t& s, Zug& zug, Zug* ponder) {
    if (dateiname_ != buchDatei) {
        // The name is recorded before loading, so a book that failed is not tried again on the
        // next call with the same name; the empty table below answers instead.
        dateiname_ = buchDatei;
        if (!ladeAus(findeBuchdatei(buchDatei).c_str()))
            return false;
    }
    if (tabelle_.empty())
        return false;
    Buchstellung_t p;
    p.setze(s);
    const std::uint64_t k = p.schluessel();
    const std::size_t anfang = suche(k);
    std::uint64_t summe = 0;  // 64 bits: large weights must not wrap
    std::size_t ende = anfang;
    for (; ende < tabelle_.size() && tabelle_[ende].schluessel == k; ++ende)
        summe += tabelle_[ende].gewicht;
    if (summe == 0)
        return false;
    // A 32-bit draw is enough while the sum fits in 32 bits; a larger sum needs 64 bits or its
    // upper part could not be reached.
    std::uint64_t r = (summe > 0xffffffffULL ? zufall().naechste64() : zufall().naechste32()) % summe;
    std::size_t i = anfang;
    // With weights 5, 3, 2 and r = 6, the first entry is passed and leaves r = 1, which falls
    // within the 3, so the second is chosen. Since r is below the sum, entries of weight 0 are
    // never picked.
    for (; i + 1 < ende && tabelle_[i].gewicht <= r; ++i)
        r -= tabelle_[i].gewicht;
    const Zug gewaehlt = tabelle_[i].zug;
    if (zugArt(gewaehlt) == ArtNull)
        return false;
    const Zug real = p.normal(gewaehlt);
    // A book entry that is not legal here (a hand-edited book, a key
    // collision) must never reach "bestmove": the engine searches instead.
    Buchzug_t gemacht;
    // On success p stands after the book move, which the ponder lookup below needs. zug is set
    // only afterwards, so a refusal leaves it untouched.
    if (!macheBuchzug(p, real, gemacht))
        return false;
    zug = real;
    if (!ponder)
        return true;
    *ponder = 0;
    const std::uint64_t k2 = p.schluessel();
    const std::size_t j = suche(k2);
    // suche may return the end or a foreign key, hence both tests. The first entry is the
    // heaviest, so a weight of 0 here means no reply has any.
    if (j < tabelle_.size() && tabelle_[j].schluessel == k2 && tabelle_[j].gewicht != 0 &&
        zugArt(tabelle_[j].zug) != ArtNull) {
        const Zug antwort = p.normal(tabelle_[j].zug);
        Buchzug_t r2;
        if (macheBuchzug(p, antwort, r2))
            *ponder = antwort;
    }
    return true;
}
