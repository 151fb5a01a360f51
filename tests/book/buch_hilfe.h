#pragma once
// Shared helpers of the book tests: scratch files, stderr capture of the PGN
// reader, and coordinate text of move lists.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/zugmachen.h"
#include "tests/testordner.h"

// A file in the program's scratch folder, removed with the object.
class TempDatei_t {
public:
    explicit TempDatei_t(const std::string& name, const std::string& inhalt = std::string(), bool anlegen = true)
        : pfad_(testOrdner() + "/" + name) {
        if (anlegen)
            schreibe(inhalt);
    }
    ~TempDatei_t() { std::remove(pfad_.c_str()); }
    TempDatei_t(const TempDatei_t&) = delete;
    TempDatei_t& operator=(const TempDatei_t&) = delete;

    void schreibe(const std::string& inhalt) const {
        std::ofstream(pfad_, std::ios::binary) << inhalt;
    }
    std::string lies() const {
        std::ifstream ein(pfad_, std::ios::binary);
        std::stringstream s;
        s << ein.rdbuf();
        return s.str();
    }
    const std::string& pfad() const { return pfad_; }
    const char* c() const { return pfad_.c_str(); }

private:
    std::string pfad_;
};

// Everything written to a FILE* (testDatei) so far.
inline std::string inhalt(std::FILE* f) {
    std::fflush(f);
    std::string text;
    std::rewind(f);
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
        text.append(block, n);
    return text;
}

// Moves as coordinate text, replayed from `start`, blank-separated.
inline std::string zugText(const Stellung_t& start, const std::vector<Zug>& zuege) {
    Stellung_t s = start;
    Knoteninfo_t k[2];
    berechneKnoteninfo(s, k[0]);
    std::string text;
    int i = 0;
    for (const Zug z : zuege) {
        char t[8];
        schreibeZug(s, z, t);
        if (!text.empty())
            text += ' ';
        text += t;
        Ruecknahme_t r;
        if (!macheZug(s, k[i], k[1 - i], z, r))
            return text + " <illegal>";
        i = 1 - i;
    }
    return text;
}

// pgn-extract from the PATH or Debian's /usr/games; empty when absent.
inline std::string pgnExtract() {
    for (const char* p : {"/usr/games/pgn-extract", "/usr/bin/pgn-extract", "/usr/local/bin/pgn-extract"})
        if (access(p, X_OK) == 0)
            return p;
    return std::string();
}
