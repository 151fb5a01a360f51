#pragma once
// The PGN reader: tokenises a PGN file, collects each game's tag pairs and
// replays its movetext (SAN) on a game record. Variations, comments, move
// numbers and annotation glyphs are skipped. Strict: the first problem ends
// reading with one error line, and the caller stops.
//
// Owned by its caller (the book builder, the test-position tools); one
// thread at a time.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "board/partie.h"
#include "board/zug.h"

enum class PgnToken : int {
    String = 0, Ganzzahl = 1, Punkt = 2, Stern = 3, KlammerAuf = 4, KlammerZu = 5,
    EckigAuf = 6, EckigZu = 7, Glyphe = 8, Symbol = 9, Dateiende = 10
};

using PgnTags = std::map<std::string, std::string>;

// Result codes of the filtered read.
constexpr int ErgebnisWeiss = 0, ErgebnisSchwarz = 1, ErgebnisRemis = 2, ErgebnisAnderes = 3;

class PgnLeser_t {
public:
    // Error lines go to `fehlerZiel` (standard error unless a test redirects them).
    explicit PgnLeser_t(std::FILE* fehlerZiel = stderr) : fehlerZiel_(fehlerZiel) {}
    ~PgnLeser_t();
    PgnLeser_t(const PgnLeser_t&) = delete;
    PgnLeser_t& operator=(const PgnLeser_t&) = delete;

    // Reports "Cannot open file" when the file cannot be opened.
    bool oeffne(const char* dateiname);

    [[nodiscard]] PgnToken naechstesToken();
    const std::string& tokenText() const { return text_; }

    // True when a complete game was read; false at the end of the file
    // (silently) or after an error (reported).
    [[nodiscard]] bool liesPartie(std::vector<Zug>& zuege, PgnTags& tags);
    // Like liesPartie, but skips games whose lower rating is below
    // `minElo`, and hands out what the caller asks for (null: not wanted).
    [[nodiscard]] bool liesGefiltertePartie(std::vector<Zug>& zuege, PgnTags* tags, int* ergebnis,
                                            std::string* fen, int* weissElo, int* schwarzElo, int minElo);

    // "info string PGN-Parser: file F line L char C: " + meldung + text.
    void fehler(const char* meldung, const std::string& text = std::string());

    bool ok() const { return ok_; }
    std::int64_t zeile() const { return zeile_; }
    std::int32_t spalte() const { return spalte_; }
    // The start position of the last game read (its FEN tag applied).
    const Stellung_t& startStellung() const { return start_; }

private:
    void liesZeichen();
    int holeByte();

    std::FILE* datei_ = nullptr;
    std::int64_t zeile_ = 1;
    std::int32_t spalte_ = 0;
    int zeichen_ = EOF;      // current character, EOF at the end
    int rueck_[2] = {0, 0};  // push-back store, rueck_[0] delivered first
    int rueckAnzahl_ = 0;
    bool ok_ = false;
    std::string dateiname_;
    std::string text_;
    std::FILE* fehlerZiel_;
    Stellung_t start_{};
};
