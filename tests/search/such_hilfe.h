/*
 * Turns command text and limits into searches and hands their output back as strings that a test
 * can compare. SuchUmgebung_t keeps one game, one option set and one searcher across calls, so
 * what befehl() sets stays in force for later searches. suche() notes where the output file ends,
 * runs the search and reads on from there, so a Suchlauf_t holds the lines of that one search.
 * zahlIn() then picks single numbers out of such a line. Without a "position" command the search
 * starts from the start position.
 */
#pragma once
// Runs the searcher in this process on the test's thread (synchronous mode)
// with node-count limits and the real UCI output written to a temporary file.
// "position" and "setoption" lines are read as the UCI interpreter reads the
// well-formed ones (the interpreter's own tests cover the malformed ones).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/zugmachen.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche.h"
#include "tests/testordner.h"

struct Suchlauf_t {
    std::vector<std::string> zeilen;  // protocol lines after "uciok"
    std::int64_t knoten = 0;

    // The whole line, so the move itself starts at index 9; empty when the search printed no such
    // line.
    std::string bestmove() const {
        for (const std::string& z : zeilen)
            if (z.rfind("bestmove", 0) == 0)
                return z;
        return "";
    }
    // Lines starting with `praefix`.
    std::vector<std::string> mit(const std::string& praefix) const {
        std::vector<std::string> r;
        for (const std::string& z : zeilen)
            if (z.rfind(praefix, 0) == 0)
                r.push_back(z);
        return r;
    }
};

class SuchUmgebung_t {
public:
    SuchUmgebung_t() : datei_(testDatei()) {
        ausgabe_ = std::make_unique<UciAusgabe_t>(UciOptionen, datei_);
        (void)setzePartie(partie_, knoten_, nullptr);
        befehl("setoption name OwnBook value false");
    }
    ~SuchUmgebung_t() {
        // The order matters: a search from "go infinite" may still be writing, so it is stopped
        // and destroyed before its output, and the file is closed last. Left to the members' own
        // destruction, ausgabe_ would go before sucher_.
        sucher_->stoppe();
        sucher_.reset();
        ausgabe_.reset();
        std::fclose(datei_);
    }

    // "setoption ...", "position startpos|fen FEN [moves ...]", "go
    // infinite" and "stop".
    void befehl(const std::string& zeile) {
        if (zeile.rfind("setoption ", 0) == 0) {
            EXPECT_TRUE(optionen_.setze(zeile.c_str())) << zeile;
        } else if (zeile.rfind("position ", 0) == 0) {
            position(zeile.substr(9));
        } else if (zeile == "go infinite") {
            Suchparameter_t p;
            p.infinite = true;
            grenzen_.setze(p);
            // No SucheFlagSynchron here, unlike suche(): this search runs until "stop" or the
            // destructor ends it.
            sucher_->starte(partie_, optionen_, SucheFlagUnendlich, grenzen_, *ausgabe_);
        } else if (zeile == "stop") {
            sucher_->stoppe();
        } else {
            ADD_FAILURE() << "not a command of the search tests: " << zeile;
        }
    }

    // One search of the current position in node-count mode; `wurzel` as the
    // text after "searchmoves" when given.
    Suchlauf_t suche(Suchparameter_t p, int flags = 0, const char* wurzel = nullptr) {
        p.knotenModus = true;
        grenzen_.setze(p);
        std::fflush(datei_);
        const long anfang = std::ftell(datei_);
        Zug liste[MaxZuege];
        int anzahl = 0;
        if (wurzel)
            anzahl = int(wurzelzugListe(partie_.stellung, knoten_, wurzel, 0, liste, MaxZuege) - liste);
        sucher_->starte(partie_, optionen_, flags | SucheFlagSynchron, grenzen_, *ausgabe_,
                        wurzel ? liste : nullptr, anzahl);
        Suchlauf_t lauf;
        lauf.knoten = sucher_->knoten();
        std::fflush(datei_);
        // C requires a flush or a seek when a stream turns from writing to reading. The seek to
        // the end after the loop turns it back, so the next search appends.
        std::fseek(datei_, anfang, SEEK_SET);
        char zeile[4096];
        while (std::fgets(zeile, sizeof zeile, datei_)) {
            std::string z(zeile);
            while (!z.empty() && (z.back() == '\n' || z.back() == '\r'))
                z.pop_back();
            lauf.zeilen.push_back(z);
        }
        std::fseek(datei_, 0, SEEK_END);
        return lauf;
    }

    Suchlauf_t sucheTiefe(int tiefe, int flags = 0) {
        Suchparameter_t p;
        p.tiefe = tiefe;
        return suche(p, flags);
    }

    Suche_t& sucher() { return *sucher_; }
    const Partie_t& partie() const { return partie_; }
    Optionen_t& optionen() { return optionen_; }

private:
    void position(const std::string& text) {
        const std::size_t m = text.find(" moves");
        // Without " moves", m is npos and substr takes the whole text.
        const std::string stellung = text.substr(0, m);
        if (stellung == "startpos")
            (void)setzePartie(partie_, knoten_, nullptr);
        else
            ASSERT_TRUE(stellung.rfind("fen ", 0) == 0 && setzePartie(partie_, knoten_, stellung.c_str() + 4))
                << text;
        if (m == std::string::npos)
            return;
        char token[8];
        // The 6 skips " moves". From " g1f3 h8g8" the scan reads "g1f3", and p then moves behind
        // it to " h8g8".
        for (const char* p = text.c_str() + m + 6; std::sscanf(p, " %7s", token) == 1;
             p = std::strstr(p, token) + std::strlen(token)) {
            const Zug gelesen = liesZug(partie_.stellung, token);
            Zug liste[MaxZuege];
            Zug* const ende = erzeugeAlleZuege(partie_.stellung, knoten_, liste);
            // The generated move is played, not the parsed one; an unreadable token gives 0 and
            // matches nothing.
            const Zug* z = std::find_if(liste, ende, [&](Zug x) { return gelesen && gleicherZug(x, gelesen); });
            ASSERT_TRUE(z != ende && istLegal(partie_.stellung, knoten_, *z)) << token;
            Knoteninfo_t neu;
            ASSERT_TRUE(partieZug(partie_, *z, knoten_, neu)) << token;
            knoten_ = neu;
        }
    }

    std::FILE* datei_;
    std::unique_ptr<Suche_t> sucher_ = std::make_unique<Suche_t>();
    Optionen_t optionen_{UciOptionen};
    Partie_t partie_;
    Knoteninfo_t knoten_;
    Suchgrenzen_t grenzen_;
    std::unique_ptr<UciAusgabe_t> ausgabe_;
};

// The number after `wort` in a protocol line, or `vorgabe`.
inline long long zahlIn(const std::string& zeile, const std::string& wort, long long vorgabe = -1) {
    // The blanks on both sides keep "depth" from matching inside "seldepth". In " cp -530" the
    // number starts 2 + 2 characters after p.
    const std::size_t p = zeile.find(" " + wort + " ");
    if (p == std::string::npos)
        return vorgabe;
    return std::atoll(zeile.c_str() + p + wort.size() + 2);
}
