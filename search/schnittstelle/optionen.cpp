/*
 * Holds the option tables and the current values, and turns "setoption" lines into changes of
 * them. A table is constant and ends at an entry without a name; Optionen_t keeps one value record
 * per entry under the same index, filled from the defaults at construction. A record carries a
 * number and a text, and the setters write both, so either can be read afterwards. Lookups by name
 * fall back to a caller's default, which lets the same code run with a table that lacks the
 * option.
 */
#include "search/schnittstelle/optionen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "search/schnittstelle/ausgabe.h"

// clang-format off
const Option_t UciOptionen[] = {
    {OptionTyp::Spin,  1, "Hash",               "3",                    1, 32000, nullptr},
    {OptionTyp::Check, 1, "Ponder",             "true",                 0, 0,     nullptr},
    {OptionTyp::Check, 1, "OwnBook",            "true",                 0, 0,     nullptr},
    {OptionTyp::Knopf, 1, "Clear Hash",         "false",                0, 0,     nullptr},
    {OptionTyp::Spin,  1, "MultiPV",            "1",                    1, 10,    nullptr},
    {OptionTyp::Spin,  1, "MultiPV_Score",      "0",                    0, 1000,  nullptr},
    {OptionTyp::Check, 1, "UCI_Chess960",       "false",                0, 0,     nullptr},
    {OptionTyp::Text,  1, "BookFile",           "Brindlex.opn",         0, 0,     nullptr},
    {OptionTyp::Text,  1, "UCI_Opponent",       "none none human none", 0, 0,     nullptr},
    {OptionTyp::Spin,  0, "BitbaseCache",       "0",                    0, 100,   nullptr},
    {OptionTyp::Text,  0, "BitbasePath",        ".",                    0, 0,     nullptr},
    {OptionTyp::Spin,  1, "NumberOfProcessors", "1",                    1, 32,    nullptr},
    {OptionTyp::Text,  1, "TimeLogfile",        "/dev/null",            0, 0,     nullptr},
    {OptionTyp::Check, 0, "NoOutput",           "false",                0, 0,     nullptr},
    {OptionTyp::Spin,  0, "Resign",             "700",                  400, 2000, nullptr},
    {OptionTyp::Check, 0, "kibitz",             "false",                0, 0,     nullptr},
    {OptionTyp::Check, 0, nullptr,              nullptr,                0, 0,     nullptr},
};
// clang-format on

const Option_t KeineOptionen[] = {
    {OptionTyp::Check, 0, nullptr, nullptr, 0, 0, nullptr},
};

namespace {

// Second names of options, as testing frameworks and match runners set them
// ("Threads" on every engine): accepted by "setoption" where the table has
// the option they stand for, and listed after it. Both names set one value.
struct Alias_t {
    const char* name;
    // Must equal a table name exactly; where the table has no such entry the alias has no effect.
    const char* ziel;
};
constexpr Alias_t Aliase[] = {
    {"Threads", "NumberOfProcessors"},
};

}  // namespace

namespace {

// The cast is needed because isspace is undefined for negative char values, which bytes above 127
// can be.
const char* ueberspringeLeer(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Copies at most `max` characters and drops trailing white space.
void kopiereText(char* ziel, const char* quelle, std::size_t max) {
    // The limit is tested before the character, so no more than max characters of the source are
    // read. The target needs room for max + 1. Trimming follows the cut, so a blank that the cut
    // leaves at the end goes too.
    std::size_t n = 0;
    while (n < max && quelle[n])
        ++n;
    while (n > 0 && std::isspace(static_cast<unsigned char>(quelle[n - 1])))
        --n;
    std::memcpy(ziel, quelle, n);
    ziel[n] = 0;
}

// Is `text` one of the " var "-separated choices?
bool istAuswahl(const char* auswahl, const char* text) {
    if (!auswahl)
        return false;
    const std::size_t laenge = std::strlen(text);
    // Each round compares one choice, from p up to the next separator or the end of the list.
    // Comparing lengths first stops a mere prefix from matching: in "Slow var Fast", "Fas" is
    // refused and "Fast" accepted. The step of 5 is the length of " var ".
    for (const char* p = auswahl; *p;) {
        const char* ende = std::strstr(p, " var ");
        const std::size_t n = ende ? std::size_t(ende - p) : std::strlen(p);
        if (n == laenge && std::strncmp(p, text, n) == 0)
            return true;
        if (!ende)
            break;
        p = ende + 5;
    }
    return false;
}

}  // namespace

// Reads a decimal number with optional leading white space and sign, and stops at the first other
// character. `ende` may be null; otherwise it receives the place after the last digit, or `text`
// itself when no digit was found, which tells a missing number from a real 0.
std::int64_t liesGanzzahl(const char* text, const char** ende) {
    const char* p = ueberspringeLeer(text);
    bool negativ = false;
    if (*p == '-' || *p == '+') {
        negativ = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        if (ende)
            *ende = text;
        return 0;
    }
    // Accumulate the magnitude as unsigned; saturate instead of wrapping.
    constexpr std::uint64_t Grenze = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t betrag = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        const unsigned ziffer = unsigned(*p - '0');
        // Tests before multiplying whether betrag * 10 + ziffer would pass 2^63. Once saturated,
        // betrag fails this test for every further digit and stays at the limit, while the loop
        // still consumes the digits so that `ende` lands behind them.
        if (betrag > (Grenze - ziffer) / 10)
            betrag = Grenze;
        else
            betrag = betrag * 10 + ziffer;
    }
    if (ende)
        *ende = p;
    // A magnitude of 2^63 fits only the negative range and cannot be negated as int64, so the
    // minimum is returned directly.
    if (negativ)
        return betrag >= Grenze ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(betrag);
    return betrag >= Grenze ? std::numeric_limits<std::int64_t>::max() : std::int64_t(betrag);
}

namespace {

// The name comes separately from the entry, so that an alias is printed with the type, default and
// range of its target.
void schreibeOption(Ausgabe_t& ausgabe, const Option_t& o, const char* name) {
    char zeile[700];
    switch (o.typ) {
    case OptionTyp::Check:
        std::snprintf(zeile, sizeof zeile, "option name %s type check default %s", name, o.vorgabe);
        break;
    case OptionTyp::Spin:
        std::snprintf(zeile, sizeof zeile, "option name %s type spin default %s min %lld max %lld", name, o.vorgabe,
                      static_cast<long long>(o.minimum), static_cast<long long>(o.maximum));
        break;
    case OptionTyp::Auswahl:
        std::snprintf(zeile, sizeof zeile, "option name %s type combo default %s var %s", name, o.vorgabe,
                      o.auswahl ? o.auswahl : "");
        break;
    case OptionTyp::Knopf:
        std::snprintf(zeile, sizeof zeile, "option name %s type button", name);
        break;
    case OptionTyp::Text:
        std::snprintf(zeile, sizeof zeile, "option name %s type string default %s", name, o.vorgabe);
        break;
    }
    ausgabe.schreibeZeile(zeile);
}

}  // namespace

// A listed option's second names follow it, listed alike: match runners
// send only the options an engine lists.
void schreibeOptionsliste(Ausgabe_t& ausgabe, const Option_t* tabelle) {
    for (const Option_t* o = tabelle; o->name; ++o) {
        // Skipping an unlisted entry also skips its aliases. Such an option can still be set,
        // since setze does not look at this flag.
        if (!o->gelistet)
            continue;
        schreibeOption(ausgabe, *o, o->name);
        for (const Alias_t& a : Aliase)
            if (std::strcmp(a.ziel, o->name) == 0)
                schreibeOption(ausgabe, *o, a.name);
    }
}

Optionen_t::Optionen_t(const Option_t* tabelle) : tabelle_(tabelle), anzahl_(0) {
    // Stops at the nameless end entry or when the value array is full; entries beyond that are
    // unknown to every lookup.
    for (; anzahl_ < MaxOptionen && tabelle[anzahl_].name; ++anzahl_) {
        const Option_t& o = tabelle[anzahl_];
        Optionswert_t& w = werte_[anzahl_];
        // The text is kept for all types, while the number depends on the type: 0 or 1 for a
        // check, the parsed default for a spin, 0 otherwise. A button therefore starts unpressed.
        kopiereText(w.text, o.vorgabe, OptionTextMax);
        if (o.typ == OptionTyp::Check)
            w.wert = std::strcmp(o.vorgabe, "true") == 0;
        else if (o.typ == OptionTyp::Spin)
            w.wert = liesGanzzahl(o.vorgabe);
        else
            w.wert = 0;
    }
}

// Returns true only if the line was understood and a value stored; on false all values are as
// before. Keywords and names are compared with case.
bool Optionen_t::setze(const char* zeile) {
    if (std::strncmp(zeile, "setoption ", 10) != 0)
        return false;
    const char* p = ueberspringeLeer(zeile + 10);
    if (std::strncmp(p, "name ", 5) != 0)
        return false;
    p = ueberspringeLeer(p + 5);

    // The longest full name that prefixes the text, so "MultiPV_Score" is
    // not taken for "MultiPV".
    int gefunden = -1;
    std::size_t laenge = 0;
    for (int i = 0; i < anzahl_; ++i) {
        const std::size_t n = std::strlen(tabelle_[i].name);
        if (n > laenge && std::strncmp(p, tabelle_[i].name, n) == 0) {
            gefunden = i;
            laenge = n;
        }
    }
    // Aliases compete with the table names under the same longest-match rule. A hit stores the
    // target's index but the alias's own length, since that is what must be skipped in the text: 7
    // characters for "Threads", not the 18 of "NumberOfProcessors".
    for (const Alias_t& a : Aliase) {
        const std::size_t n = std::strlen(a.name);
        const int ziel = index(a.ziel);
        if (ziel >= 0 && n > laenge && std::strncmp(p, a.name, n) == 0) {
            gefunden = ziel;
            laenge = n;
        }
    }
    if (gefunden < 0)
        return false;
    const Option_t& o = tabelle_[gefunden];
    Optionswert_t& w = werte_[gefunden];

    // A button has no value part, so it is handled before "value" is demanded. The press stays
    // stored until nimmKnopf collects it.
    if (o.typ == OptionTyp::Knopf) {
        w.wert = 1;
        std::strcpy(w.text, "true");
        return true;
    }
    p = ueberspringeLeer(p + laenge);
    if (std::strncmp(p, "value ", 6) != 0)
        return false;
    p = ueberspringeLeer(p + 6);

    switch (o.typ) {
    case OptionTyp::Check:
        // Only the beginning is compared, so a line end or blanks after the word do no harm.
        if (std::strncmp(p, "true", 4) == 0)
            setzeCheck(gefunden, true);
        else if (std::strncmp(p, "false", 5) == 0)
            setzeCheck(gefunden, false);
        else
            return false;
        return true;
    case OptionTyp::Spin:
        // Out-of-range numbers are clamped, not refused: "setoption name Threads value 64" stores
        // 32.
        setzeZahl(gefunden, liesGanzzahl(p));
        return true;
    case OptionTyp::Auswahl: {
        char text[OptionTextGroesse];
        // The copy drops trailing white space, which would otherwise defeat the exact comparison
        // with the choices.
        kopiereText(text, p, OptionTextMax);
        if (!istAuswahl(o.auswahl, text))
            return false;
        setzeText(gefunden, text);
        return true;
    }
    case OptionTyp::Text:
        // The rest of the line is the value, inner blanks included, so paths and names with
        // several words arrive whole.
        setzeText(gefunden, p);
        return true;
    // Buttons have already returned above; the case only completes the switch.
    case OptionTyp::Knopf:
        break;
    }
    return false;
}

// Reads and clears in one step, so a press is acted on once. Several presses before the call count
// as one.
bool Optionen_t::nimmKnopf(int index) {
    Optionswert_t& w = werte_[index];
    const bool gedrueckt = w.wert != 0;
    w.wert = 0;
    std::strcpy(w.text, "false");
    return gedrueckt;
}

// Exact match over the table names only: an alias such as "Threads" gives -1 here, so callers must
// ask for the table's name.
int Optionen_t::index(const char* name) const {
    for (int i = 0; i < anzahl_; ++i)
        if (std::strcmp(tabelle_[i].name, name) == 0)
            return i;
    return -1;
}

bool Optionen_t::anNachName(const char* name, bool vorgabe) const {
    const int i = index(name);
    return i < 0 ? vorgabe : an(i);
}

std::int64_t Optionen_t::zahlNachName(const char* name, std::int64_t vorgabe) const {
    const int i = index(name);
    return i < 0 ? vorgabe : zahl(i);
}

const char* Optionen_t::textNachName(const char* name, const char* vorgabe) const {
    const int i = index(name);
    return i < 0 ? vorgabe : text(i);
}

bool Optionen_t::nimmKnopfNachName(const char* name) {
    const int i = index(name);
    // The index is tested first because nimmKnopf does not check it; an absent button counts as
    // not pressed.
    return i >= 0 && nimmKnopf(i);
}

// Number and text change together, so both ways of reading the option agree.
void Optionen_t::setzeCheck(int index, bool an) {
    werte_[index].wert = an;
    std::strcpy(werte_[index].text, an ? "true" : "false");
}

void Optionen_t::setzeZahl(int index, std::int64_t wert) {
    const Option_t& o = tabelle_[index];
    // Only spins have a meaningful range. For Hash, 0 becomes 1 and 50000 becomes 32000; for other
    // types minimum and maximum are not applied.
    if (o.typ == OptionTyp::Spin) {
        if (wert < o.minimum)
            wert = o.minimum;
        if (wert > o.maximum)
            wert = o.maximum;
    }
    werte_[index].wert = wert;
    // Written from the clamped number, so the text shows the value in force and not the one
    // requested.
    std::snprintf(werte_[index].text, OptionTextGroesse, "%lld", static_cast<long long>(wert));
}

void Optionen_t::setzeText(int index, const char* text) {
    kopiereText(werte_[index].text, text, OptionTextMax);
    // The number is read from the stored, possibly shortened text: "12 abc" gives 12, and text
    // without a leading number gives 0.
    werte_[index].wert = liesGanzzahl(werte_[index].text);
}
