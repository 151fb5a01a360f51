// Placeholder until the book lands: no book moves.
#include "book/buch.h"

bool Buch_t::waehleZug(const char*, const Stellung_t&, Zug&, Zug*) { return false; }
