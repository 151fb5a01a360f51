#pragma once
// The opening book table and the choice of a book move during play.
// Owned by the main searcher; probed only on its thread.
#include "board/stellung.h"
#include "board/zug.h"

class Buch_t {
public:
    // A move drawn by weight from the book `buchDatei` (reloaded when the name
    // changes); `ponder`, unless null, gets the heaviest reply or 0. False
    // when the book has no move for the position.
    [[nodiscard]] bool waehleZug(const char* buchDatei, const Stellung_t& s, Zug& zug, Zug* ponder);
};
