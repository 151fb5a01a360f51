#pragma once
// Runs the searcher in this process on the test's thread (synchronous mode)
// with node-count limits, through the real UCI interpreter for "position" and
// "setoption" and the real UCI output written to a temporary file.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/zugmachen.h"
#include "frontend/ausgabe.h"
#include "frontend/grenzen.h"
#include "frontend/optionen.h"
#include "frontend/uci_interface.h"
#include "search/suche.h"
#include "tests/testordner.h"

struct Suchlauf_t {
    std::vector<std::string> zeilen;  // protocol lines after "uciok"
    std::int64_t knoten = 0;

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
        uci_ = std::make_unique<UciInterface_t>(*sucher_, UciOptionen, grenzen_, *ausgabe_, beenden_);
        uci_->verarbeite("setoption name OwnBook value false");
    }
    ~SuchUmgebung_t() {
        uci_.reset();
        ausgabe_.reset();
        std::fclose(datei_);
    }

    void befehl(const std::string& zeile) { uci_->verarbeite(zeile.c_str()); }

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
            anzahl = int(wurzelzugListe(uci_->partie().stellung, uci_->knoteninfo(), wurzel, 0, liste, MaxZuege) - liste);
        sucher_->starte(uci_->partie(), uci_->optionen(), flags | SucheFlagSynchron, grenzen_, *ausgabe_,
                        wurzel ? liste : nullptr, anzahl);
        Suchlauf_t lauf;
        lauf.knoten = sucher_->knoten();
        std::fflush(datei_);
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
    UciInterface_t& uci() { return *uci_; }

private:
    std::FILE* datei_;
    std::unique_ptr<Suche_t> sucher_ = std::make_unique<Suche_t>();
    Suchgrenzen_t grenzen_;
    std::atomic<bool> beenden_{false};
    std::unique_ptr<UciAusgabe_t> ausgabe_;
    std::unique_ptr<UciInterface_t> uci_;
};

// The number after `wort` in a protocol line, or `vorgabe`.
inline long long zahlIn(const std::string& zeile, const std::string& wort, long long vorgabe = -1) {
    const std::size_t p = zeile.find(" " + wort + " ");
    if (p == std::string::npos)
        return vorgabe;
    return std::atoll(zeile.c_str() + p + wort.size() + 2);
}
