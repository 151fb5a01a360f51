/*
 * Collects weighted move statistics for openings, from games or from searched positions, and turns
 * them into a text book. Entries are keyed by normalised position and hold sums seen from the side
 * that moves. buchBefehl drives one collection: an add creates or extends it, a successful write
 * frees it. Writing walks the tree twice, first blending the replies' results back into the moves,
 * then printing the moves with enough weight; both walks use the besucht marks, which must be
 * cleared in between. A memory file stores a collection in binary form, and the PGN import and the
 * position search poll a stop flag.
 */
#include "book/buch_sammlung.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <unordered_map>

#include "board/dateien.h"
#include "board/notation.h"
#include "board/partie.h"
#include "book/pgn_leser.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche.h"
#include "search/sucher.h"

namespace {

constexpr int MinPartieLaenge = 33;   // plies; shorter games say little about the opening
constexpr int MaxPartieZuege = 54;    // plies of a game that enter the statistics
constexpr std::size_t MaxDateiname = 1023;
// "book write" without options writes the shipped book from the shipped
// collections (the Makefile's BOOK_THRESHOLD and BOOK_WIDTH): moves of at
// least 300 games, weighted within 50 rating points of the best. Measured
// by scripts/book-candidates.py; the README has the figures.
constexpr int VorgabeSchwelle = 300000;  // thousandths of a game
constexpr int VorgabeBreite = 50;        // rating points

// Rotation by e modulo 64. The zero case is split off because x >> 64 would be undefined
// behaviour; e = 64 is masked to 0 and returns x unchanged.
std::uint64_t rotiereLinks(std::uint64_t x, unsigned e) {
    e &= 63;
    return e ? (x << e) | (x >> (64 - e)) : x;
}

// ---- player ratings for CalcELO -------------------------------------------

struct Spieler_t {
    // Every player starts at 2000, and berechneElo keeps pulling the mean back to that value.
    double wertung = 2000;
    double punkte = 0;  // 2 per win, 1 per draw
    int partien = 0;
    // Sum of the opponents' ratings within one round of the iteration; it is reset to 0 when the
    // round's correction has been made.
    double gegnerSumme = 0;
};

// Result of the rating pass. A table that stays empty, with both bounds at -100000, means that the
// file did not open, the pass was stopped, or no game had a usable result.
struct Elo_t {
    std::unordered_map<std::string, int> wertung;  // truncated
    // oben is the highest rating of any player in a counted game. unten is the highest rating
    // reached by the weaker side of a game, so it is a maximum too, not the lowest rating.
    double oben = -100000, unten = -100000;        // "top" and "bottom"
};

// Derives ratings from the games alone, ignoring any rating tags: it collects the pairings in one
// pass over the file, then repeats a correction over all of them until the ratings settle. The
// games stay in memory as index pairs, so the rounds need no further reading.
Elo_t berechneElo(const char* datei, const std::atomic<bool>* stop) {
    Elo_t elo;
    PgnLeser_t leser;
    if (!leser.oeffne(datei))
        return elo;
    std::unordered_map<std::string, int> index;
    std::vector<Spieler_t> spieler;
    struct Begegnung_t { int w, s; double punkteWeiss; };
    std::vector<Begegnung_t> partien;
    // Gives each name a dense index into spieler. The size is taken before the new element is
    // appended, so the map and the vector stay in step; a known name keeps its old number.
    const auto nummer = [&](const std::string& name) {
        const auto [it, neu] = index.emplace(name, int(spieler.size()));
        if (neu)
            spieler.emplace_back();
        return it->second;
    };
    std::vector<Zug> zuege;
    PgnTags tags;
    while (leser.liesPartie(zuege, tags)) {
        if (stop && stop->load(std::memory_order_relaxed))
            return elo;
        const std::string& r = tags["Result"];
        if (r == "*")
            continue;
        const int w = nummer(tags["White"]);
        const int s = nummer(tags["Black"]);
        // Two points are shared per game, so a draw can be counted in whole numbers; the factor
        // 0.5 in the loop below turns them back into a score share. Any result other than the two
        // wins counts as a draw here.
        const double pw = r == "1-0" ? 2 : r == "0-1" ? 0 : 1;
        spieler[w].punkte += pw;
        spieler[s].punkte += 2 - pw;
        ++spieler[w].partien;
        ++spieler[s].partien;
        partien.push_back({w, s, pw});
    }
    if (spieler.empty())
        return elo;
    // o is the mean's distance from 2000 after the previous round. vorher starts far above the
    // largest possible squared correction, 200 * 200 = 40000, so the first round cannot end the
    // loop for lack of progress.
    double o = 0, vorher = 123456789;
    for (;;) {
        // The opponent sums are completed for all games before any rating changes. Updating inside
        // this loop would make the outcome depend on the order of the games.
        for (const Begegnung_t& b : partien) {
            spieler[b.w].gegnerSumme += spieler[b.s].wertung;
            spieler[b.s].gegnerSumme += spieler[b.w].wertung;
        }
        double maxC2 = 0, summe = 0;
        for (Spieler_t& p : spieler) {
            // partien is at least 1 here, because a player gets an index only together with a
            // counted game.
            const double anteil = p.punkte * 0.5 / p.partien;
            const double e = 1 / (1 + std::pow(10.0, (p.wertung - p.gegnerSumme / p.partien) / -400));
            // The correction is the gap between the real and the expected score share, times 200.
            // A player with 75 percent against opponents of his own average rating expects 0.5 and
            // gains (0.75 - 0.5) * 200 = 50 points, less the shift o.
            const double c = (anteil - e) * 200;
            p.wertung += c - o;
            maxC2 = std::max(maxC2, c * c);
            summe += p.wertung;
            p.gegnerSumme = 0;
        }
        // The shift is applied in the next round, which keeps the ratings from drifting as a
        // whole; differences between players are unaffected by it.
        o = summe / double(spieler.size()) - 2000;
        // Goes on while the largest correction exceeds 0.1 points (squared 0.01) and its square
        // has shrunk by more than 0.5 percent. The second test is needed for players who won or
        // lost all their games: their expected share never reaches 1 or 0, so their corrections
        // fade very slowly.
        if (maxC2 > 0.01 && maxC2 < vorher * 0.995)
            vorher = maxC2;
        else
            break;
    }
    for (const auto& [name, i] : index)
        elo.wertung[name] = int(spieler[std::size_t(i)].wertung);
    for (const Begegnung_t& b : partien) {
        // Truncated in the same way as the stored ratings, so the bounds match the values
        // fuegePgnHinzu compares them with.
        const double rw = int(spieler[std::size_t(b.w)].wertung), rs = int(spieler[std::size_t(b.s)].wertung);
        elo.oben = std::max(elo.oben, std::max(rw, rs));
        elo.unten = std::max(elo.unten, std::min(rw, rs));
    }
    return elo;
}

void meldeOeffnungsfehler(const char* text, const char* datei, std::FILE* ziel = stderr) {
    std::fprintf(ziel, "%s%s\n", text, datei);
    std::fflush(ziel);
}

// A folder opens for reading like a file and then reads as empty.
bool istOrdner(std::FILE* f) {
    struct stat info;
    return fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Merges the sums into the entry for the same move at this position, or adds an entry if there is
// none. A locked collection still updates the moves it knows but takes in no new ones, so its set
// of positions and moves stays fixed.
void BuchSammlung_t::addiere(std::uint64_t schluessel, const Zugstatistik_t& werte) {
    const auto [anfang, ende] = statistik.equal_range(schluessel);
    for (auto it = anfang; it != ende; ++it) {
        if (gleicherZug(it->second.zug, werte.zug)) {
            it->second.summeWx += werte.summeWx;
            it->second.summeWxx += werte.summeWxx;
            it->second.summeW += werte.summeW;
            return;
        }
    }
    if (gesperrt)
        return;
    // Just the sums and the move are taken over; the rating fields and the besucht mark keep their
    // defaults, as they are worked out when the book is written.
    Zugstatistik_t neu;
    neu.summeWx = werte.summeWx;
    neu.summeWxx = werte.summeWxx;
    neu.summeW = werte.summeW;
    neu.zug = werte.zug;
    // The end of the equal range serves as the hint, which places the new move beside the others
    // of its position without a second search.
    statistik.emplace_hint(ende, schluessel, neu);
}

// Replays one game and, if it is long enough and not seen before, adds its first moves to the
// statistics. The replay finishes before anything is stored, so a rejected game leaves no trace.
// ueberraschung is from White's view; false means the game was not counted.
bool BuchSammlung_t::fuegePartieHinzu(const std::vector<Zug>& zuege, const Stellung_t& start, double ueberraschung,
                                      double gewicht) {
    struct Schritt_t { std::uint64_t normalSchluessel; Zug normalZug; bool weiss; };
    std::vector<Schritt_t> schritte;
    schritte.reserve(zuege.size());
    std::vector<std::uint64_t> schluessel;  // real hash keys: the start, then after each move
    schluessel.reserve(zuege.size() + 1);

    Buchstellung_t p;
    p.setze(start);
    schluessel.push_back(p.ks.schluessel);
    std::uint64_t signatur = p.ks.schluessel;
    unsigned e = 0;
    std::size_t zaehlt = zuege.size();
    // A single undo record is reused for every move, since the replay never takes a move back.
    std::vector<Buchzug_t> gemacht(1);
    for (std::size_t k = 0; k < zuege.size(); ++k) {
        const bool weiss = p.s.amZug == Weiss;
        // The key and the normalised move must be taken before the move is made: they describe the
        // position in which it was chosen, and p changes with the next call.
        const Schritt_t schritt{p.schluessel(), p.normal(zuege[k]), weiss};
        if (!macheBuchzug(p, zuege[k], gemacht[0])) {
            zaehlt = k;  // the reader replays legal moves only; stop at any other
            break;
        }
        schluessel.push_back(p.ks.schluessel);
        // A position repeated four plies later: the game runs in circles.
        if (k >= 4 && schluessel[k + 1] == schluessel[k - 3]) {
            // Cuts the game inside the circle. If the position after move index 40 equals the one
            // after index 36, zaehlt becomes 39 and indexes 0 to 38 count, which is still enough
            // for the minimum of 33.
            zaehlt = k - 1;
            break;
        }
        if (weiss)
            ++e;
        // Each key is rotated by the number of White moves made so far, so the signature depends
        // on when a position arose and not just on which positions occurred. It runs over the
        // whole replayed game, beyond the part that enters the statistics: two games with the same
        // opening but different continuations are both counted.
        signatur ^= rotiereLinks(p.ks.schluessel, e);
        schritte.push_back(schritt);
    }
    // The length is tested after the cut, so a game that circles early is too short however many
    // moves were played. Such a game is not entered in signaturen either.
    if (zaehlt < std::size_t(MinPartieLaenge) || signaturen.count(signatur))
        return false;
    signaturen.insert(signatur);
    const std::size_t n = std::min<std::size_t>(zaehlt, MaxPartieZuege);
    for (std::size_t i = 0; i < n; ++i) {
        const Schritt_t& s = schritte[i];
        // Turns White's surprise into the mover's view. With weight 1, a White win between equals
        // has surprise 1: White's moves are credited with +1 and Black's with -1.
        const double x = s.weiss ? ueberraschung * gewicht : -ueberraschung * gewicht;
        Zugstatistik_t werte;
        werte.summeWx = gewicht * x;
        werte.summeWxx = gewicht * x * x;
        werte.summeW = gewicht;
        werte.zug = s.normalZug;
        addiere(s.normalSchluessel, werte);
    }
    return true;
}

// Adds the usable games of a PGN file, each weighted by wert in thousandths. With calcElo the file
// is read twice, first for ratings computed from its own results and then for the moves. *partien
// counts the games read, including those skipped afterwards, and false is returned when the file
// does not open or the reader reports an error.
bool BuchSammlung_t::fuegePgnHinzu(const char* datei, unsigned wert, bool calcElo, const std::atomic<bool>* stop,
                                   long* partien) {
    long gelesen = 0;
    if (partien)
        *partien = 0;
    PgnLeser_t leser;
    if (!leser.oeffne(datei))
        return false;
    const auto gestoppt = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    Elo_t elo;
    // A stop during this pass gives back an empty result, but the loop below tests the same flag
    // before it reads a game, so those missing ratings are not used.
    if (calcElo)
        elo = berechneElo(datei, stop);
    std::vector<Zug> zuege;
    PgnTags tags;
    int ergebnis = 0, weissElo = 0, schwarzElo = 0;
    std::string fen;
    // A stop ends the import between two games: each game is added whole or not at all.
    while (!gestoppt() && leser.liesGefiltertePartie(zuege, &tags, &ergebnis, &fen, &weissElo, &schwarzElo, -1)) {
        if (partien)
            *partien = ++gelesen;
        const auto term = tags.find("Termination");
        if (term != tags.end() && term->second == "time")
            continue;
        if (ergebnis == ErgebnisAnderes)
            continue;
        // Result from White's view: 1, 0 or -1, the same scale as 2 * erwartet - 1 below.
        const double r = ergebnis == ErgebnisWeiss ? 1 : ergebnis == ErgebnisSchwarz ? -1 : 0;
        // A missing rating (no tag, "" or "?") says nothing about the
        // players: the game counts as one between equals, so its surprise
        // stays within [-1, 1] like every other.
        double t = weissElo > 0 && schwarzElo > 0 ? double(weissElo) - double(schwarzElo) : 0;
        double x = 1;
        if (calcElo) {
            const double ew = elo.wertung[tags["White"]];
            const double es = elo.wertung[tags["Black"]];
            t = ew - es;
            // The span over which the weight fades, at least 400 points. With oben = 2300 it is
            // max(300, 400) = 400; with unten = 2100 a loser rated 1900 gives (1900 - 2100 + 400)
            // / 400 = 0.5, one at 2100 or more the full weight 1, and one at 1700 or less drops
            // the game. For a draw the average of both ratings stands in for the loser's.
            const double a = std::max(elo.oben - 2000, 400.0);
            const double verlierer = r > 0 ? es : r < 0 ? ew : (ew + es) / 2;
            x = std::min((verlierer - elo.unten + a) / a, 1.0);
            if (x <= 0)
                continue;
        }
        // A win by a side more than 400 points stronger is what the ratings predict and says
        // little about the opening. A draw or a loss by that side still counts.
        if ((r > 0 && t > 400) || (r < 0 && t < -400))
            continue;
        // Surprise is the result minus the expected result. If White is 200 points stronger,
        // erwartet is about 0.76 and the expected result 0.52, so a win gives about 0.48, a draw
        // -0.52 and a loss -1.52.
        const double erwartet = 1 / (1 + std::pow(10.0, -t / 400));
        const double s = r - (2 * erwartet - 1);
        const double w = wert * 0.001 * x;
        // Spares the replay of games that are too short from the start; fuegePartieHinzu repeats
        // the test because a repetition may shorten the game further.
        if (zuege.size() >= std::size_t(MinPartieLaenge))
            (void)fuegePartieHinzu(zuege, leser.startStellung(), s, w);
    }
    return leser.ok();
}

// Reads lines of move, score and FEN, as sucheStellungen writes them, and adds each as one
// observation of weight wert / 1000. Lines that do not parse, hold an invalid position or name an
// illegal move are skipped without a message. There is no check for duplicates, so adding the same
// file twice counts it twice.
bool BuchSammlung_t::fuegeStellungenHinzu(const char* datei, unsigned wert) {
    std::FILE* f = std::fopen(datei, "r");
    if (!f) {
        // The literal is split after \xD6 because a hex escape takes in all hex digits that
        // follow, and the next letters are f.
        meldeOeffnungsfehler("Fehler beim \xD6" "ffnen der Datei ", datei, fehlerZiel);
        return false;
    }
    if (istOrdner(f)) {
        std::fclose(f);
        meldeOeffnungsfehler("info string book addpos: not a file but a folder: ", datei, fehlerZiel);
        return false;
    }
    const double w = wert * 0.001;
    char zeile[512];
    while (std::fgets(zeile, sizeof zeile, f)) {
        const std::size_t laenge = std::strlen(zeile);
        if (laenge > 0 && zeile[laenge - 1] != '\n' && !std::feof(f)) {
            // A line longer than any "makepos" line: drop the rest of it.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        char zugText[9];
        int score = 0, gelesen = 0;
        // %n stores how far the scan got but is not counted in the return value, so 2 means that
        // both move and score were read. gelesen then marks where the FEN begins.
        if (std::sscanf(zeile, "%8s %d%n", zugText, &score, &gelesen) != 2)
            continue;
        char fen[92];
        std::snprintf(fen, sizeof fen, "%s", zeile + gelesen);
        fen[std::strcspn(fen, "\r\n")] = 0;
        Partie_t partie;
        Knoteninfo_t k;
        if (!setzePartie(partie, k, fen))
            continue;
        const Zug z = liesZug(partie.stellung, zugText);
        // The move text is checked against the position of its own line; this keeps entries out of
        // the table that could not be replayed when the book is written.
        if (!istLegal(partie.stellung, k, z))
            continue;
        // The score is from the view of the side to move, which is the side
        // that makes the move: the statistics' own view, whatever the colour.
        const double v = 2 / (1 + std::pow(10.0, score * 110.0 / 1000 / -400)) - 1;
        Buchstellung_t p;
        p.setze(partie.stellung);
        Zugstatistik_t werte;
        // v lies between -1 and 1, with 1000 score units taken as 110 rating points: score 0 gives
        // 0, score 1000 gives 2 / (1 + 10^-0.275) - 1, about 0.31. It is thus on the same scale as
        // a game's result and can share an entry with games.
        werte.summeWx = v * w;
        werte.summeWxx = v * v * w;
        werte.summeW = w;
        werte.zug = p.normal(z);
        addiere(p.schluessel(), werte);
    }
    std::fclose(f);
    return true;
}

// ---- writing the book ------------------------------------------------------

void BuchSammlung_t::bewerte(Buchstellung_t& p, Zugstatistik_t& vater, int tiefe) {
    // Rates the moves of a position depth first and blends what the replies show into vater, the
    // move that led here. The recursion comes before a move's own rating because it changes that
    // move's sums. A position reached again by transposition is not rated twice, but its figures
    // still flow into the new vater.
    const auto [anfang, ende] = statistik.equal_range(p.schluessel());
    if (anfang == ende)
        return;
    if (!anfang->second.besucht) {
        for (auto it = anfang; it != ende; ++it) {
            Zugstatistik_t& e = it->second;
            // Marked before the descent: a line that returns to this position finds the mark and
            // stops there, where it would otherwise recurse around the cycle.
            e.besucht = 1;
            Buchzug_t r;
            // At the depth limit, or when a key collision yields a move that is not legal here,
            // the entry is rated from its own sums alone.
            if (tiefe + 1 < MaxBuchTiefe && macheBuchzug(p, p.normal(e.zug), r)) {
                bewerte(p, e, tiefe + 1);
                nimmBuchzugZurueck(p, r);
            }
            if (e.summeW > 0) {
                // The error shrinks with the square root of the weight: 100 games give 0.1, 400
                // games 0.05.
                e.fehler = float(1 / std::sqrt(e.summeW));
                e.mittel = float(e.summeWx / e.summeW);
                float q = (e.mittel + 1) * 0.5f;
                // Maps the mean from [-1, 1] to a score share and keeps it away from 0 and 1,
                // where the logarithm below would be infinite. The limits 1/11 and 10/11
                // correspond to -400 and +400 rating points.
                q = std::clamp(q, 1.0f / 11, 10.0f / 11);
                // Rating points of the score share plus a small bonus for weight. An even score
                // over 300 games gets 5 * ln(300), about 28.5; ten times the weight adds about
                // 11.5 points.
                e.bewertung = float(5 * std::log(e.summeW) - 400 * std::log10(1 / double(q) - 1));
            } else {
                // No weight, no evidence: never above a move with some.
                e.fehler = 1e30f;
                e.mittel = 0;
                e.bewertung = -1e30f;
            }
        }
    }
    // The move with the best mean is the yardstick for its siblings; on a tie the earlier entry
    // stays.
    auto t = anfang;
    for (auto it = anfang; it != ende; ++it)
        if (it->second.mittel > t->second.mittel)
            t = it;
    double b = 0, d = 0, q = 0;
    if (std::next(anfang) == ende) {
        b = anfang->second.summeW;
        d = anfang->second.summeWx;
        q = anfang->second.summeWxx;
    } else {
        const Zugstatistik_t& bt = t->second;
        for (auto it = anfang; it != ende; ++it) {
            const Zugstatistik_t& e = it->second;
            double faktor = 1;
            if (it != t) {
                // A move's share falls linearly from 1 at the best mean to 0 at a third of the
                // combined error. With 100 games each the combined error is about 0.141: a gap of
                // 0.02 leaves a factor of about 0.58, and a gap above 0.047 drops the move. The
                // negated comparison also drops a NaN.
                const double nenner = std::sqrt(double(bt.fehler) * bt.fehler + double(e.fehler) * e.fehler);
                faktor = std::min(1.0, 1 - 3 * (double(bt.mittel) - e.mittel) / nenner);
                if (!(faktor > 0))
                    continue;
            }
            b += faktor * e.summeW;
            d += faktor * e.summeWx;
            q += faktor * e.summeWxx;
        }
    }
    // Replies that together do not exceed the threshold weight are too thin to correct the parent
    // move, whose sums then stay as collected.
    const double c = gewichtSchwelle;
    if (!(b > c))
        return;
    // dd is the share of the parent's own results, ee that of the replies. With b just above c dd
    // is capped at 1, with b = 2c it is 1.1 / 2.1 + 0.1, about 0.62, and for very large b it
    // approaches 0.1: the better the replies are covered, the more they decide.
    double dd = 1.1 * c / (0.10000000000000009 * c + b) + 0.1, ee = 0;
    if (dd > 1)
        dd = 1;
    else
        ee = 1 - dd;
    const double g = vater.summeW;
    const double nenner = g * dd + b * ee;
    // Happens when the parent has no weight and the replies get no share; dividing would give NaN.
    if (nenner == 0)
        return;
    // The factor h keeps vater.summeW unchanged while the mean becomes the mix of both sources.
    // The replies' sum is subtracted because it is from the opponent's view; squares have no sign
    // and are added. With c = 300, g = b = 600, a parent sum of 60 and a reply sum of 120, h is 1
    // and the new sum is 0.624 * 60 - 0.376 * 120, about -7.7.
    const double h = g / nenner;
    vater.summeWx = h * (dd * vater.summeWx - ee * d);
    vater.summeWxx = h * (dd * vater.summeWxx + ee * q);
}

// Prints the moves of a position with their subtrees and returns how many were written. Needs the
// ratings from bewerte and cleared besucht marks. A position already printed elsewhere returns 0,
// so a transposition ends at the move that reaches it and its continuation appears once in the
// file.
long BuchSammlung_t::schreibeBaum(Buchstellung_t& p, Dateischreiber_t& aus, int tiefe, double breite) {
    if (tiefe >= MaxBuchTiefe)
        return 0;
    const auto [anfang, ende] = statistik.equal_range(p.schluessel());
    if (anfang == ende || anfang->second.besucht)
        return 0;
    std::vector<Zugstatistik_t*> behalten;
    for (auto it = anfang; it != ende; ++it) {
        // The mark is set on every move, including those below the threshold, because the test
        // above looks at the first entry, which may be one that is not kept.
        it->second.besucht = 1;
        if (it->second.summeW >= gewichtSchwelle)
            behalten.push_back(&it->second);
    }
    // Best move first; the stable sort leaves equally rated moves in table order, so the same
    // collection gives the same file.
    std::stable_sort(behalten.begin(), behalten.end(),
                     [](const Zugstatistik_t* a, const Zugstatistik_t* b) { return a->bewertung > b->bewertung; });
    long zuege = 0;
    bool erster = true;
    for (const Zugstatistik_t* e : behalten) {
        const Zug z = p.normal(e->zug);
        char text[8];
        // The text is made before the move, while p.s is still the position it is played in.
        schreibeZug(p.s, z, text);
        Buchzug_t r;
        if (!macheBuchzug(p, z, r))
            continue;  // a key collision; a book holds legal moves only
        // Distance from the lower edge of the width. With breite = 50, the best move has dj = 50
        // and weight 99, a move 20 points behind has dj = 30 and weight int(59.4) = 59, and one 50
        // or more points behind gets 0 but is still written.
        const double dj = double(e->bewertung) - double(behalten[0]->bewertung) + breite;
        const double roh = 99 * dj / breite;
        const int gewicht = roh > 0 ? int(std::min(roh, 99.0)) : 0;
        if (!erster) {
            // The first move continues its parent's line; each alternative starts a new one. A
            // move with its weight fills 6 + 3 + 1 = 10 columns, so 10 blanks per ply put
            // alternatives under each other.
            aus.schreibe("\n");
            aus.schreibe(std::string(std::size_t(10 * tiefe), ' '));
        }
        erster = false;
        aus.formatiere("%6s%3d ", text, gewicht);
        ++zuege;
        // The replies get a narrower width the further this move is behind the best one. The lower
        // bound keeps the width positive, which the division by breite needs, even where dj is
        // negative.
        zuege += schreibeBaum(p, aus, tiefe + 1, std::max(dj, minKindBreite));
        nimmBuchzugZurueck(p, r);
        // Closes the subtree of this move, also when it is empty.
        aus.schreibe(" *");
    }
    return zuege;
}

// Rates the collection from the chosen start positions, then writes it. schwelle is in thousandths
// of a game, breite in rating points. Rating changes the sums in place. False means that no new
// book was completed, and the reason has been reported.
bool BuchSammlung_t::schreibeBuch(const char* datei, int schwelle, int breite, bool chess960) {
    // A width of 0 or less would divide by zero; 1 keeps only the best move weighted.
    if (breite <= 0)
        breite = 1;
    gewichtSchwelle = schwelle * 0.001;
    // Smallest width for replies: 3 points in general, half the width below that, so breite = 2
    // gives 1 and breite = 1 gives 0.5.
    minKindBreite = std::max(breite < 3 ? breite / 2.0 : 3.0, 0.5);
    // The classical start position, or every Chess960 start position (the
    // classical one is number 518) the collection has moves for, each tree
    // after a "startpos N" of its own.
    std::vector<std::pair<unsigned, Stellung_t>> starts;
    if (!chess960) {
        Stellung_t grund;
        setzeGrundstellung(grund);
        starts.emplace_back(0u, grund);
    } else {
        for (unsigned n = 0; n < 960; ++n) {
            Partie_t partie;
            Knoteninfo_t k;
            setzePartie960(partie, k, n);
            Buchstellung_t p;
            p.setze(partie.stellung);
            if (statistik.count(p.schluessel()))
                starts.emplace_back(n, partie.stellung);
        }
    }
    for (auto& [k, e] : statistik)
        e.besucht = 0;
    // All trees are rated before the first is printed, because they share one table and a position
    // may be reachable from several starts. The root has no move leading to it, so bewerte gets a
    // throwaway entry as its parent.
    for (const auto& [n, start] : starts) {
        Buchstellung_t p;
        p.setze(start);
        Zugstatistik_t wurzel;
        bewerte(p, wurzel, 0);
    }
    // Without this second reset schreibeBaum would take each rated position for one already
    // printed and write nothing there.
    for (auto& [k, e] : statistik)
        e.besucht = 0;
    Dateischreiber_t aus(datei);
    long zuege = 0;
    for (const auto& [n, start] : starts) {
        Buchstellung_t p;
        p.setze(start);
        // The line break is needed just between trees; before the first written move there is
        // nothing to separate.
        if (chess960)
            aus.formatiere("%sstartpos %u\n", zuege ? "\n" : "", n);
        zuege += schreibeBaum(p, aus, 0, breite);
    }
    // A book without a move would replace a good one with nothing: the
    // file stays as it was and the collection is kept for another try.
    if (zuege == 0) {
        aus.verwerfe();
        std::fprintf(fehlerZiel, "info string book write: no move has the threshold weight of %g games; %s not written\n",
                     gewichtSchwelle, datei);
        std::fflush(fehlerZiel);
        return false;
    }
    aus.schreibe(" * -1\n");
    if (aus.schliesse())
        return true;
    meldeOeffnungsfehler(aus.meldung().c_str(), "", fehlerZiel);
    return false;
}

// ---- memory file -----------------------------------------------------------

bool BuchSammlung_t::schreibeSpeicher(const char* datei) const {
    // Writes the raw bytes in this order: lock byte, threshold, minimum width and signature count
    // (25 bytes), the signatures, the statistics count, then fixed-size records. Numbers keep the
    // byte order of the machine. liesSpeicher relies on the same order and offsets, so both must
    // be changed together.
    Dateischreiber_t f(datei);
    const auto roh = [&f](const void* daten, std::size_t n) {
        f.schreibe(std::string_view(static_cast<const char*>(daten), n));
    };
    roh(&gesperrt, 1);
    roh(&gewichtSchwelle, 8);
    roh(&minKindBreite, 8);
    const std::uint64_t n = signaturen.size();
    roh(&n, 8);
    for (const std::uint64_t s : signaturen)
        roh(&s, 8);
    const std::uint64_t m = statistik.size();
    roh(&m, 8);
    for (const auto& [k, e] : statistik) {
        // Fields are copied one by one into a zeroed block, so neither the struct's layout nor its
        // padding reaches the file, and unused bytes are always 0.
        unsigned char satz[SpeicherSatzGroesse] = {};
        std::memcpy(satz, &k, 8);
        std::memcpy(satz + 8, &e.summeWx, 8);
        std::memcpy(satz + 16, &e.summeWxx, 8);
        std::memcpy(satz + 24, &e.summeW, 8);
        std::memcpy(satz + 32, &e.bewertung, 4);
        std::memcpy(satz + 36, &e.mittel, 4);
        std::memcpy(satz + 40, &e.fehler, 4);
        std::memcpy(satz + 44, &e.zug, 4);
        satz[48] = e.besucht;
        roh(satz, SpeicherSatzGroesse);
    }
    if (f.schliesse())
        return true;
    meldeOeffnungsfehler(f.meldung().c_str(), "", fehlerZiel);
    return false;
}

// Counterpart of schreibeSpeicher. Each failure reports its reason, closes the file and returns
// before the members are touched; the two tables are moved in and the settings copied at the very
// end.
bool BuchSammlung_t::liesSpeicher(const char* datei) {
    // Read into a new collection: a missing or broken file must not cost
    // the one there is.
    BuchSammlung_t neu;
    const auto scheitern = [&](std::FILE* f, const char* grund) {
        std::fprintf(fehlerZiel, "info string book readmem: file %s: %s\n", datei, grund);
        std::fflush(fehlerZiel);
        if (f)
            std::fclose(f);
        return false;
    };
    std::FILE* f = std::fopen(datei, "rb");
    if (!f)
        return scheitern(nullptr, std::strerror(errno));
    if (istOrdner(f))
        return scheitern(f, "a folder, not a memory file");
    if (std::fseek(f, 0, SEEK_END) != 0)
        return scheitern(f, "cannot seek");
    const long groesse = std::ftell(f);
    std::rewind(f);
    if (groesse < 0)
        return scheitern(f, "cannot seek");
    // Counts the bytes not yet consumed; each count field is compared with it before its loop
    // starts.
    std::uint64_t rest = std::uint64_t(groesse);
    std::uint8_t sperre = 0;
    double schwelle = 0, breite = 0;
    std::uint64_t n = 0;
    if (rest < 25 || std::fread(&sperre, 1, 1, f) != 1 || std::fread(&schwelle, 8, 1, f) != 1 ||
        std::fread(&breite, 8, 1, f) != 1 || std::fread(&n, 8, 1, f) != 1)
        return scheitern(f, "shorter than its header (25 bytes expected)");
    rest -= 25;
    // Counts are checked against the bytes that are really there before
    // anything is allocated or read.
    if (n > rest / 8)
        return scheitern(f, "signature count larger than the file");
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t s;
        if (std::fread(&s, 8, 1, f) != 1)
            return scheitern(f, "truncated signatures");
        neu.signaturen.insert(s);
    }
    // Cannot overflow or fall below zero, since n was limited to rest / 8. Testing n * 8 > rest
    // instead could wrap for a huge n and let it through.
    rest -= n * 8;
    std::uint64_t m = 0;
    if (rest < 8 || std::fread(&m, 8, 1, f) != 1)
        return scheitern(f, "statistics count missing");
    rest -= 8;
    if (m > rest / SpeicherSatzGroesse)
        return scheitern(f, "statistics count larger than the file");
    for (std::uint64_t i = 0; i < m; ++i) {
        unsigned char satz[SpeicherSatzGroesse];
        if (std::fread(satz, SpeicherSatzGroesse, 1, f) != 1)
            return scheitern(f, "truncated statistics");
        std::uint64_t k;
        Zugstatistik_t e;
        std::memcpy(&k, satz, 8);
        std::memcpy(&e.summeWx, satz + 8, 8);
        std::memcpy(&e.summeWxx, satz + 16, 8);
        std::memcpy(&e.summeW, satz + 24, 8);
        std::memcpy(&e.bewertung, satz + 32, 4);
        std::memcpy(&e.mittel, satz + 36, 4);
        std::memcpy(&e.fehler, satz + 40, 4);
        std::memcpy(&e.zug, satz + 44, 4);
        e.besucht = satz[48];
        // The records come in the order in which the table was walked, so the end is the fitting
        // hint.
        neu.statistik.emplace_hint(neu.statistik.end(), k, e);
    }
    std::fclose(f);
    statistik = std::move(neu.statistik);
    signaturen = std::move(neu.signaturen);
    gesperrt = sperre;
    gewichtSchwelle = schwelle;
    minKindBreite = breite;
    return true;
}

// ---- searching listed positions --------------------------------------------

bool sucheStellungen(Sucher_t& sucher, const char* eingabe, const char* ausgabe, std::int64_t knoten, int hash,
                     const std::atomic<bool>* stop) {
    // Searches each listed position that is likely enough and writes one line of move, score and
    // FEN for it. The checks that can refuse the job come before the output is opened, and each
    // early return closes the input.
    std::FILE* ein = std::fopen(eingabe, "r");
    if (!ein) {
        meldeOeffnungsfehler("Fehler beim \xD6" "ffnen von ", eingabe);
        return false;
    }
    if (istOrdner(ein)) {
        std::fclose(ein);
        std::fprintf(stderr, "info string book makepos: %s is a folder, not a list of positions\n", eingabe);
        return false;
    }
    if (selbeDatei(eingabe, ausgabe)) {
        std::fclose(ein);
        std::fprintf(stderr, "info string book makepos: output file %s is the input file\n", ausgabe);
        return false;
    }
    // Each finished line goes to the file at once (a killed run keeps it in
    // the temporary file); the output replaces the old one only when complete.
    Dateischreiber_t aus(ausgabe);
    if (!aus.offen()) {
        std::fclose(ein);
        std::fprintf(stderr, "%s\n", aus.meldung().c_str());
        return false;
    }
    Optionen_t optionen(UciOptionen);
    char befehl[64];
    // The own book is switched off below so that each move comes from a search and not from a
    // book, which would feed old book moves into the new statistics.
    std::snprintf(befehl, sizeof befehl, "setoption name Hash value %d", hash);
    (void)optionen.setze(befehl);
    (void)optionen.setze("setoption name OwnBook value false");
    const auto gestoppt = [stop] { return stop && stop->load(std::memory_order_relaxed); };

    long gesucht = 0;
    char zeile[512];
    while (!gestoppt() && std::fgets(zeile, sizeof zeile, ein)) {
        // A full buffer without a line break means that the line goes on; its rest is skipped so
        // that it is not read as a line of its own.
        if (std::strlen(zeile) == sizeof zeile - 1 && zeile[sizeof zeile - 2] != '\n') {
            int c;
            while ((c = std::fgetc(ein)) != EOF && c != '\n') {
            }
        }
        char* ende = nullptr;
        const double wahrscheinlichkeit = std::strtod(zeile, &ende);
        // Skips lines without a leading number and positions with a probability below 0.001. The
        // negated comparison rejects NaN as well, which strtod accepts as a number.
        if (ende == zeile || !(wahrscheinlichkeit >= 0.001))
            continue;
        char fen[99];
        std::snprintf(fen, sizeof fen, "%s", ende);
        fen[std::strcspn(fen, "\r\n")] = 0;
        Partie_t partie;
        Knoteninfo_t k;
        if (!setzePartie(partie, k, fen))
            continue;
        int ergebnis = 0;
        // A finished game has no move to search.
        if (partieEnde(partie.stellung, k, ergebnis))
            continue;
        const int remis = remisArt(partie, k.schluessel, true);
        if (remis == DreifachWiederholt || remis == ZuWenigMaterial || remis == FuenfzigZuege)
            continue;
        Suchparameter_t parameter;
        // The clock counts nodes here: a budget of 5 * knoten for five moves leaves about knoten
        // for this position.
        parameter.eigeneZeit = 5 * knoten;
        parameter.movestogo = 5;
        parameter.knotenModus = true;
        Suchgrenzen_t grenzen;
        grenzen.setze(parameter);
        TestAusgabe_t test;
        sucher.warteBisFertig();
        // On the searcher's own thread, so a stop is seen while it searches.
        sucher.starte(partie, optionen, 0, grenzen, test);
        while (sucher.beschaeftigt()) {
            if (gestoppt()) {
                sucher.stoppe();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A search cut short is left out: its move and score would come from fewer nodes than the
        // others.
        if (gestoppt())
            break;
        ++gesucht;
        char zug[8];
        schreibeZug(partie.stellung, test.bester, zug);
        // No blank stands between score and FEN because fen still begins with the one that
        // followed the probability. fuegeStellungenHinzu splits the line at the same place.
        aus.formatiere("%s %d%s\n", zug, test.letzterScore, fen);
        if (!aus.leere())
            break;
    }
    // Must be asked before fclose, as the stream may not be used afterwards. fgets returns null
    // both at the end and on an error, and a partial list must not pass for a complete one.
    const bool lesefehler = std::ferror(ein) != 0;
    std::fclose(ein);
    if (gestoppt()) {
        aus.verwerfe();
        std::fprintf(stderr, "info string book makepos stopped after %ld positions; %s not written\n", gesucht,
                     ausgabe);
        return false;
    }
    if (lesefehler) {
        aus.verwerfe();
        std::fprintf(stderr, "info string book makepos: error reading %s; %s not written\n", eingabe, ausgabe);
        return false;
    }
    if (!aus.schliesse()) {
        std::fprintf(stderr, "%s\n", aus.meldung().c_str());
        return false;
    }
    return true;
}

// ---- the "book" command ----------------------------------------------------

namespace {

constexpr long long MaxWert = 1000000;  // "value": at most a thousand games' weight per game

const char* ueberspringeLeer(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// The file argument: from the first non-blank up to the first of the
// follow-up keywords (or the line end), trailing blanks removed. False when
// the name is longer than a file name may be here: cutting it would name a
// different file.
bool dateiArgument(const char* text, std::initializer_list<const char*> folge, std::string& datei) {
    // The earliest keyword ends the name, whatever order the options come in. A name may contain
    // blanks, but not one of the keywords with its surrounding blanks.
    const char* anfang = ueberspringeLeer(text);
    const char* ende = anfang + std::strlen(anfang);
    for (const char* f : folge) {
        const char* t = std::strstr(anfang, f);
        if (t && t < ende)
            ende = t;
    }
    while (ende > anfang && (ende[-1] == ' ' || ende[-1] == '\t' || ende[-1] == '\r' || ende[-1] == '\n'))
        --ende;
    datei.assign(anfang, ende);
    if (datei.size() > MaxDateiname) {
        std::fprintf(stderr, "info string book: file name longer than %zu characters\n", MaxDateiname);
        return false;
    }
    return true;
}

// The number after a keyword ("threshold", ...), or the default.
long long zahlNach(const char* text, const char* muster, long long vorgabe) {
    const char* f = std::strstr(text, muster);
    if (!f)
        return vorgabe;
    char format[64];
    // Builds a scan format such as " width %lld" from the keyword. Text after the keyword that is
    // not a number leaves the default in force.
    std::snprintf(format, sizeof format, "%s%%lld", muster);
    long long w = vorgabe;
    return std::sscanf(f, format, &w) == 1 ? w : vorgabe;
}

// " value V": a whole number 1..MaxWert (default 1000). A negative value
// would wrap, 0 would give weightless statistics: both are refused.
bool wertNach(const char* text, const char* befehl, unsigned& wert) {
    wert = 1000;
    const char* f = std::strstr(text, " value ");
    if (!f)
        return true;
    const char* zahl = ueberspringeLeer(f + 7);
    char* ende = nullptr;
    errno = 0;
    const long long w = std::strtoll(zahl, &ende, 10);
    // The number must be followed by a blank or the end, so "1.5" and "12x" are refused and not
    // read as 1 and 12.
    const bool ganz = ende != zahl && (*ende == 0 || *ende == ' ' || *ende == '\t' || *ende == '\r');
    if (!ganz || errno == ERANGE || w < 1 || w > MaxWert) {
        const std::size_t n = std::strcspn(zahl, " \t\r\n");
        std::fprintf(stderr, "info string book %s: value must be a whole number from 1 to %lld, not \"%.*s\"\n",
                     befehl, MaxWert, int(n), zahl);
        return false;
    }
    wert = unsigned(w);
    return true;
}

bool endetMit(const char* text, const char* ende) {
    const std::size_t a = std::strlen(text), b = std::strlen(ende);
    return a >= b && !std::strcmp(text + a - b, ende);
}

void ohneSammlung(const std::string& befehl) {
    std::fprintf(stderr, "info string book %s: no collection (book add, addpos or readmem first)\n", befehl.c_str());
}

}  // namespace

// Runs one "book" line. Sub-commands that need a collection report when there is none, while add
// and addpos create it. Results for the user go to ausgabe, errors to stderr, and a bad argument
// leaves the collection as it was.
void buchBefehl(const char* zeile, std::unique_ptr<BuchSammlung_t>& sammlung, Ausgabe_t& ausgabe,
                const std::atomic<bool>& stop) {
    const char* p = ueberspringeLeer(zeile);
    if (std::strncmp(p, "book", 4) != 0)
        return;
    p = ueberspringeLeer(p + 4);
    // The sub-command is the first word, so a file name holding "lock" or
    // "delete" is never taken for a command.
    std::size_t laenge = 0;
    while (p[laenge] && p[laenge] != ' ' && p[laenge] != '\t' && p[laenge] != '\r' && p[laenge] != '\n')
        ++laenge;
    const std::string befehl(p, laenge);
    const char* rest = p + laenge;  // starts with the blank after the word
    std::string datei;
    // A command queued behind one that was stopped does not run: "stop"
    // and "quit" end the whole queue.
    if (stop.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "info string book %s: not run, stopped\n", befehl.c_str());
        return;
    }

    if (befehl == "delete") {
        sammlung.reset();
    } else if (befehl == "lock" || befehl == "unlock") {
        if (sammlung)
            sammlung->gesperrt = befehl == "lock";
    } else if (befehl == "add") {
        unsigned wert = 0;
        // Both arguments are checked before a collection is created, so a mistyped first add does
        // not leave an empty one behind.
        if (!dateiArgument(rest, {" value ", " CalcELO"}, datei) || !wertNach(rest, "add", wert))
            return;
        // CalcELO counts only as a whole word, ended by a blank, a line end or the end of the
        // text.
        const bool calcElo = std::strstr(rest, " CalcELO ") || std::strstr(rest, " CalcELO\r") ||
                             std::strstr(rest, " CalcELO\n") || endetMit(rest, " CalcELO");
        if (!sammlung)
            sammlung = std::make_unique<BuchSammlung_t>();
        long partien = 0;
        (void)sammlung->fuegePgnHinzu(datei.c_str(), wert, calcElo, &stop, &partien);
        if (stop.load(std::memory_order_relaxed))
            std::fprintf(stderr, "info string book add stopped after %ld games of %s\n", partien, datei.c_str());
    } else if (befehl == "readmem") {
        if (!dateiArgument(rest, {}, datei))
            return;
        // Into a new collection: a failed read keeps the one there is.
        auto neu = std::make_unique<BuchSammlung_t>();
        if (neu->liesSpeicher(datei.c_str()))
            sammlung = std::move(neu);
    } else if (befehl == "writemem") {
        if (!sammlung)
            ohneSammlung(befehl);
        else if (dateiArgument(rest, {}, datei))
            (void)sammlung->schreibeSpeicher(datei.c_str());
    } else if (befehl == "write" || befehl == "writeEPD" || befehl == "write960") {
        if (!sammlung) {
            ohneSammlung(befehl);
            return;
        }
        if (!dateiArgument(rest, {" threshold ", " width "}, datei))
            return;
        // write and writeEPD take the same path; write960 differs just in the start positions it
        // covers.
        const int schwelle = int(zahlNach(rest, " threshold ", VorgabeSchwelle));
        const int breite = int(zahlNach(rest, " width ", VorgabeBreite));
        // Hours of "add" must not vanish because the book file could
        // not be written: the collection stays for another try.
        if (!sammlung->schreibeBuch(datei.c_str(), schwelle, breite, befehl == "write960"))
            return;
        sammlung.reset();
    } else if (befehl == "entropy") {
        if (!dateiArgument(rest, {}, datei))
            return;
        // Opened once beforehand to tell a file that cannot be read, reported with the system's
        // reason, from one that is not a book.
        std::FILE* f = std::fopen(datei.c_str(), "rb");
        if (!f) {
            std::fprintf(stderr, "info string book entropy: cannot read %s: %s\n", datei.c_str(), std::strerror(errno));
            return;
        }
        std::fclose(f);
        Buch_t buch;
        buch.setzeDateiname(datei.c_str());
        if (!buch.lade()) {
            std::fprintf(stderr, "info string book entropy: %s is not a book file\n", datei.c_str());
            return;
        }
        char text[128];
        std::snprintf(text, sizeof text, "info book entropy %10.2f", buch.entropie(datei.c_str()));
        verdichteLeer(text);
        ausgabe.schreibeZeile(text);
    } else if (befehl == "positions") {
        std::string aus;
        const char* o = std::strstr(rest, " out ");
        // The book name ends at the first " out " and the output name starts 5 characters after
        // it, the length of that keyword. Without it nothing is done.
        if (!o || !dateiArgument(rest, {" out "}, datei) || !dateiArgument(o + 5, {}, aus))
            return;
        // The list written over the book it comes from would destroy the book.
        if (selbeDatei(datei.c_str(), aus.c_str())) {
            std::fprintf(stderr, "info string book positions: output file %s is the book file\n", aus.c_str());
            return;
        }
        Buch_t buch;
        buch.setzeDateiname(datei.c_str());
        if (!buch.lade()) {
            std::fprintf(stderr, "info string book positions: %s is not a book file\n", datei.c_str());
            return;
        }
        std::string meldung;
        if (!buch.schreibeStellungen(datei.c_str(), aus.c_str(), &meldung))
            std::fprintf(stderr, "%s\n", meldung.c_str());
    } else if (befehl == "makepos") {
        std::string aus;
        const char* o = std::strstr(rest, " out ");
        if (!o || !dateiArgument(rest, {" out "}, datei) || !dateiArgument(o + 5, {" nodes ", " hash "}, aus))
            return;
        const std::int64_t knoten = zahlNach(rest, " nodes ", 1000000);
        // Clamped as a 64-bit number before the conversion, so a huge input becomes 32000 and does
        // not wrap.
        const int hash = int(std::clamp<long long>(zahlNach(rest, " hash ", 3), 1, 32000));
        // A searcher of its own: this runs as a job on the engine's searcher.
        Suche_t sucher;
        (void)sucheStellungen(sucher, datei.c_str(), aus.c_str(), knoten, hash, &stop);
    } else if (befehl == "addpos") {
        unsigned wert = 0;
        if (!dateiArgument(rest, {" value "}, datei) || !wertNach(rest, "addpos", wert))
            return;
        if (!sammlung)
            sammlung = std::make_unique<BuchSammlung_t>();
        (void)sammlung->fuegeStellungenHinzu(datei.c_str(), wert);
    } else {
        std::fprintf(stderr, "info string book: unknown sub-command \"%s\"\n", befehl.c_str());
    }
}
