/*
 * Reads PGN games in three steps over one file: bytes become characters with a line and column,
 * characters become tokens, and tokens become a game replayed move by move on a board. Between
 * calls zeichen_ holds the one character read ahead, and text_ holds the last token's text until
 * the next token is asked for. Every problem goes through fehler, which clears ok_; from then on
 * liesPartie returns false until oeffne starts a file afresh. One bad game therefore ends the
 * reading of its file, and ok_ tells that apart from a normal end.
 */
#include "book/pgn_leser.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "board/notation.h"
#include "board/zugmachen.h"

namespace {

// Token texts longer than this are cut (the rest is read and dropped): no
// tag value or move needs more, and a gigantic line must not grow a string
// without bound.
constexpr std::size_t MaxTokenText = 4096;

bool istLeer(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool istZiffer(int c) { return c >= '0' && c <= '9'; }

bool istSymbolZeichen(int c) {
    // '/' and '-' belong to symbols so that "1/2-1/2", "1-0" and "O-O" each arrive as one token.
    // Zero is excluded first because strchr would find it as the string's terminator.
    return istZiffer(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && c != EOF && std::strchr("_+#=:-/", c) != nullptr);
}

void haengeAn(std::string& text, int c) {
    if (text.size() < MaxTokenText)
        text.push_back(char(c));
}

}  // namespace

PgnLeser_t::~PgnLeser_t() {
    if (datei_)
        std::fclose(datei_);
}

// Can be called again on the same reader: the old file is closed and position, pushed back bytes
// and error state start over. With zeichen_ at EOF, a failed open leaves the tokeniser at the end
// of the file. The name is stored first because fehler prints it.
bool PgnLeser_t::oeffne(const char* dateiname) {
    if (datei_)
        std::fclose(datei_);
    dateiname_ = dateiname;
    zeile_ = 1;
    spalte_ = 0;
    rueckAnzahl_ = 0;
    zeichen_ = EOF;
    datei_ = std::fopen(dateiname, "rb");
    ok_ = true;
    if (!datei_) {
        fehler("Cannot open file");
        return false;
    }
    // A folder opens like a file and then reads as empty: say so.
    struct stat info;
    if (fstat(fileno(datei_), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(datei_);
        // Cleared so that neither the destructor nor the next oeffne closes the file a second
        // time.
        datei_ = nullptr;
        fehler("Cannot open file: it is a folder");
        return false;
    }
    liesZeichen();
    return true;
}

int PgnLeser_t::holeByte() {
    if (rueckAnzahl_ > 0) {
        const int c = rueck_[0];
        rueck_[0] = rueck_[1];
        --rueckAnzahl_;
        return c;
    }
    // getc_unlocked takes no stream lock, so one reader must not be used from two threads at once.
    return datei_ ? getc_unlocked(datei_) : EOF;
}

// The UTF-8 byte order mark is dropped wherever it stands and counts as no
// column, so a "%" escape line right after it still starts in column 1.
void PgnLeser_t::liesZeichen() {
    for (;;) {
        int c = holeByte();
        // 0xEF may begin a byte order mark, which needs two more bytes to decide. If they do not
        // match, they go back into rueck_ in reading order and 0xEF stands as an ordinary
        // character. EF BB 41, for instance, yields EF now, then BB and 41.
        if (c == 0xEF && rueckAnzahl_ == 0) {
            const int b = holeByte();
            if (b == 0xBB) {
                const int d = holeByte();
                if (d == 0xBF)
                    continue;
                rueck_[0] = b;
                rueck_[1] = d;
                rueckAnzahl_ = 2;
            } else {
                rueck_[0] = b;
                rueckAnzahl_ = 1;
            }
        }
        zeichen_ = c;
        if (c == EOF)
            return;
        // Columns count bytes, so a two-byte UTF-8 letter takes two. After a newline the column is
        // 0, which makes the first character of the next line column 1.
        ++spalte_;
        if (c == '\n') {
            ++zeile_;
            spalte_ = 0;
        }
        return;
    }
}

// The position printed is that of the character read ahead, so for a bad token it lies just behind
// the token's end.
void PgnLeser_t::fehler(const char* meldung, const std::string& text) {
    std::fprintf(fehlerZiel_, "info string PGN-Parser: file %s line %lld char %d: %s%s\n", dateiname_.c_str(),
                 static_cast<long long>(zeile_), spalte_, meldung, text.c_str());
    std::fflush(fehlerZiel_);
    ok_ = false;
}

// Returns Dateiende both at the real end and after an open comment or string; only ok_ tells them
// apart. White space and comments are skipped here and never reach the caller.
PgnToken PgnLeser_t::naechstesToken() {
    text_.clear();
    for (;;) {
        if (zeichen_ == EOF)
            return PgnToken::Dateiende;
        if (istLeer(zeichen_)) {
            liesZeichen();
        } else if (zeichen_ == ';' || (zeichen_ == '%' && spalte_ == 1)) {
            while (zeichen_ != EOF && zeichen_ != '\n' && zeichen_ != '\r')
                liesZeichen();
        } else if (zeichen_ == '{') {
            // Brace comments do not nest: the first '}' closes the comment, whatever '{' came
            // before it.
            while (zeichen_ != EOF && zeichen_ != '}')
                liesZeichen();
            if (zeichen_ == EOF) {
                // An open comment at the end hides whatever it swallowed.
                fehler("unexpected end of file");
                return PgnToken::Dateiende;
            }
            liesZeichen();
        } else {
            break;
        }
    }

    const int c = zeichen_;
    switch (c) {
        case '"':
            for (liesZeichen();; liesZeichen()) {
                if (zeichen_ == EOF) {
                    fehler("unexpected end of file");
                    return PgnToken::Dateiende;
                }
                if (zeichen_ == '"')
                    break;
                // A backslash makes the next character literal, so \" does not end the string. If
                // the file ends right after it, the loop goes round once more and the check at its
                // top reports the error.
                if (zeichen_ == '\\') {
                    liesZeichen();
                    if (zeichen_ == EOF)
                        continue;
                }
                haengeAn(text_, zeichen_);
            }
            liesZeichen();
            return PgnToken::String;
        case '$':
            liesZeichen();
            // The text keeps the digits without the '$': "$14" gives "14".
            while (istZiffer(zeichen_)) {
                haengeAn(text_, zeichen_);
                liesZeichen();
            }
            return PgnToken::Glyphe;
        case '(': liesZeichen(); return PgnToken::KlammerAuf;
        case ')': liesZeichen(); return PgnToken::KlammerZu;
        case '*': liesZeichen(); return PgnToken::Stern;
        case '.': liesZeichen(); return PgnToken::Punkt;
        case '[': liesZeichen(); return PgnToken::EckigAuf;
        case ']': liesZeichen(); return PgnToken::EckigZu;
        default: break;
    }
    // A byte 0xFF is an ordinary (bad) symbol character here, not the end of
    // the file: a stray byte must not silently drop the games after it.
    bool nurZiffern = istZiffer(c);
    haengeAn(text_, c);
    liesZeichen();
    while (istSymbolZeichen(zeichen_)) {
        nurZiffern = nurZiffern && istZiffer(zeichen_);
        haengeAn(text_, zeichen_);
        liesZeichen();
    }
    return nurZiffern ? PgnToken::Ganzzahl : PgnToken::Symbol;
}

// Two nodes suffice for any length of game: partieZug reads the current one and fills the other,
// then ki swaps them. Without a Result tag, ergebnis stays "*".
bool PgnLeser_t::liesPartie(std::vector<Zug>& zuege, PgnTags& tags) {
    zuege.clear();
    tags.clear();
    std::string ergebnis = "*";
    Partie_t partie;
    Knoteninfo_t knoten[2];
    int ki = 0;
    (void)setzePartie(partie, knoten[0], nullptr);
    start_ = partie.stellung;
    if (!ok_)
        return false;
    bool begonnen = false;  // a token of this game has been read

    for (;;) {
        const PgnToken t = naechstesToken();
        switch (t) {
            case PgnToken::Dateiende:
                // A game cut off by the end of the file is a truncated file,
                // not a finished game; an end between games is the normal end.
                if (ok_ && begonnen)
                    fehler("unexpected end of file");
                return false;
            case PgnToken::Ganzzahl:
            case PgnToken::Punkt:
            case PgnToken::Glyphe:
                break;
            case PgnToken::KlammerAuf: {
                // Variations are skipped by depth: "( ( ) )" runs 1, 2, 1, 0. As whole tokens are
                // read, a ')' inside a comment or string does not count.
                for (int tiefe = 1; tiefe > 0;) {
                    const PgnToken v = naechstesToken();
                    if (v == PgnToken::Dateiende) {
                        // When ok_ is already false the tokeniser has reported the problem itself,
                        // and a second message would only repeat it.
                        if (ok_)
                            fehler("unexpected end of file");
                        return false;
                    }
                    if (v == PgnToken::KlammerAuf)
                        ++tiefe;
                    else if (v == PgnToken::KlammerZu)
                        --tiefe;
                }
                break;
            }
            case PgnToken::KlammerZu:
                fehler("unexpected ')'");
                return false;
            case PgnToken::EckigZu:
                fehler("unexpected ']'");
                return false;
            case PgnToken::String:
                fehler("unexpected string ", text_);
                return false;
            case PgnToken::EckigAuf: {
                // A tag after a move would change the game under moves
                // already replayed (a late FEN tag: a different board).
                if (!zuege.empty()) {
                    fehler("tag pair after the first move");
                    return false;
                }
                if (naechstesToken() != PgnToken::Symbol) {
                    if (ok_)
                        fehler("symbol expected");
                    return false;
                }
                // Copied because the next token overwrites text_.
                const std::string name = text_;
                if (naechstesToken() != PgnToken::String) {
                    if (ok_)
                        fehler("String erwartet");
                    return false;
                }
                tags[name] = text_;
                if (name == "Result")
                    ergebnis = text_;
                if (name == "FEN") {
                    // An unreadable FEN would leave a half-built board under
                    // the moves; the game is rejected instead.
                    if (!setzePartie(partie, knoten[0], text_.c_str())) {
                        fehler("illegal FEN ", text_);
                        return false;
                    }
                    // setzePartie has filled knoten[0], so the replay must start from that node
                    // again.
                    ki = 0;
                    start_ = partie.stellung;
                }
                if (naechstesToken() != PgnToken::EckigZu) {
                    if (ok_)
                        fehler("']' expected");
                    return false;
                }
                break;
            }
            case PgnToken::Symbol:
            case PgnToken::Stern: {
                const bool ende = t == PgnToken::Stern || text_ == "1-0" || text_ == "0-1" || text_ == "1/2-1/2";
                if (ende) {
                    const std::string marke = t == PgnToken::Stern ? std::string("*") : text_;
                    // A missing Result tag fails here for "1-0", since that differs from "*". A
                    // game ending in "*" passes and is caught by the required tags below.
                    if (marke != ergebnis) {
                        fehler("Game termination marker different from Result");
                        return false;
                    }
                    for (const char* pflicht : {"White", "Black", "Result"}) {
                        if (!tags.count(pflicht)) {
                            char meldung[64];
                            std::snprintf(meldung, sizeof meldung, "'%s' missing (in game above current line)",
                                          pflicht);
                            fehler(meldung);
                            return false;
                        }
                    }
                    return true;
                }
                const Zug z = liesSan(partie.stellung, knoten[ki], text_.c_str());
                // A zero move means the text could not be read as a move, and it is tested first
                // so that partieZug never gets one.
                if (!z || !partieZug(partie, z, knoten[ki], knoten[1 - ki])) {
                    fehler("illegal move ", text_);
                    return false;
                }
                ki = 1 - ki;
                zuege.push_back(z);
                break;
            }
        }
        // Set only after a token that belongs to a game, so blank lines and comments behind the
        // last game still count as a normal end.
        begonnen = true;
    }
}

// Skipped games are parsed and replayed in full, so an error in one of them ends the reading too.
// The optional results are written only for the game returned, whereas zuege and tags are
// overwritten by every game read.
bool PgnLeser_t::liesGefiltertePartie(std::vector<Zug>& zuege, PgnTags* tags, int* ergebnis, std::string* fen,
                                      int* weissElo, int* schwarzElo, int minElo) {
    PgnTags eigene;
    PgnTags& t = tags ? *tags : eigene;
    const auto zahl = [&t](const char* name) {
        const auto it = t.find(name);
        if (it == t.end())
            return 0;
        const long long w = std::strtoll(it->second.c_str(), nullptr, 10);
        // Limited before the cast, as a huge number in a tag would not fit an int. A missing or
        // non-numeric rating such as "?" counts as 0.
        return int(w < -1000000 ? -1000000 : (w > 1000000 ? 1000000 : w));
    };
    for (;;) {
        if (!liesPartie(zuege, t))
            return false;
        const int we = zahl("WhiteElo");
        const int se = zahl("BlackElo");
        // The weaker player decides: 2400 against 2100 is skipped for a minElo of 2200. With a
        // positive minElo, one missing rating is enough to skip the game.
        if ((we < se ? we : se) < minElo)
            continue;
        if (weissElo)
            *weissElo = we;
        if (schwarzElo)
            *schwarzElo = se;
        if (fen) {
            const auto it = t.find("FEN");
            *fen = it == t.end() ? std::string() : it->second;
        }
        if (ergebnis) {
            const auto it = t.find("Result");
            const std::string r = it == t.end() ? std::string() : it->second;
            *ergebnis = r == "1-0" ? ErgebnisWeiss : r == "0-1" ? ErgebnisSchwarz : r == "1/2-1/2" ? ErgebnisRemis
                                                                                                  : ErgebnisAnderes;
        }
        return true;
    }
}
