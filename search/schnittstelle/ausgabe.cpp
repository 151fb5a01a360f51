/*
 * Formats search results as UCI text and writes them line by line to one stream. Each report is
 * built in a local buffer in the caller's thread and handed to schreibeZeile, where the mutex
 * keeps lines of different threads apart. The UCI methods share helpers for the score, for blanks
 * and for the move list, which replays the moves from the given position while printing them. The
 * test variant prints timing figures instead, accumulated from search to search.
 */
#include "search/schnittstelle/ausgabe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/notation.h"
#include "board/zugmachen.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"

namespace {

// Appends " move" for each move, each written in the position it is played
// from (castling text depends on the side and its rook squares). Stops at a
// move that cannot be made or would push the line past the limit.
void haengeZuegeAn(char* zeile, const Stellung_t& start, const Zug* zuege, int anzahl) {
    Stellung_t s = start;
    // Two slots used in turn: k[aktuell] belongs to the position on the board, and macheZug gets
    // the other one for the position after the move. Swapping the index then saves a recomputation
    // per move.
    Knoteninfo_t k[2];
    berechneKnoteninfo(s, k[0]);
    int aktuell = 0;
    std::size_t laenge = std::strlen(zeile);
    for (int i = 0; i < anzahl; ++i) {
        const Zug z = zuege[i];
        if (zugArt(z) == ArtNull || !istPseudolegal(s, k[aktuell], z))
            break;
        char text[8];
        schreibeUciZug(s, z, text);
        const std::size_t n = std::strlen(text);
        // Blank, move and closing zero must all fit into 1000 characters: at length 994 a
        // four-letter move still fits exactly, at 995 the sum reaches 1000 and the line ends
        // before it.
        if (laenge + 1 + n >= std::size_t(AusgabeZeileMax))
            break;
        zeile[laenge++] = ' ';
        std::memcpy(zeile + laenge, text, n + 1);
        laenge += n;
        Ruecknahme_t r;
        if (!macheZug(s, k[aktuell], k[1 - aktuell], z, r))
            break;
        aktuell ^= 1;
    }
}

// Keeps the printed seldepth from falling below the printed depth, tiefe + 1: for tiefe 9 a
// selTiefe of 7 prints 10, one of 14 prints 14.
int gedruckteSelTiefe(int tiefe, int selTiefe) {
    return selTiefe > tiefe ? selTiefe : tiefe + 1;
}

// The product is formed in 128 bits because knoten * 1000 can exceed 64 bits. ms must not be 0;
// the callers raise it to at least 1.
long long knotenProSekunde(std::int64_t knoten, std::int64_t ms) {
    return static_cast<long long>(static_cast<__int128>(knoten) * 1000 / ms);
}

}  // namespace

// Works in place, since the write pointer never overtakes the read pointer. The test for the start
// of the text keeps ziel[-1] inside the buffer, so a leading run of blanks shrinks to one blank.
void verdichteLeer(char* text) {
    char* ziel = text;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' || ziel == text || ziel[-1] != ' ')
            *ziel++ = *p;
    *ziel = 0;
}

// Centipawns are rounded away from zero, so 2 prints as 1 and 11 as 2; only -1 to 1 print as 0.
void scoreText(int s, char* puffer, int groesse) {
    // Above 249000 only real mate distances remain (the stack has 100 plies).
    constexpr int MattGrenze = 249000;
    // Converts plies to moves: 249999 gives (250001 - 249999) / 2 = 1 and 249997 gives 2. On the
    // losing side the division truncates towards zero, so -249998 gives -3 / 2 = -1.
    if (s > MattGrenze)
        std::snprintf(puffer, std::size_t(groesse), " score mate %d", (250001 - s) / 2);
    else if (s < -MattGrenze)
        std::snprintf(puffer, std::size_t(groesse), " score mate %d", (-250001 - s) / 2);
    else if (s > 1)
        std::snprintf(puffer, std::size_t(groesse), " score cp %d", (s + 9) / 10);
    else if (s < -1)
        std::snprintf(puffer, std::size_t(groesse), " score cp %d", (s - 9) / 10);
    else
        std::snprintf(puffer, std::size_t(groesse), " score cp 0");
}

void Ausgabe_t::schreibeZeile(const char* text) {
    if (istStumm())
        return;
    // Text and line end go out under one lock, otherwise another thread's line could land between
    // them. The flush matters on a pipe, where stdio would hold the line back in its buffer.
    std::lock_guard<std::mutex> sperre(mutex_);
    std::fputs(text, ziel_);
    std::fputc('\n', ziel_);
    std::fflush(ziel_);
}

void Ausgabe_t::fehler(const char*, const char*) {}
void Ausgabe_t::fehler2(const char*, const char*) {}

// UCI expects "uciok" last, as it tells the interface that the option list is complete.
UciAusgabe_t::UciAusgabe_t(const Option_t* tabelle, std::FILE* ziel) : Ausgabe_t(ziel) {
    schreibeZeile("id name Brindlex 2018-12-23");
    schreibeZeile("id author Hadrik Pelmot");
    schreibeOptionsliste(*this, tabelle);
    schreibeZeile("uciok");
}

void UciAusgabe_t::iterationsStatistik(int tiefe, int selTiefe, std::int64_t zeit, std::int64_t knoten, int hashfull,
                                       std::int64_t tbhits) {
    if (istStumm())
        return;
    const std::int64_t ms = std::max<std::int64_t>(zeit, 1);
    char zeile[AusgabeZeileMax];
    int n = std::snprintf(zeile, sizeof zeile, "info depth %d seldepth %d time %16.0f nodes %16.0f nps %lld hashfull %d",
                          tiefe + 1, gedruckteSelTiefe(tiefe, selTiefe), double(ms), double(knoten),
                          knotenProSekunde(knoten, ms), hashfull);
    if (tbhits > 0)
        std::snprintf(zeile + n, sizeof zeile - std::size_t(n), " tbhits %lld", static_cast<long long>(tbhits));
    // Runs after the last append, because n is an offset into the uncompacted text.
    verdichteLeer(zeile);
    schreibeZeile(zeile);
}

void UciAusgabe_t::besterZug(const Stellung_t& s, Zug bester, Zug ponder) {
    if (istStumm())
        return;
    char zeile[AusgabeZeileMax] = "bestmove ";
    // "bestmove " has 9 characters, so the move overwrites the closing zero behind the blank.
    schreibeUciZug(s, bester, zeile + 9);
    if (zugArt(ponder) != ArtNull) {
        // The ponder move is a reply, so its text must be written from the position after the best
        // move. That is reached on a copy; if the best move cannot be made there, the ponder part
        // is left out.
        Stellung_t nachher = s;
        Knoteninfo_t k, kNachher;
        berechneKnoteninfo(nachher, k);
        Ruecknahme_t r;
        if (istPseudolegal(nachher, k, bester) && macheZug(nachher, k, kNachher, bester, r)) {
            std::strcat(zeile, " ponder ");
            schreibeUciZug(nachher, ponder, zeile + std::strlen(zeile));
        }
    }
    schreibeZeile(zeile);
}

void UciAusgabe_t::aktuellerZug(const Stellung_t& s, Zug z, int nummer, int hashfull) {
    if (istStumm())
        return;
    char zug[8];
    schreibeUciZug(s, z, zug);
    char zeile[AusgabeZeileMax];
    std::snprintf(zeile, sizeof zeile, "info currmove %s currmovenumber %d hashfull %d", zug, nummer, hashfull);
    schreibeZeile(zeile);
}

void UciAusgabe_t::hauptvariante(const Stellung_t& s, const Zug* zuege, int anzahl, int score, int alpha, int beta,
                                 int tiefe, int selTiefe, std::int64_t zeit, std::int64_t knoten, int hashfull,
                                 std::int64_t tbhits, bool unterdrueckt) {
    if (unterdrueckt || istStumm())
        return;
    const std::int64_t ms = std::max<std::int64_t>(zeit, 1);
    char zeile[AusgabeZeileMax];
    char wertung[48];
    scoreText(score, wertung, sizeof wertung);
    // The score text brings its own leading blank, hence none before its placeholder. A score at
    // or above beta is only a lower bound, one at or below alpha only an upper bound.
    int n = std::snprintf(zeile, sizeof zeile, "info depth %d seldepth %d%s%s time %16.0f nodes %16.0f nps %lld hashfull %d",
                          tiefe + 1, gedruckteSelTiefe(tiefe, selTiefe), wertung,
                          score >= beta ? " lowerbound" : score <= alpha ? " upperbound" : "", double(ms),
                          double(knoten), knotenProSekunde(knoten, ms + 1), hashfull);
    if (tbhits > 0)
        n += std::snprintf(zeile + n, sizeof zeile - std::size_t(n), " tbhits %lld", static_cast<long long>(tbhits));
    std::snprintf(zeile + n, sizeof zeile - std::size_t(n), " pv");
    verdichteLeer(zeile);
    // The moves come after compaction and find the end with strlen, as n no longer fits. Each
    // brings its own blank, so " pv" ends without one.
    haengeZuegeAn(zeile, s, zuege, anzahl);
    schreibeZeile(zeile);
}

void UciAusgabe_t::multiPvZeile(const Stellung_t& s, const Zug* zuege, int anzahl, int nummer, int score, int tiefe) {
    if (istStumm())
        return;
    char zeile[AusgabeZeileMax];
    char wertung[48];
    scoreText(score, wertung, sizeof wertung);
    std::snprintf(zeile, sizeof zeile, "info multipv %d depth %d%s pv", nummer, tiefe + 1, wertung);
    haengeZuegeAn(zeile, s, zuege, anzahl);
    schreibeZeile(zeile);
}

void UciTestausgabe_t::besterZug(const Stellung_t&, Zug, Zug) {
    if (istStumm())
        return;
    // The floor of 0.01 s keeps the logarithm finite: a single time of 0 would pull the geometric
    // mean to 0 for good.
    const double sekunden = std::max((Suchgrenzen_t::jetzt() - grenzen_.startzeit) / 1000.0, 0.01);
    ++suchen_;
    gesamtZeit_ += sekunden;
    // Summing logarithms gives the geometric mean without storing the times: 1 s and 4 s add up to
    // ln 4, and exp(ln 4 / 2) = 2 s.
    summeLog_ += std::log(sekunden);
    char zeile[AusgabeZeileMax];
    std::snprintf(zeile, sizeof zeile, "%3d %12.3f %12.3f %12.3f", suchen_, sekunden, gesamtZeit_,
                  std::exp(summeLog_ / suchen_));
    schreibeZeile(zeile);
}
