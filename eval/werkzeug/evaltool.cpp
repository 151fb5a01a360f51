// evaltool: a developer's look at the static evaluation. Reads FENs from
// standard input, one per line, and prints for each the evaluation for the
// side to move (recognizers consulted as the search does, before its
// rounding), or "illegal" for a FEN the board rejects. With --terms every
// term follows on the same line.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "board/partie.h"
#include "eval/bewertung.h"
#include "eval/erkenner.h"
#include "eval/termzeile.h"

int main(int argc, char** argv) {
    const bool terme = argc > 1 && std::strcmp(argv[1], "--terms") == 0;
    auto caches = std::make_unique<Bewertungscaches_t>();
    char zeile[512];
    while (std::fgets(zeile, sizeof zeile, stdin)) {
        zeile[std::strcspn(zeile, "\r\n")] = 0;
        if (!zeile[0]) continue;
        Partie_t p;
        Knoteninfo_t k;
        if (!setzePartie(p, k, zeile)) {
            std::puts("illegal");
            continue;
        }
        if (terme) {
            std::puts(termZeile(p.stellung, k, *caches).c_str());
            continue;
        }
        const int statisch = bewerte(p.stellung, k, *caches);
        const Erkennung_t e = endspielErkenner(p.stellung);
        std::printf("%d\n", e.art == 2 ? e.wert : e.art == 1 ? statisch + e.wert : statisch);
    }
    return 0;
}
