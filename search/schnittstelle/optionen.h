#pragma once
// The engine's settings: one static table of option records and, per
// interpreter, an option set holding the current values. The table drives the
// option list of the UCI handshake, the "setoption" parser and typed access by
// index from the search (read at the start of every search).
//
// The option set belongs to its interpreter and is changed only by the input
// thread; the search copies what it needs when a search starts.
#include <cstdint>

class Ausgabe_t;

enum class OptionTyp : std::int32_t { Check = 0, Spin = 1, Auswahl = 2, Knopf = 3, Text = 4 };

// One static option record; a table ends with a record whose name is nullptr.
struct Option_t {
    OptionTyp typ;
    std::int32_t gelistet;  // 1: written in the UCI option list; 0: hidden but settable
    const char* name;
    const char* vorgabe;    // default as text
    std::int64_t minimum;   // spin only
    std::int64_t maximum;
    const char* auswahl;    // " var "-separated choices (Auswahl only), else nullptr
};

// Indices into UciOptionen.
constexpr int OptHash = 0;
constexpr int OptPonder = 1;
constexpr int OptOwnBook = 2;
constexpr int OptClearHash = 3;
constexpr int OptMultiPV = 4;
constexpr int OptMultiPVScore = 5;
constexpr int OptUciChess960 = 6;
constexpr int OptBookFile = 7;
constexpr int OptUciOpponent = 8;
constexpr int OptBitbaseCache = 9;
constexpr int OptBitbasePath = 10;
constexpr int OptNumberOfProcessors = 11;
constexpr int OptTimeLogfile = 12;
constexpr int OptNoOutput = 13;
constexpr int OptResign = 14;
constexpr int OptKibitz = 15;

extern const Option_t UciOptionen[];   // the normal searcher's table
extern const Option_t KeineOptionen[]; // the random searcher's table: empty

constexpr int OptionTextGroesse = 264;  // 256 usable characters
constexpr int OptionTextMax = 256;

struct Optionswert_t {
    std::int64_t wert;
    char text[OptionTextGroesse];
};

// Writes one "option name ..." line per listed option through the output.
void schreibeOptionsliste(Ausgabe_t& ausgabe, const Option_t* tabelle);

// Parses a decimal integer with an optional sign after leading white space;
// saturates at the 64-bit limits. No digits: 0 and `ende` = text.
std::int64_t liesGanzzahl(const char* text, const char** ende = nullptr);

// Values of one option table; owned by an interpreter.
class Optionen_t {
public:
    explicit Optionen_t(const Option_t* tabelle);

    // The whole "setoption ..." line; false changes nothing.
    [[nodiscard]] bool setze(const char* zeile);

    int anzahl() const { return anzahl_; }
    const Option_t* tabelle() const { return tabelle_; }

    // By index (the caller knows the table).
    std::int64_t zahl(int index) const { return werte_[index].wert; }
    bool an(int index) const { return werte_[index].wert != 0; }
    const char* text(int index) const { return werte_[index].text; }
    // True when the button was pressed since the last call; resets it.
    bool nimmKnopf(int index);

    // By exact name; the default is returned when no option has that name.
    int index(const char* name) const;  // -1 when absent
    bool anNachName(const char* name, bool vorgabe = false) const;
    std::int64_t zahlNachName(const char* name, std::int64_t vorgabe = 0) const;
    const char* textNachName(const char* name, const char* vorgabe = "") const;
    bool nimmKnopfNachName(const char* name);

    // Setters for the test tools.
    void setzeCheck(int index, bool an);
    void setzeZahl(int index, std::int64_t wert);  // spin: clamped to the range
    void setzeText(int index, const char* text);

private:
    static constexpr int MaxOptionen = 32;
    const Option_t* tabelle_;
    Optionswert_t werte_[MaxOptionen];
    int anzahl_;
};
