#pragma once
// The book builder behind the "book" command: a collection of statistics per
// normalised position and move, filled from PGN games ("add") and engine
// evaluations ("addpos"), saved and restored as a memory file, and compiled
// into a book file ("write").
//
// The UCI interpreter owns at most one collection, creates it on demand and
// destroys it after every write; everything runs on the input thread.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/stellung.h"
#include "board/zug.h"
#include "book/buch.h"

class Ausgabe_t;
class Dateischreiber_t;
class Sucher_t;

// Statistics of one move in one position. Results are from the view of the
// side that makes the move, in [-1, 1] for a whole surprise.
struct Zugstatistik_t {
    double summeWx = 0;    // sum of weight times result
    double summeWxx = 0;   // sum of weight times result squared
    double summeW = 0;     // sum of weights
    float bewertung = 0;   // rating, computed by "write"
    float mittel = 0;      // mean result, computed by "write"
    float fehler = 0;      // 1 / sqrt(sum of weights), computed by "write"
    Zug zug = 0;           // normalised move
    std::uint8_t besucht = 0;  // tree walks of one write
};

// Memory file record: key, three doubles, three floats, move, visited byte, padding.
constexpr std::size_t SpeicherSatzGroesse = 56;

class BuchSammlung_t {
public:
    using Statistik = std::multimap<std::uint64_t, Zugstatistik_t>;

    // Adds the sums to the (key, move) entry; a new pair only when unlocked.
    void addiere(std::uint64_t schluessel, const Zugstatistik_t& werte);
    // False when the file cannot be opened or a game in it is bad (the games
    // before it stay added); the PGN reader reports the problem. `stop`, when
    // set, ends the import between two games; `partien` gets the games read.
    bool fuegePgnHinzu(const char* datei, unsigned wert, bool calcElo, const std::atomic<bool>* stop = nullptr,
                       long* partien = nullptr);
    // True when the game was admitted (long enough, not seen before).
    bool fuegePartieHinzu(const std::vector<Zug>& zuege, const Stellung_t& start, double ueberraschung,
                          double gewicht);
    bool fuegeStellungenHinzu(const char* datei, unsigned wert);
    // False, with a message and the file as it was, when the file cannot be
    // written or the book would hold no move. `chess960`: the trees of every
    // Chess960 start position with moves, each after "startpos N".
    bool schreibeBuch(const char* datei, int schwelle, int breite, bool chess960 = false);
    bool schreibeSpeicher(const char* datei) const;
    // On any problem (unreadable, short, absurd counts) the collection is
    // left as it was and a message names the file and the problem.
    bool liesSpeicher(const char* datei);

    Statistik statistik;
    std::set<std::uint64_t> signaturen;
    std::uint8_t gesperrt = 0;
    double minKindBreite = 1.0;
    double gewichtSchwelle = 1.0;
    std::FILE* fehlerZiel = stderr;  // diagnostics; tests and fuzzing redirect them

private:
    void bewerte(Buchstellung_t& p, Zugstatistik_t& vater, int tiefe);
    // The moves written.
    long schreibeBaum(Buchstellung_t& p, Dateischreiber_t& aus, int tiefe, double breite);
};

// Searches the positions listed in `eingabe` (lines "probability FEN") with
// about `knoten` nodes each on `sucher` (an idle searcher of any kind, whose
// thread runs the searches), writing "move score FEN" lines for "addpos".
// The output replaces `ausgabe` only when every position is done; `stop`
// ends the run early (nothing written then). False, with a message, when
// anything failed or it was stopped.
bool sucheStellungen(Sucher_t& sucher, const char* eingabe, const char* ausgabe, std::int64_t knoten, int hash,
                     const std::atomic<bool>* stop = nullptr);

// The whole "book ..." command line. `sammlung` is the interpreter's
// collection slot (created and destroyed here). Runs as a job on the
// searcher's thread: `stop` ("stop", "quit") ends a long "add" or "makepos"
// early, and a command that finds it set does not run.
void buchBefehl(const char* zeile, std::unique_ptr<BuchSammlung_t>& sammlung, Ausgabe_t& ausgabe,
                const std::atomic<bool>& stop);
