#pragma once
// The input side: an interpreter that processes one protocol command line at a
// time. Owned by the start-up; called only from the input thread.

class Eingabe_t {
public:
    virtual ~Eingabe_t() = default;
    // One command line without its line end.
    virtual void verarbeite(const char* zeile) = 0;
    // The input has ended without "quit"; afterwards the program ends.
    virtual void eingabeEnde() = 0;
};
