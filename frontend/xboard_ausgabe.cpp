/*
 * Turns what a running search reports into lines an XBoard GUI reads, and passes the best move to
 * the game flow instead of printing it. Thinking reports refresh depth, nodes and last score even
 * when nothing is shown; the display flags then decide whether a line is written. Text goes out
 * through schreibeZeile, which filters it. The mutex texte_ is not recursive and is held just for
 * short copies or for building the statistics line, so it must be free before a call that takes it
 * again.
 */
#include "frontend/xboard_ausgabe.h"

#include <cstring>

#include "board/notation.h"
#include "board/zugmachen.h"
#include "frontend/xboard_interface.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"

namespace {

// Trailing blanks go, so the padded "e2e4  " becomes "e2e4" and an all-blank text becomes empty.
// The target needs seven bytes.
void kopiere6(char* ziel, const char* text) {
    std::size_t n = 0;
    while (n < 6 && text[n])
        ++n;
    while (n > 0 && text[n - 1] == ' ')
        --n;
    std::memcpy(ziel, text, n);
    ziel[n] = 0;
}

}  // namespace

int xboardScore(int s) {
    // Integer division cuts toward zero: 249999 gives 100000 + 2 / 2 = 100001, 249997 gives
    // 100002, and -249998 gives -3 / 2 - 100000 = -100001.
    if (s > 200000)
        return 100000 + (250001 - s) / 2;
    if (s < -200000)
        return (-250001 - s) / 2 - 100000;
    // Rounds away from zero, so a small edge still shows: 2 becomes 11 / 10 = 1 and 11 becomes 2.
    // Just -1 to 1 count as level.
    if (s > 1)
        return (s + 9) / 10;
    if (s < -1)
        return (s - 9) / 10;
    return 0;
}

XBoardAusgabe_t::XBoardAusgabe_t(const Suchgrenzen_t& grenzen, std::FILE* ziel) : Ausgabe_t(ziel), grenzen_(grenzen) {}

bool XBoardAusgabe_t::istStumm() const {
    return stumm.load(std::memory_order_relaxed) || keinOutput.load(std::memory_order_relaxed);
}

void XBoardAusgabe_t::schreibeZeile(const char* text) {
    if (!std::strncmp(text, "info string", 11))
        return;
    Ausgabe_t::schreibeZeile(text);
}

void XBoardAusgabe_t::fehler(const char* meldung, const char* detail) {
    char zeile[AusgabeZeileMax];
    std::snprintf(zeile, sizeof zeile, "Error (%s): %s", meldung, detail ? detail : "internal error");
    schreibeZeile(zeile);
}

void XBoardAusgabe_t::fehler2(const char* meldung, const char* detail) {
    fehler(meldung, detail);
}

void XBoardAusgabe_t::iterationsStatistik(int tiefe, int, std::int64_t, std::int64_t knoten, int, std::int64_t) {
    std::lock_guard<std::mutex> sperre(texte_);
    tiefe_ = tiefe;
    knoten_ = knoten;
}

void XBoardAusgabe_t::besterZug(const Stellung_t& s, Zug bester, Zug ponder) {
    XBoardInterface_t* interface = interface_.load(std::memory_order_relaxed);
    if (istStumm() || analyseAnzeige.load(std::memory_order_relaxed) || !interface)
        return;
    // texte_ must not be held here: the game flow may start a ponder search at once, which sets
    // the ponder text and takes that mutex.
    interface->zugDerEngine(s, bester, ponder);
}

void XBoardAusgabe_t::aktuellerZug(const Stellung_t& s, Zug z, int nummer, int) {
    char text[8];
    schreibeZug(s, z, text);
    std::lock_guard<std::mutex> sperre(texte_);
    zugNummer_ = nummer;
    kopiere6(aktuellerZug_, text);
}

void XBoardAusgabe_t::hauptvariante(const Stellung_t& s, const Zug* zuege, int anzahl, int score, int, int,
                                    int tiefe, int, std::int64_t, std::int64_t knoten, int, std::int64_t,
                                    bool unterdrueckt) {
    {
        std::lock_guard<std::mutex> sperre(texte_);
        tiefe_ = tiefe;
        knoten_ = knoten;
    }
    // Draw offers and resignation weigh the score under "nopost" too.
    letzterScore_.store(score, std::memory_order_relaxed);
    if (!denkAnzeige.load(std::memory_order_relaxed) || unterdrueckt || istStumm())
        return;

    // "ply score time nodes pv": every xboard version reads these four
    // fields; an extra one (tbhits) would end up in the saved variation.
    const double t = double(Suchgrenzen_t::jetzt() - grenzen_.startzeit) / 10;
    char zeile[AusgabeZeileMax];
    // One buffer serves two lines: the text after the eight characters of "tellall " is the
    // thinking line, the whole is the kibitz line. The time is in hundredths of a second, so 2500
    // ms show as 250.
    int n = std::snprintf(zeile, sizeof zeile, "tellall %d %d %.0f %.0f", tiefe, xboardScore(score), t,
                          double(knoten));
    char ponder[8];
    ponderText(ponder);
    if (ponder[0])
        n += std::snprintf(zeile + n, sizeof zeile - std::size_t(n), " (%s)", ponder);

    // Each move written in the position it is played from.
    Stellung_t st = s;
    // The two entries alternate: macheZug reads the current one and fills the other.
    Knoteninfo_t k[2];
    berechneKnoteninfo(st, k[0]);
    int aktuell = 0;
    for (int i = 0; i < anzahl; ++i) {
        const Zug z = zuege[i];
        // A null move or one that does not fit the position ends the variation; the moves before
        // it are still shown.
        if (zugArt(z) == ArtNull || !istPseudolegal(st, k[aktuell], z))
            break;
        char text[8];
        schreibeZug(st, z, text);
        const int laenge = int(std::strlen(text));
        // The blank, the move and the final zero must fit, so a long variation is cut between
        // moves, never inside one.
        if (n + 1 + laenge > AusgabeZeileMax - 1)
            break;
        zeile[n++] = ' ';
        std::memcpy(zeile + n, text, std::size_t(laenge) + 1);
        n += laenge;
        if (i == 0 && analyseAnzeige.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> sperre(texte_);
            kopiere6(hinweis_, text);
        }
        Ruecknahme_t r;
        if (!macheZug(st, k[aktuell], k[1 - aktuell], z, r))
            break;
        aktuell ^= 1;
    }
    schreibeZeile(zeile + 8);
    if (optionen_ && optionen_->an(OptKibitz))
        schreibeZeile(zeile);
}

void XBoardAusgabe_t::starteSuche(int wurzelzuege) {
    {
        std::lock_guard<std::mutex> sperre(texte_);
        wurzelzuege_ = wurzelzuege;
        knoten_ = 0;
    }
    // KeinScore lies far above the draw check's upper bound of 1, so a search without any thinking
    // report cannot bring about a draw offer.
    letzterScore_.store(KeinScore, std::memory_order_relaxed);
}

void XBoardAusgabe_t::starteAnalyse(int wurzelzuege) {
    // While this flag is on, besterZug drops the best move, so an analysis never plays one.
    analyseAnzeige.store(true, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> sperre(texte_);
        hinweis_[0] = 0;
        aktuellerZug_[0] = 0;
        zugNummer_ = 0;
        wurzelzuege_ = wurzelzuege;
        analyseStart_ = Suchgrenzen_t::jetzt();
        knoten_ = 0;
        tiefe_ = 0;
    }
    letzterScore_.store(KeinScore, std::memory_order_relaxed);
}

void XBoardAusgabe_t::setzePonderText(const char* text) {
    std::lock_guard<std::mutex> sperre(texte_);
    kopiere6(ponder_, text ? text : "");
}

void XBoardAusgabe_t::ponderText(char* puffer) const {
    std::lock_guard<std::mutex> sperre(texte_);
    std::memcpy(puffer, ponder_, sizeof ponder_);
}

void XBoardAusgabe_t::hinweisText(char* puffer) const {
    std::lock_guard<std::mutex> sperre(texte_);
    std::memcpy(puffer, hinweis_, sizeof hinweis_);
}

void XBoardAusgabe_t::schreibeStatistik() {
    char zeile[AusgabeZeileMax];
    {
        std::lock_guard<std::mutex> sperre(texte_);
        // The fourth number counts the root moves left, the current one included: with 30 moves,
        // number 1 gives 30 and number 30 gives 1.
        std::snprintf(zeile, sizeof zeile, "stat01:%13.0f %16.0f %6d %3d %3d %s",
                      double(Suchgrenzen_t::jetzt() - analyseStart_) * 0.1, double(knoten_), tiefe_,
                      wurzelzuege_ - zugNummer_ + 1, wurzelzuege_, aktuellerZug_);
    }
    schreibeZeile(zeile);
}
