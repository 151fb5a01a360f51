#pragma once
// The random searcher: answers every search with a random root move, or, in
// the mate variant, with the first mating move of the root list when there is
// one. Used by the "--Rnd" and "--RndMate" start-up modes through the same
// protocol paths as the real searcher. Draws from the global generator, only
// on its own thread.
#include "search/sucher.h"

class SucheZufall_t : public Sucher_t {
public:
    explicit SucheZufall_t(bool matt);
    ~SucheZufall_t() override;
    void denke() override;

private:
    bool matt_;  // prefer a mate in one
};
