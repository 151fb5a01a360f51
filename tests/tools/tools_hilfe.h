#pragma once
// Shared helpers of the test-tool tests: a scratch folder, games cut from
// the repository's sample collections, and lines of a text.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/pgn_leser.h"
#include "tests/testordner.h"

// A folder of scratch files in the test program's scratch folder, removed
// with everything in it.
class Kratzer_t {
public:
    explicit Kratzer_t(const std::string& name) : ordner_(neuerTestOrdner(name.c_str())) {}
    ~Kratzer_t() {
        std::error_code fehler;
        std::filesystem::remove_all(ordner_, fehler);
    }
    Kratzer_t(const Kratzer_t&) = delete;
    Kratzer_t& operator=(const Kratzer_t&) = delete;

    std::string pfad(const std::string& name) const { return ordner_ + "/" + name; }
    std::string schreibe(const std::string& name, const std::string& inhalt) const {
        std::ofstream(pfad(name), std::ios::binary) << inhalt;
        return pfad(name);
    }
    std::string lies(const std::string& name) const {
        std::ifstream ein(pfad(name), std::ios::binary);
        std::stringstream s;
        s << ein.rdbuf();
        return s.str();
    }

private:
    std::string ordner_;
};

inline std::vector<std::string> zeilenVon(const std::string& text) {
    std::vector<std::string> zeilen;
    std::istringstream ein(text);
    for (std::string z; std::getline(ein, z);)
        zeilen.push_back(z);
    return zeilen;
}

// The first `anzahl` games of a sample collection in data/games with the
// given result and at least `minZuege` plies, each as its PGN text.
inline std::vector<std::string> schneidePartien(const Kratzer_t& kratzer, const char* sammlung, const char* ergebnis,
                                                std::size_t minZuege, std::size_t anzahl) {
    std::ifstream ein(std::string(DATA_DIR) + "/games/" + sammlung);
    std::vector<std::string> texte;
    std::string text, zeile;
    const auto fertig = [&] {
        if (text.empty() || texte.size() >= anzahl)
            return;
        const std::string datei = kratzer.schreibe("eine_partie.pgn", text);
        PgnLeser_t leser;
        std::vector<Zug> zuege;
        PgnTags tags;
        if (leser.oeffne(datei.c_str()) && leser.liesPartie(zuege, tags) && zuege.size() >= minZuege &&
            tags["Result"] == ergebnis)
            texte.push_back(text);
    };
    while (std::getline(ein, zeile)) {
        if (zeile.rfind("[Event ", 0) == 0) {
            fertig();
            text.clear();
        }
        text += zeile + "\n";
    }
    fertig();
    std::filesystem::remove(kratzer.pfad("eine_partie.pgn"));
    return texte;
}

// The game text with another result (tag and termination marker).
inline std::string mitErgebnis(std::string partie, const std::string& alt, const std::string& neu) {
    const std::string tag = "[Result \"" + alt + "\"]";
    partie.replace(partie.find(tag), tag.size(), "[Result \"" + neu + "\"]");
    partie.replace(partie.rfind(alt), alt.size(), neu);
    return partie;
}

inline std::string verbinde(const std::vector<std::string>& partien) {
    std::string text;
    for (const std::string& p : partien)
        text += p + (p.size() > 1 && p.substr(p.size() - 2) == "\n\n" ? "" : "\n");
    return text;
}
