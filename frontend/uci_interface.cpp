#include "frontend/uci_interface.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "board/notation.h"
#include "board/zugmachen.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/sucher.h"
#include "tools/perft.h"

namespace {

bool istLeer(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

const char* ueberspringeLeer(const char* p) {
    while (*p && istLeer(*p))
        ++p;
    return p;
}

// The first word, at most `max` characters (longer words are cut, like "%15s").
void liesWort(const char* zeile, char* wort, int max) {
    const char* p = ueberspringeLeer(zeile);
    int n = 0;
    while (n < max && p[n] && !istLeer(p[n])) {
        wort[n] = p[n];
        ++n;
    }
    wort[n] = 0;
}

// Skips a keyword and the one character after it, never past the line end.
const char* hinter(const char* stelle, std::size_t laenge) {
    stelle += laenge;
    return *stelle ? stelle + 1 : stelle;
}

// The number after a keyword anywhere in the line; 0 when absent.
std::int64_t zahlNach(const char* zeile, const char* schluessel) {
    const char* f = std::strstr(zeile, schluessel);
    return f ? liesGanzzahl(f + std::strlen(schluessel)) : 0;
}

void formatiere(Ausgabe_t& ausgabe, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Perft lines use "%16.0f" fields; runs of blanks become one.
void formatiere(Ausgabe_t& ausgabe, const char* format, ...) {
    char zeile[AusgabeZeileMax];
    va_list args;
    va_start(args, format);
    std::vsnprintf(zeile, sizeof zeile, format, args);
    va_end(args);
    verdichteLeer(zeile);
    ausgabe.schreibeZeile(zeile);
}

}  // namespace

UciInterface_t::UciInterface_t(Sucher_t& sucher, const Option_t* tabelle, Suchgrenzen_t& grenzen,
                               Ausgabe_t& ausgabe, std::atomic<bool>& beenden)
    : ausgabe_(ausgabe), optionen_(tabelle), grenzen_(grenzen), sucher_(sucher), beenden_(beenden) {
    (void)setzePartie(partie_, knoten_[0], nullptr);
}

UciInterface_t::~UciInterface_t() {
    sucher_.stoppe();
}

bool UciInterface_t::beschaeftigt() {
    return sucher_.beschaeftigt();
}

void UciInterface_t::verarbeite(const char* zeile) {
    char wort[16];
    liesWort(zeile, wort, 15);

    if (!std::strcmp(wort, "debug")) {
        debug_ = std::strstr(zeile, "on") != nullptr;
    } else if (!std::strcmp(wort, "isready")) {
        // Never after a search; after perft or table work in front of it.
        erledigeTabelle();
        if (sucher_.nurAndereArbeit())
            sucher_.fuehreAus([&a = ausgabe_](const std::atomic<bool>&) { a.schreibeZeile("readyok"); });
        else
            ausgabe_.schreibeZeile("readyok");
    } else if (!std::strcmp(wort, "setoption")) {
        setzeOption(zeile);
    } else if (!std::strcmp(wort, "ucinewgame")) {
    } else if (!std::strcmp(wort, "position")) {
        sucher_.stoppeOffene();
        position(hinter(std::strstr(zeile, "position"), 8));
    } else if (!std::strcmp(wort, "go")) {
        sucher_.stoppeOffene();
        go(zeile);
    } else if (!std::strcmp(wort, "stop")) {
        sucher_.stoppe();
    } else if (!std::strcmp(wort, "ponderhit")) {
        sucher_.meldePonderhit();
    } else if (!std::strcmp(wort, "quit")) {
        beenden_.store(true, std::memory_order_relaxed);
        ausgabe_.stumm.store(true, std::memory_order_relaxed);
        sucher_.stoppe();
    } else if (!std::strcmp(wort, "perft")) {
        perftBefehl(zeile);
    } else if (!std::strcmp(wort, "book") || !std::strcmp(wort, "time")) {
        // Jobs on the searcher's thread like perft, in order with everything
        // queued before: a long "book add", "makepos" or "time learn" never
        // holds up the input, "isready" is answered when they are done, and
        // "stop" and "quit" end them. Only these jobs touch the collection
        // and the trainer.
        const bool buch = wort[0] == 'b';
        sucher_.fuehreAus([this, buch, text = std::string(zeile)](const std::atomic<bool>& stop) {
            if (buch)
                buchBefehl(text.c_str(), buchSammlung_, ausgabe_, stop);
            else
                zeitBefehl(text.c_str(), zeitTrainer_, std::cerr, &stop);
        });
    }
}

void UciInterface_t::eingabeEnde() {
    sucher_.stoppeOffene();
    sucher_.warteBisFertig();
    verarbeite("quit");
}

void UciInterface_t::setzeOption(const char* zeile) {
    if (std::strncmp(zeile, "setoption ", 10) == 0 && optionen_.setze(zeile))
        tabellePruefen_ = true;
}

void UciInterface_t::erledigeTabelle() {
    // Table work for "Hash" and "Clear Hash", once for all the options set
    // since: before "readyok" and before the clock of a "go" starts, so no
    // search pays for it. When a search runs, it is queued behind it.
    if (!tabellePruefen_)
        return;
    tabellePruefen_ = false;
    const int hash = optionen_.index("Hash");
    if (hash < 0)
        return;
    const bool leeren = optionen_.nimmKnopfNachName("Clear Hash");
    const std::size_t bytes = std::size_t(optionen_.zahl(hash)) << 20;
    if (leeren || bytes != tabellenBytes_) {
        tabellenBytes_ = bytes;
        sucher_.richteTabelleEin(bytes, leeren);
    }
}

void UciInterface_t::position(const char* text) {
    const char* p = ueberspringeLeer(text);
    // A FEN the engine cannot play leaves the position as it was.
    if (std::strncmp(p, "startpos", 8) && std::strncmp(p, "Chess960", 8)) {
        if (const char* f = std::strstr(p, "fen")) {
            const char* fen = ueberspringeLeer(hinter(f, 3));
            Partie_t probe;
            Knoteninfo_t k;
            if (!setzePartie(probe, k, fen)) {
                char zeile[AusgabeZeileMax];
                std::snprintf(zeile, sizeof zeile, "info string position: Illegal FEN string: %s", fen);
                ausgabe_.schreibeZeile(zeile);
                return;
            }
        }
    }
    knotenIndex_ = 0;
    if (!std::strncmp(p, "startpos", 8)) {
        (void)setzePartie(partie_, knoten_[0], nullptr);
    } else if (!std::strncmp(p, "Chess960", 8)) {
        const char* q = ueberspringeLeer(p + 8);
        if (!std::isdigit(static_cast<unsigned char>(*q))) {
            ausgabe_.fehler("'position Chess960' without number");
            return;
        }
        setzePartie960(partie_, knoten_[0], unsigned(liesGanzzahl(q) % 960));
    } else {
        const char* f = std::strstr(p, "fen");
        if (!f) {
            ausgabe_.fehler("'position' without 'startpos' and without 'fen'");
            return;
        }
        if (!setzePartie(partie_, knoten_[0], ueberspringeLeer(hinter(f, 3))))
            return;  // tested above
    }

    const char* m = std::strstr(p, "moves");
    if (!m)
        return;
    for (const char* q = hinter(m, 5);;) {
        q = ueberspringeLeer(q);
        if (!*q)
            break;
        std::size_t laenge = 0;
        while (q[laenge] && !istLeer(q[laenge]))
            ++laenge;
        // At most five characters: a fifth one only as a promotion letter;
        // castling tokens keep "O-O-O" or "O-O".
        std::size_t n;
        if (!std::strncmp(q, "O-O", 3)) {
            n = laenge >= 5 && !std::strncmp(q, "O-O-O", 5) ? 5 : 3;
        } else {
            n = std::min<std::size_t>(laenge, 5);
            if (n == 5 && !std::isalnum(static_cast<unsigned char>(q[4])))
                n = 4;
        }
        char token[6];
        std::memcpy(token, q, n);
        token[n] = 0;
        q += laenge;
        if (!wendeZugAn(token))
            return;
    }
}

bool UciInterface_t::wendeZugAn(const char* token) {
    const Stellung_t& s = partie_.stellung;
    const Knoteninfo_t& k = knoten_[knotenIndex_];
    const Zug gelesen = liesZug(s, token);
    if (!gelesen) {
        ausgabe_.fehler("position: illegal move: ", token);
        return false;
    }
    // Only a generated, legal move may touch the board: a readable text such
    // as e2e5 or a capture of an own piece would corrupt it.
    Zug liste[MaxZuege];
    Zug* const ende = erzeugeAlleZuege(s, k, liste);
    const Zug* z = std::find_if(liste, ende, [&](Zug x) { return gleicherZug(x, gelesen); });
    if (z == ende || !istLegal(s, k, *z))
        return true;
    if (partieZug(partie_, *z, k, knoten_[1 - knotenIndex_]))
        knotenIndex_ ^= 1;
    return true;
}

void UciInterface_t::go(const char* zeile) {
    erledigeTabelle();
    const bool weiss = partie_.stellung.amZug == Weiss;
    Suchparameter_t p;
    p.ponder = std::strstr(zeile, "ponder") != nullptr;
    p.uhr = std::strstr(zeile, weiss ? "wtime" : "btime") != nullptr;
    p.eigeneZeit = zahlNach(zeile, weiss ? "wtime" : "btime");
    p.eigenesInkrement = zahlNach(zeile, weiss ? "winc" : "binc");
    p.movestogo = zahlNach(zeile, "movestogo");
    p.tiefe = zahlNach(zeile, "depth");
    p.knoten = zahlNach(zeile, "nodes");
    p.matt = zahlNach(zeile, "mate");
    p.movetime = zahlNach(zeile, "movetime");
    p.infinite = std::strstr(zeile, "infinite") != nullptr;
    grenzen_.setze(p);
    if (debug_)
        zeigeGrenzen();

    const int flags = (p.ponder ? SucheFlagPonder : 0) | (p.infinite ? SucheFlagUnendlich : 0) |
                      (debug_ ? SucheFlagDebug : 0);
    const Knoteninfo_t& k = knoten_[knotenIndex_];
    const Zug* liste = nullptr;
    int anzahl = 0;
    if (const char* s = std::strstr(zeile, "searchmoves")) {
        // An empty or wholly illegal list restricts nothing, as with other
        // engines: all moves are searched.
        anzahl = int(wurzelzugListe(partie_.stellung, k, s + 11, 0, wurzelzuege_, MaxZuege) - wurzelzuege_);
        liste = anzahl > 0 ? wurzelzuege_ : nullptr;
    } else if (const char* e = std::strstr(zeile, "excludemoves")) {
        liste = wurzelzuege_;
        anzahl = int(wurzelzugListe(partie_.stellung, k, e + 12, 1, wurzelzuege_, MaxZuege) - wurzelzuege_);
    }
    sucher_.starte(partie_, optionen_, flags, grenzen_, ausgabe_, liste, anzahl);
}

// "none" stands for a limit the search does not have; the depth is counted
// in plies, as "go depth" gives it.
void UciInterface_t::zeigeGrenzen() {
    char text[5][24];
    auto wert = [&text](int i, std::int64_t v, std::int64_t ohne) {
        if (v == ohne)
            std::snprintf(text[i], sizeof text[i], "none");
        else
            std::snprintf(text[i], sizeof text[i], "%lld", static_cast<long long>(v));
    };
    wert(0, grenzen_.basiszeit, UnbegrenzteZeit);
    wert(1, grenzen_.weicheGrenze, UnbegrenzteZeit);
    wert(2, grenzen_.harteGrenze, UnbegrenzteZeit);
    wert(3, grenzen_.knotenGrenze, UnbegrenzteKnoten);
    wert(4, std::int64_t(grenzen_.tiefenGrenze) + 1, std::int64_t(KeineTiefenGrenze) + 1);
    formatiere(ausgabe_, "info string limits base %s soft %s hard %s nodes %s depth %s", text[0], text[1], text[2],
               text[3], text[4]);
}

void UciInterface_t::perftBefehl(const char* zeile) {
    const char* d = std::strstr(zeile, "depth");
    const char* zahlEnde = nullptr;
    const std::int64_t gelesen = d ? liesGanzzahl(d + 5, &zahlEnde) : 0;
    if (!d || zahlEnde == d + 5) {
        ausgabe_.fehler("perft without depth");
        return;
    }
    // Perft recurses once per ply on the searcher's stack: bound the depth
    // so an absurd request runs long (until "stop") instead of overflowing it.
    // A depth below 1 counts no nodes, with or without "divide".
    constexpr std::int64_t MaxPerftTiefe = 100;
    const int tiefe = int(std::clamp<std::int64_t>(gelesen, 0, MaxPerftTiefe));
    const char* h = std::strstr(zeile, "Hash");
    const std::int64_t megabyte = h ? liesGanzzahl(h + 4) : 0;
    const bool teilen = std::strstr(zeile, "divide") != nullptr;

    // On the searcher's thread, in turn with the searches, so "stop" and
    // "quit" are read while it counts.
    Ausgabe_t& ausgabe = ausgabe_;
    const Stellung_t stellung = partie_.stellung;
    const Knoteninfo_t knoten = knoten_[knotenIndex_];
    sucher_.fuehreAus([=, &ausgabe](const std::atomic<bool>& stop) {
        const std::int64_t start = Suchgrenzen_t::jetzt();
        PerftTabelle_t tabelle(megabyte);
        Stellung_t s = stellung;
        const Knoteninfo_t& k = knoten;
        if (!teilen || tiefe < 1) {
            const std::uint64_t n = perft(s, k, tiefe, &tabelle, &stop);
            if (stop.load(std::memory_order_relaxed))
                ausgabe.schreibeZeile("info string perft stopped");
            else
                formatiere(ausgabe, "info depth %d time %16.0f nodes %16.0f", tiefe,
                           double(Suchgrenzen_t::jetzt() - start), double(n));
            return;
        }
        Zug liste[MaxZuege];
        Zug* const ende = erzeugeAlleZuege(s, k, liste);
        std::uint64_t summe = 0;
        for (Zug* z = liste; z < ende; ++z) {
            char text[8];
            schreibeUciZug(s, *z, text);
            Knoteninfo_t kind;
            Ruecknahme_t r;
            if (!macheZug(s, k, kind, *z, r))
                continue;
            const std::int64_t beginn = Suchgrenzen_t::jetzt();
            tabelle.leere();
            const std::uint64_t n = tiefe == 1 ? 1 : perft(s, kind, tiefe - 1, &tabelle, &stop);
            nimmZurueck(r);
            if (stop.load(std::memory_order_relaxed)) {
                ausgabe.schreibeZeile("info string perft stopped");
                return;
            }
            summe += n;
            formatiere(ausgabe, "info move %s depth %d time %16.0f nodes %16.0f", text, tiefe - 1,
                       double(Suchgrenzen_t::jetzt() - beginn), double(n));
        }
        formatiere(ausgabe, "info depth %d time %16.0f nodes %16.0f", tiefe, double(Suchgrenzen_t::jetzt() - start),
                   double(summe));
    });
}
