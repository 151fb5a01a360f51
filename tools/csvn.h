#pragma once
// The best-move list ("--CSVN"): reads one position per line (a FEN with
// optional half-move clock and move number), searches each for a second on
// worker threads and writes the line followed by " bm " and the chosen move
// in coordinate notation, or "(not found)" when there is no legal move to
// give (no legal moves, or a line that is not a legal FEN).
//
// Output order is input order: each line is written as soon as every line
// before it is. The output is written beside the old file (OUT.part-XXXXXX,
// where an interrupted run leaves the lines it finished) and replaces it only
// when the whole list is done.
#include <cstdint>

constexpr int CsvnArbeiter = 15;        // worker threads and job records
constexpr int CsvnZeileMax = 499;       // characters read of an input line
constexpr int CsvnStellungMax = 92;     // characters kept of an input line

// The search of each line. The command-line mode searches 1000 ms per line;
// the tests give a node count instead to stay quick and reproducible.
struct CsvnSuche_t {
    std::int64_t movetime = 1000;  // ms; used when `knoten` is 0
    std::int64_t knoten = 0;
};

// Converts `eingabe` into `ausgabe`. 0 on success; 1 when the input cannot
// be read or the output cannot be written (reported on the error stream; the
// old output file is then left as it was).
[[nodiscard]] int csvnLauf(const char* eingabe, const char* ausgabe, const CsvnSuche_t& suche = {});

// "--CSVN" input output; the result is the exit status.
int fuehreAusCSVN(int argc, char** argv);
