/*
 * Plays XBoard's side of a game on top of the UCI interpreter: GUI commands become UCI lines in a
 * queue, and best moves come back to be checked, played and announced. verarbeite handles the
 * commands and zugDerEngine the best moves, on different threads; both hold sperre_ over the game
 * record, the clock and the state flags, and the helpers they call rely on that. The game is kept
 * twice, as partie_ and as start position plus move text, and both must change together. A stop
 * must be queued ahead of the position and search that replace it.
 */
#include "frontend/xboard_interface.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "board/notation.h"
#include "board/zugmachen.h"
#include "frontend/xboard_ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"

namespace {

constexpr int PongMax = 29;               // characters of a pong line
constexpr double MaxMs = 1e12;            // clamps absurd times
constexpr std::int64_t MinUhr = 150;      // ms left on the own clock at least
constexpr int UnbekannterScore = XBoardAusgabe_t::KeinScore;

const char* const Features[] = {
    "feature done=0",          "feature myname=\"Brindlex 2018-12-23\"",
    "feature ping=1",          "feature setboard=1",
    "feature playother=1",     "feature usermove=1",
    "feature sigint=0",        "feature variants=\"normal,fischerandom\"",
    "feature colors=0",        "feature ics=0",
    "feature name=1",          "feature memory=1",
    "feature smp=1",
};

// The options the GUI's settings dialog offers ("feature option"), so users
// need no start-up file for them.
const char* const DialogOptionen[] = {"BookFile", "OwnBook", "BitbasePath", "BitbaseCache", "Resign"};

// One "feature option" line: the option's type as xboard names it and its
// value (from the start-up file, else the default).
std::string optionsFeature(const Optionen_t& werte, int i) {
    // The index must be valid; protover checks it before calling.
    const Option_t& o = werte.tabelle()[i];
    std::string zeile = std::string("feature option=\"") + o.name;
    switch (o.typ) {
    case OptionTyp::Check:
        zeile += werte.an(i) ? " -check 1" : " -check 0";
        break;
    case OptionTyp::Spin:
        zeile += " -spin " + std::to_string(werte.zahl(i)) + " " + std::to_string(o.minimum) + " " +
                 std::to_string(o.maximum);
        break;
    default: {
        // A quotation mark would end the feature's text.
        std::string text = werte.text(i);
        text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
        zeile += (i == OptBitbasePath ? " -path " : " -file ") + text;
        break;
    }
    }
    return zeile + "\"";
}

const char* ueberspringeLeer(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The text after the first word of the line (starting with its separator).
const char* nachWort(const char* zeile) {
    // "level 40 5 0" gives " 40 5 0", and a lone word gives the empty text at its end, so callers
    // need no null check.
    const char* p = ueberspringeLeer(zeile);
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

void padde6(const char* text, char* puffer) {
    // The buffer needs seven bytes. Moves have at most five characters, so each padded one ends in
    // a blank, which later separates it from the next move in the list.
    std::snprintf(puffer, 7, "%-6.6s", text);
}

double begrenzt(double ms) {
    // Infinity and NaN become 0 like negative times. The result always fits std::int64_t, so the
    // callers' casts are well defined.
    if (!std::isfinite(ms) || ms < 0)
        return 0;
    return std::min(ms, MaxMs);
}

// The characters a move text has when it names the move `z` read from it:
// castling as O-O or O-O-O, else four, and five with a promotion letter.
std::size_t zugTextLaenge(const char* text, Zug z) {
    // The long castling forms come first, since "O-O" is also the start of "O-O-O".
    if (!std::strncmp(text, "O-O-O", 5) || !std::strncmp(text, "0-0-0", 5) || !std::strncmp(text, "o-o-o", 5))
        return 5;
    if (!std::strncmp(text, "O-O", 3) || !std::strncmp(text, "0-0", 3) || !std::strncmp(text, "o-o", 3))
        return 3;
    return istUmwandlung(z) ? 5 : 4;
}

// The legal move of the position that the text names, or 0.
Zug legalerZug(const Stellung_t& s, const Knoteninfo_t& k, const char* text) {
    // The read move is looked up among the generated ones, and the generator's own move is
    // returned, not the one the reader built.
    const Zug gelesen = liesZug(s, text);
    if (!gelesen)
        return 0;
    Zug liste[MaxZuege];
    Zug* const ende = erzeugeAlleZuege(s, k, liste);
    const Zug* z = std::find_if(liste, ende, [&](Zug x) { return gleicherZug(x, gelesen); });
    return z != ende && istLegal(s, k, *z) ? *z : 0;
}

}  // namespace

XBoardInterface_t::XBoardInterface_t(Eingabe_t& uci, const Optionen_t& optionen, XBoardAusgabe_t& ausgabe,
                                     std::atomic<bool>& beenden)
    : uci_(uci), optionen_(optionen), ausgabe_(ausgabe), beenden_(beenden), queue_(uci, ausgabe) {
    // The state is set before the output learns of this object, because best moves can be
    // delivered from then on.
    setzeVorgaben();
    ausgabe_.setzeOptionen(&optionen_);
    ausgabe_.setzeInterface(this);
}

XBoardInterface_t::~XBoardInterface_t() {
    // A best move that arrives later finds no interface and is dropped by besterZug.
    ausgabe_.setzeInterface(nullptr);
}

// Resets the game, the clock and the limits to a new game of five minutes for all moves. A period
// with 0 moves lasts for the rest of the game, and -1 marks an unused one. Pondering and analysis
// mode are left as they are, so "new" keeps both.
void XBoardInterface_t::setzeVorgaben() {
    knotenIndex_ = 0;
    (void)setzePartie(partie_, knoten_[0], nullptr);
    positionText_ = "startpos";
    zugliste_.clear();
    perioden_[0] = {0, 300000, 0};
    perioden_[1] = {-1, 0, 0};
    perioden_[2] = {-1, 0, 0};
    eigeneUhr_ = 300000;
    festeZeit_ = -1;
    tiefenGrenze_ = -1;
    force_ = false;
    scoreAnzahl_ = 0;
    zuegeSeitAngebot_ = 0;
    gegnerBietet_ = false;
    engineWeiss_ = false;
    vorhersage_ = 0;
}

void XBoardInterface_t::lege(const char* text, NachrichtArt art, const char* detail) {
    (void)queue_.lege(text, art, detail);
}

std::string XBoardInterface_t::zugliste() {
    // Takes the lock itself, so it must not be called by a method that already holds sperre_.
    std::lock_guard<std::mutex> sperre(sperre_);
    return zugliste_;
}

void XBoardInterface_t::setzeScores(const int* scores, int anzahl) {
    std::lock_guard<std::mutex> sperre(sperre_);
    // scores_ holds four entries, newest first, which is the order zugDerEngine keeps.
    scoreAnzahl_ = std::min(anzahl, 4);
    for (int i = 0; i < scoreAnzahl_; ++i)
        scores_[i] = scores[i];
}

void XBoardInterface_t::sendePong() {
    // Pongs leave in the order the pings came.
    for (const std::string& pong : pongs_)
        lege(pong.c_str(), NachrichtArt::Gui);
    pongs_.clear();
}

void XBoardInterface_t::stoppSequenz() {
    // The silence around the stop keeps the ended search's best move from being played. All three
    // lines go through the queue, so the output is silent exactly while the stop runs. Clearing
    // denkt_ is the second guard: zugDerEngine then refuses a move that still gets through.
    lege("setoption name NoOutput value true");
    lege("stop");
    lege("setoption name NoOutput value false");
    ausgabe_.setzePonderText("");
    ponderSuche_ = false;
    denkt_ = false;
    // A stopped search plays no move, so a pong kept for after it goes now.
    sendePong();
}

void XBoardInterface_t::sendePosition(const char* suffix) {
    std::string zeile = "position " + positionText_;
    // The list goes out as it stands, for instance "e2e4  e7e5  ", because its padding already
    // separates the moves. A suffix needs a list that is not empty, or " moves " would be missing;
    // a ponder move meets this, as it follows a move just played.
    if (!zugliste_.empty())
        zeile += " moves " + zugliste_;
    if (suffix)
        zeile += suffix;
    lege(zeile.c_str());
}

void XBoardInterface_t::starteAnalyseNeu() {
    // Callers stop the running search first. The display is reset before "go", so the counts of
    // the old analysis do not mix with the new one.
    sendePosition();
    ausgabe_.starteAnalyse(zaehleLegaleZuege(partie_.stellung, knoten()));
    lege("go infinite");
}

int XBoardInterface_t::periode(int m, int& movestogo) const {
    // m is the number of moves the engine has made, and the result is the index of the period its
    // next move falls in. movestogo counts the moves left in it, that move included; 0 means the
    // period runs to the end of the game.
    const int m1 = perioden_[0].zuege, m2 = perioden_[1].zuege, m3 = perioden_[2].zuege;
    movestogo = 0;
    if (m1 <= 0)
        return 0;
    if (m2 < 0) {
        // A single period repeats: with 40 moves and m = 45, 40 - 45 % 40 = 35 moves are left.
        movestogo = m1 - m % m1;
        return 0;
    }
    if (m < m1) {
        movestogo = m1 - m;
        return 0;
    }
    m -= m1;
    if (m2 <= 0)
        return 1;
    if (m3 < 0) {
        // The last period given repeats. With 40 and then 20 moves, m = 65 leaves 25 after the
        // first period, so 20 - 25 % 20 = 15 are left in period 1.
        movestogo = m2 - m % m2;
        return 1;
    }
    if (m < m2) {
        movestogo = m2 - m;
        return 1;
    }
    m -= m2;
    if (m3 > 0)
        movestogo = m3 - m % m3;
    return 2;
}

void XBoardInterface_t::denke(const char* ponderZug) {
    char ponder[8] = "";
    if (ponderZug) {
        // Padded like the moves in the list, since it is appended to them as one more.
        padde6(ponderZug, ponder);
        ponderSuche_ = true;
    } else {
        // A ponder or analysis search would hold back the new one for ever.
        if (ponderSuche_ || analyse_) {
            stoppSequenz();
            analyse_ = false;
            ausgabe_.analyseAnzeige.store(false, std::memory_order_relaxed);
        }
        // Nothing to search: the game is over, and the GUI waits for its result.
        if (pruefeSpielende(false)) {
            sendePong();
            return;
        }
        // Set for a search that may play its move. A ponder search leaves it off until the GUI's
        // move confirms the guess.
        denkt_ = true;
    }
    sendePosition(ponderZug ? ponder : nullptr);
    ausgabe_.starteSuche(zaehleLegaleZuege(partie_.stellung, knoten()));

    // The depth limit and the time limit both hold: whichever comes first.
    char go[200] = "go";
    int n = 2;
    if (tiefenGrenze_ > 0)
        n += std::snprintf(go + n, sizeof go - std::size_t(n), " depth %ld", long(tiefenGrenze_));
    if (festeZeit_ >= 0) {
        // No " ponder" is needed here: zugDerEngine starts a ponder search only when no fixed time
        // is set.
        std::snprintf(go + n, sizeof go - std::size_t(n), " movetime %10.0f", double(festeZeit_));
    } else {
        int movestogo = 0;
        // A ponder search counts the expected reply as played. After White's first move plies() is
        // 1, and (1 + 1) / 2 = 1 move made; without the addition it would be 0.
        const int p = periode((plies() + (ponderZug ? 1 : 0)) / 2, movestogo);
        const double uhr = double(eigeneUhr_), inc = perioden_[p].inkrement;
        // Both sides get the engine's own clock, so its colour does not matter here. begrenzt
        // keeps the increments within the field width, so the line stays well inside the buffer.
        n += std::snprintf(go + n, sizeof go - std::size_t(n), " wtime %16.0f btime %16.0f winc %16.0f binc %16.0f",
                           uhr, uhr, inc, inc);
        if (movestogo > 0)
            n += std::snprintf(go + n, sizeof go - std::size_t(n), " movestogo %d", movestogo);
        if (ponderZug)
            std::snprintf(go + n, sizeof go - std::size_t(n), " ponder");
    }
    ausgabe_.setzePonderText(ponder);
    lege(go);
}

std::int64_t XBoardInterface_t::zeitBonus() const {
    const Periode_t* p = perioden_;
    // Moves made before the current one, so this must run before spieleZug adds it to the game.
    int m = plies() / 2;
    auto wiederholt = [&](int i) {
        // r is 1 on the last move of a period, which then adds the base time again. With 40 moves,
        // m = 39 gives r = 1 and m = 40 gives r = 40.
        const int r = p[i].zuege - m % p[i].zuege;
        return p[i].inkrement + (r == 1 ? p[i].basis : 0);
    };
    double bonus;
    if (p[0].zuege <= 0) {
        bonus = p[0].inkrement;
    } else if (p[1].zuege < 0) {
        bonus = wiederholt(0);
    } else if (m < p[0].zuege) {
        // The last move of a period that does not repeat brings the base time of the next one:
        // with 40 moves in the first, m = 39 adds p[1].basis.
        bonus = p[0].inkrement + (p[0].zuege - m == 1 ? p[1].basis : 0);
    } else {
        m -= p[0].zuege;
        if (p[1].zuege <= 0)
            bonus = p[1].inkrement;
        else if (p[2].zuege < 0)
            bonus = wiederholt(1);
        else if (m < p[1].zuege)
            bonus = p[1].inkrement + (p[1].zuege - m == 1 ? p[2].basis : 0);
        else {
            m -= p[1].zuege;
            bonus = p[2].zuege <= 0 ? p[2].inkrement : wiederholt(2);
        }
    }
    return std::int64_t(bonus);
}

bool XBoardInterface_t::pruefeSpielende(bool direkt) {
    // From the input thread the line goes through the queue: a stop
    // sequence queued just before has the output silent until it has run.
    const auto schreibe = [&](const char* zeile) {
        if (direkt)
            ausgabe_.schreibeZeile(zeile);
        else
            lege(zeile, NachrichtArt::Gui);
    };
    const Stellung_t& s = partie_.stellung;
    int ergebnis = 0;
    // Mate and stalemate are tested before the draws, so a mate that also completes fifty moves
    // counts as a win.
    if (partieEnde(s, knoten(), ergebnis)) {
        if (ergebnis > 0)
            schreibe("1-0 {White mates}");
        else if (ergebnis < 0)
            schreibe("0-1 {Black mates}");
        else
            schreibe("1/2-1/2 {Stalemate}");
        return true;
    }
    switch (remisArt(partie_, knoten().schluessel, true)) {
    case DreifachWiederholt:
        schreibe("1/2-1/2 {Draw by repetition}");
        return true;
    case ZuWenigMaterial:
        schreibe("1/2-1/2 {Insufficient material}");
        return true;
    case FuenfzigZuege:
        schreibe("1/2-1/2 {Draw by 50 move rule}");
        return true;
    default:
        return false;
    }
}

bool XBoardInterface_t::spieleZug(Zug z, const char* text) {
    // On refusal neither the index nor the move list changes, so the board and the text still
    // agree.
    if (!partieZug(partie_, z, knoten_[knotenIndex_], knoten_[1 - knotenIndex_]))
        return false;
    knotenIndex_ ^= 1;
    char padded[8];
    padde6(text, padded);
    zugliste_ += padded;
    return true;
}

void XBoardInterface_t::baueParteiNeu() {
    knotenIndex_ = 0;
    const bool start = positionText_ == "startpos";
    // Skips "fen ", the four characters setboard puts in front of the position.
    if (!setzePartie(partie_, knoten_[0], start ? nullptr : positionText_.c_str() + 4))
        (void)setzePartie(partie_, knoten_[0], nullptr);
    std::string alt;
    // The list is emptied first because spieleZug appends each replayed move to it again. If one
    // fails, the replay ends there and the list holds just the moves that are on the board.
    alt.swap(zugliste_);
    for (std::size_t i = 0; i + 6 <= alt.size(); i += 6) {
        const std::string text = alt.substr(i, 6);
        const Zug z = legalerZug(partie_.stellung, knoten(), text.c_str());
        if (!z || !spieleZug(z, text.c_str()))
            break;
    }
}

void XBoardInterface_t::beende(std::unique_lock<std::mutex>& sperre) {
    // Whatever search still ends now plays no move: thinking is off.
    denkt_ = false;
    lege("setoption name NoOutput value true");
    lege("quit");
    // The search's best move needs the lock to be dropped; the queue's
    // "quit" waits for that move.
    sperre.unlock();
    queue_.warteBisLeer();
    beenden_.store(true, std::memory_order_relaxed);
}

void XBoardInterface_t::eingabeEnde() {
    std::unique_lock<std::mutex> sperre(sperre_);
    beende(sperre);
}

void XBoardInterface_t::verarbeite(const char* zeile) {
    std::unique_lock<std::mutex> sperre(sperre_);
    char wort[17];
    // An empty or blank line has no word and is ignored. Longer words are cut to 16 characters.
    if (std::sscanf(zeile, "%16s", wort) != 1)
        return;
    const char* rest = nachWort(zeile);
    const auto ist = [&](const char* name) { return std::strcmp(wort, name) == 0; };

    if (ist("xboard")) {
        ausgabe_.schreibeZeile("");
        return;
    }
    if (ist("protover")) {
        protover(zeile);
        return;
    }
    // A GUI that sends no "protover" (xboard does so when it restarts an
    // engine it took for protocol 1) gets the same engine, options included.
    if (!startDateiGelesen_ && !ist("quit"))
        liesStartDatei();

    // Accepted without effect, so they are not reported as unknown commands.
    if (ist("accepted") || ist("rejected") || ist("random") || ist("otim") || ist("rating") || ist("computer")) {
    } else if (ist("new")) {
        // The old search is stopped before its game is thrown away, and the engine's lines are
        // queued ahead of a restarted analysis.
        stoppSequenz();
        lege("position startpos");
        lege("setoption name UCI_Chess960 value false");
        lege("setoption name Clear Hash value true");
        lege("ucinewgame");
        setzeVorgaben();
        if (analyse_)
            starteAnalyseNeu();
    } else if (ist("variant")) {
        char name[40] = "";
        (void)std::sscanf(rest, "%39s", name);
        if (!std::strcmp(name, "fischerandom"))
            lege("setoption name UCI_Chess960 value true");
        else if (!std::strcmp(name, "normal"))
            lege("setoption name UCI_Chess960 value false");
        else if (name[0])
            lege("unsupported variant", NachrichtArt::Fehler, name);
    } else if (ist("quit")) {
        beende(sperre);
    } else if (ist("force")) {
        stoppSequenz();
        force_ = true;
    } else if (ist("go")) {
        force_ = false;
        // The engine's thinking time counts from here; zugDerEngine subtracts it from the clock.
        zeitstempel_ = Suchgrenzen_t::jetzt();
        denke(nullptr);
    } else if (ist("playother")) {
        force_ = false;
    } else if (ist("level")) {
        level(zeile);
    } else if (ist("st")) {
        // Seconds to milliseconds: "st 5" gives 5000. This takes precedence over the clock until
        // "level" or "new" sets it back to -1.
        festeZeit_ = std::int64_t(begrenzt(std::strtod(rest, nullptr) * 1000));
    } else if (ist("sd")) {
        // Just values above 0 limit the search, so "sd 0" lifts the limit.
        tiefenGrenze_ = std::clamp<std::int64_t>(liesGanzzahl(rest), -1, 1000);
    } else if (ist("time")) {
        // The GUI sends hundredths of a second: 30000 becomes 300000 ms.
        eigeneUhr_ = std::int64_t(begrenzt(std::strtod(rest, nullptr) * 10));
    } else if (ist("usermove")) {
        usermove(rest);
    } else if (ist("?")) {
        // A plain stop without the silence of stoppSequenz, so the best move found so far is still
        // played. A ponder search goes on, as it is not the engine's turn.
        if (!(hard_ && ponderSuche_))
            lege("stop");
    } else if (ist("ping")) {
        ping(zeile);
    } else if (ist("draw")) {
        gegnerBietet_ = true;
    } else if (ist("result")) {
        stoppSequenz();
    } else if (ist("setboard")) {
        setboard(rest);
    } else if (ist("hint")) {
        // In analysis the hint is the first move of the latest variation; in a game it is the
        // reply the engine expects.
        if (analyse_) {
            char hinweis[8];
            ausgabe_.hinweisText(hinweis);
            if (hinweis[0]) {
                char text[32];
                std::snprintf(text, sizeof text, "Hint: %s", hinweis);
                ausgabe_.schreibeZeile(text);
            }
        } else if (vorhersage_) {
            char zug[8];
            Stellung_t s = partie_.stellung;
            schreibeZug(s, vorhersage_, zug);
            char text[32];
            std::snprintf(text, sizeof text, "Hint: %s", zug);
            lege(text, NachrichtArt::Gui);
        }
    } else if (ist("bk")) {
        ausgabe_.schreibeZeile("");
    } else if (ist("undo")) {
        // Six characters are one half-move. Outside force and analysis mode the game stays as it
        // is, but the offer and the score history are cleared anyway.
        if ((force_ || analyse_) && zugliste_.size() >= 6) {
            zugliste_.resize(zugliste_.size() - 6);
            baueParteiNeu();
            if (analyse_) {
                stoppSequenz();
                starteAnalyseNeu();
            }
        }
        gegnerBietet_ = false;
        scoreAnzahl_ = 0;
        zuegeSeitAngebot_ = 0;
    } else if (ist("remove")) {
        // The ponder search and the expected reply belong to a position that is about to
        // disappear.
        if (ponderSuche_) {
            stoppSequenz();
            vorhersage_ = 0;
        }
        // Takes back two half-moves, one of each side, so the same side is to move again. A
        // shorter list becomes empty.
        zugliste_.resize(zugliste_.size() <= 12 ? 0 : zugliste_.size() - 12);
        scoreAnzahl_ = 0;
        gegnerBietet_ = false;
        baueParteiNeu();
        if (analyse_) {
            stoppSequenz();
            starteAnalyseNeu();
        }
    } else if (ist("hard")) {
        hard_ = true;
    } else if (ist("easy")) {
        // Tested before hard_ is cleared, because "easy" also ends a ponder search that is
        // running.
        if (ponderSuche_)
            stoppSequenz();
        hard_ = false;
    } else if (ist("post")) {
        ausgabe_.denkAnzeige.store(true, std::memory_order_relaxed);
    } else if (ist("nopost")) {
        ausgabe_.denkAnzeige.store(false, std::memory_order_relaxed);
    } else if (ist("analyze")) {
        stoppSequenz();
        analyse_ = true;
        starteAnalyseNeu();
    } else if (ist("name")) {
        std::string text = "setoption name Opponent value ";
        // Skips the one separator after "name"; without any text the value stays empty.
        text += *rest ? rest + 1 : rest;
        lege(text.c_str());
    } else if (ist("exit")) {
        if (analyse_) {
            lege("setoption name NoOutput value true");
            lege("stop");
            lege("setoption name NoOutput value false");
            ausgabe_.setzePonderText("");
            // With denkt_ off, a best move of the ended analysis cannot be played, even though the
            // analysis display no longer holds it back.
            ponderSuche_ = analyse_ = denkt_ = false;
            ausgabe_.analyseAnzeige.store(false, std::memory_order_relaxed);
            lege("setoption name Clear Hash value true");
            sendePong();
        }
    } else if (ist(".")) {
        if (analyse_ && ausgabe_.analyseAnzeige.load(std::memory_order_relaxed))
            ausgabe_.schreibeStatistik();
    } else if (ist("memory")) {
        const std::int64_t mb = liesGanzzahl(rest);
        char text[80];
        // The hash table gets 4 less than the number sent: 64 gives 60, and anything below 5 gives
        // 1.
        std::snprintf(text, sizeof text, "setoption name Hash value %ld", long(mb < 5 ? 1 : mb - 4));
        lege(text);
    } else if (ist("option")) {
        option(rest);
    } else if (ist("cores")) {
        const std::int64_t n = liesGanzzahl(rest);
        char text[80];
        std::snprintf(text, sizeof text, "setoption name NumberOfProcessors value %d",
                      int(std::clamp<std::int64_t>(n, 1, 1 << 20)));
        lege(text);
    } else {
        lege("unknown command", NachrichtArt::Fehler, zeile);
    }
}

void XBoardInterface_t::protover(const char* zeile) {
    // The search cannot fail: verarbeite calls this only when the first word is "protover".
    const char* rest = std::strstr(zeile, "protover") + 8;
    int version = 0;
    if (std::sscanf(rest, "%d", &version) == 1)
        protokoll_ = version;
    // Only version 2 and later have features; an older GUI is served anyway.
    if (protokoll_ < 2)
        return;
    lege("debug on");
    // The list opens with "done=0" and the closing "done=1" follows the option lines, so the GUI
    // waits until the whole set has arrived.
    for (const char* f : Features)
        lege(f, NachrichtArt::Gui);
    // The dialog shows the values the start-up file sets.
    Optionen_t werte(optionen_.tabelle());
    // The queued lines reach the engine's options later, on another thread. The local copy takes
    // the same lines at once, so the dialog can show their values now.
    liesStartDatei(&werte);
    for (const char* name : DialogOptionen) {
        const int i = werte.index(name);
        if (i >= 0)
            lege(optionsFeature(werte, i).c_str(), NachrichtArt::Gui);
    }
    lege("feature done=1", NachrichtArt::Gui);
}

void XBoardInterface_t::option(const char* rest) {
    // "option NAME=VALUE" from the settings dialog; only the options it
    // offers, so no GUI line reaches the engine's internal switches.
    const char* p = ueberspringeLeer(rest);
    const char* gleich = std::strchr(p, '=');
    // Without a '=' the name is the whole text, and the check below refuses it.
    const std::string name(p, gleich ? std::size_t(gleich - p) : std::strlen(p));
    const int i = optionen_.index(name.c_str());
    const bool angeboten = std::any_of(std::begin(DialogOptionen), std::end(DialogOptionen),
                                       [&](const char* n) { return name == n; });
    if (!gleich || i < 0 || !angeboten) {
        lege("unknown option", NachrichtArt::Fehler, p);
        return;
    }
    std::string wert = gleich + 1;
    // The dialog sends 0 or 1 for a check box, the UCI line needs true or false. Anything but "1"
    // and "true" counts as false.
    if (optionen_.tabelle()[i].typ == OptionTyp::Check)
        wert = wert == "1" || wert == "true" ? "true" : "false";
    const std::string zeile = "setoption name " + name + " value " + wert;
    lege(zeile.c_str());
}

void XBoardInterface_t::liesStartDatei(Optionen_t* werte) {
    // Set before the file is opened, so a missing file is reported once and not again with each
    // command.
    startDateiGelesen_ = true;
    std::ifstream datei("Brindlex.ini", std::ios::binary);
    if (!datei) {
        // A comment, not an error line: xboard takes any error that names
        // "protover" for a protocol-1 engine.
        std::error_code fehler;
        const std::string ordner = std::filesystem::current_path(fehler).string();
        const std::string text = "# no Brindlex.ini in " + (fehler ? std::string(".") : ordner) + ": defaults used";
        lege(text.c_str(), NachrichtArt::Gui);
        return;
    }
    std::string zeile;
    while (std::getline(datei, zeile))
        if (!zeile.compare(0, 10, "setoption ")) {
            lege(zeile.c_str());
            if (werte)
                (void)werte->setze(zeile.c_str());
        }
    knotenIndex_ = 0;
    (void)setzePartie(partie_, knoten_[0], nullptr);
}

void XBoardInterface_t::level(const char* zeile) {
    const char* rest = std::strstr(zeile, "level") + 5;
    int zuege[3];
    char basis[3][21];
    double inkrement[3];
    const int n = std::sscanf(rest, "%d %20s %lf %d %20s %lf %d %20s %lf", &zuege[0], basis[0], &inkrement[0],
                              &zuege[1], basis[1], &inkrement[1], &zuege[2], basis[2], &inkrement[2]);
    // Whole groups of three only: 3, 6 or 9 values. Nothing has been changed yet, so after a bad
    // line the old time control stays in force.
    if (n < 3 || n % 3 != 0) {
        lege("bad parameters", NachrichtArt::Fehler, zeile);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (i >= n / 3) {
            perioden_[i] = {-1, 0, 0};
            continue;
        }
        long minuten = 0, sekunden = 0;
        // The base time is minutes or minutes:seconds: "5" gives 300000 ms, "2:30" gives (2 * 60 +
        // 30) * 1000 = 150000 ms. The increment is in seconds.
        if (std::strchr(basis[i], ':'))
            (void)std::sscanf(basis[i], "%ld:%ld", &minuten, &sekunden);
        else
            minuten = std::strtol(basis[i], nullptr, 10);
        perioden_[i] = {zuege[i], begrenzt((double(minuten) * 60 + double(sekunden)) * 1000),
                        begrenzt(inkrement[i] * 1000)};
    }
    // A clock replaces a fixed time per move; a depth limit stays.
    eigeneUhr_ = std::int64_t(perioden_[0].basis);
    festeZeit_ = -1;
}

void XBoardInterface_t::ping(const char* zeile) {
    char pong[PongMax + 1];
    std::snprintf(pong, sizeof pong, "%s", ueberspringeLeer(zeile));
    // Replacing the second letter turns "ping 7" into "pong 7" and keeps the number the GUI waits
    // for.
    if (pong[0] && pong[1])
        pong[1] = 'o';
    // While the engine thinks, the pong is held back, so the GUI sees it after the move and not
    // before.
    if (denkt_)
        pongs_.emplace_back(pong);
    else
        lege(pong, NachrichtArt::Gui);
}

void XBoardInterface_t::usermove(const char* rest) {
    // Taken before any other work, so the time to check the move counts against the engine's
    // clock, after a ponder hit too.
    zeitstempel_ = Suchgrenzen_t::jetzt();
    const char* anfang = ueberspringeLeer(rest);
    std::size_t laenge = 0;
    while (anfang[laenge] && !std::isspace(static_cast<unsigned char>(anfang[laenge])))
        ++laenge;
    // The text stays empty when it is too long; the limit of six leaves room for the final zero.
    char gelesen[8] = "";
    if (laenge <= 6)
        std::memcpy(gelesen, anfang, laenge);
    // Only a legal move enters the record: the reader alone would let a text
    // such as e2e5 through, and the game record would refuse it silently.
    // The whole text must name it, so e2e4e is no e2e4.
    const Zug z = laenge <= 6 ? legalerZug(partie_.stellung, knoten(), gelesen) : 0;
    // spieleZug must come last in this test because it changes the game; a refused text leaves
    // everything as it was.
    if (!z || laenge != zugTextLaenge(gelesen, z) || !spieleZug(z, gelesen)) {
        constexpr int Zeige = 40;  // characters of a bad move shown
        char text[80] = "Illegal move:";
        if (laenge > 0)
            std::snprintf(text, sizeof text, "Illegal move: %.*s", int(std::min<std::size_t>(laenge, Zeige)), anfang);
        lege(text, NachrichtArt::Gui);
        return;
    }
    // In analysis mode the GUI owns the game: no result claims there.
    if (analyse_) {
        // The running analysis is for the position before this move.
        stoppSequenz();
        starteAnalyseNeu();
        return;
    }
    if (pruefeSpielende(false)) {
        // The game is over, so the search on the expected reply has no further use.
        if (hard_ && ponderSuche_)
            stoppSequenz();
        return;
    }
    if (force_)
        return;
    if (hard_ && ponderSuche_) {
        // A correct guess needs no new position: the ponder search already runs with this move
        // played, and "ponderhit" turns it into a normal search.
        if (gleicherZug(z, vorhersage_)) {
            lege("ponderhit");
            ponderSuche_ = false;
            // From now on the best move of this search may be played.
            denkt_ = true;
            ausgabe_.setzePonderText("");
            return;
        }
        stoppSequenz();
    }
    denke(nullptr);
}

void XBoardInterface_t::setboard(const char* rest) {
    // A position the engine cannot play is refused as a whole: the game,
    // and a search that runs, go on as before.
    const char* fen = ueberspringeLeer(rest);
    // Read into locals first, so a refused position leaves the members untouched.
    Partie_t neu;
    Knoteninfo_t knoten;
    if (!setzePartie(neu, knoten, fen)) {
        lege("tellusererror Illegal position", NachrichtArt::Gui);
        return;
    }
    // Queued before the game changes; the search that ends here belongs to the old position.
    stoppSequenz();
    partie_ = neu;
    knoten_[0] = knoten;
    knotenIndex_ = 0;
    positionText_ = std::string("fen ") + fen;
    zugliste_.clear();
    vorhersage_ = 0;
    if (analyse_)
        starteAnalyseNeu();
}

void XBoardInterface_t::zugDerEngine(const Stellung_t& s, Zug bester, Zug ponder) {
    std::lock_guard<std::mutex> sperre(sperre_);
    // Asked again under the lock, since the output may have been silenced while this thread waited
    // for it.
    if (ausgabe_.istStumm())
        return;
    // Only a search for the current game position may move: one that ended
    // just as "new", "setboard" or "force" arrived searched another game.
    Knoteninfo_t wurzel;
    berechneKnoteninfo(s, wurzel);
    const Stellung_t& jetzt = partie_.stellung;
    if (!denkt_ || wurzel.schluessel != knoten().schluessel || s.amZug != jetzt.amZug ||
        !istPseudolegal(jetzt, knoten(), bester) || !istLegal(jetzt, knoten(), bester)) {
        sendePong();
        return;
    }

    // Draw offer.
    const bool weissAmZug = jetzt.amZug == Weiss;
    // The stored scores were for the other side, so they say nothing about the engine's present
    // chances.
    if (engineWeiss_ != weissAmZug) {
        engineWeiss_ = weissAmZug;
        scoreAnzahl_ = 0;
        zuegeSeitAngebot_ = 0;
    }
    // A forced move adds no score, so the history holds four decisions with a real choice.
    if (zaehleLegaleZuege(jetzt, knoten()) > 1) {
        std::memmove(scores_ + 1, scores_, 3 * sizeof(int));
        scores_[0] = ausgabe_.letzterScore();
        scoreAnzahl_ = std::min(scoreAnzahl_ + 1, 4);
    }
    ++zuegeSeitAngebot_;
    bool pruefen = false;
    int grenze = 0;
    if (gegnerBietet_) {
        // Raising the count to the length of the game means that, after an offer not taken up in a
        // game past 20 half-moves, the engine may soon offer a draw itself.
        zuegeSeitAngebot_ = std::max(zuegeSeitAngebot_, plies());
        // With fewer than four scores the offer stays open and is weighed at a later move.
        if (scoreAnzahl_ == 4) {
            pruefen = true;
            grenze = -UnbekannterScore;
        }
    } else if (zuegeSeitAngebot_ > 20 && scoreAnzahl_ == 4) {
        pruefen = true;
        grenze = -1;
    }
    if (pruefen) {
        gegnerBietet_ = false;
        // Looks at the three newest scores. An offer by the opponent is taken when none is above
        // 1, so 0, -40, -350 accepts and 0, 0, 12 does not. An own offer also needs each to be at
        // least -1.
        if (std::all_of(scores_, scores_ + 3, [&](int x) { return x >= grenze && x <= 1; })) {
            zuegeSeitAngebot_ = 0;
            ausgabe_.schreibeZeile("offer draw");
        }
    }

    char zug[8];
    schreibeZug(jetzt, bester, zug);
    char zeile[32];
    std::snprintf(zeile, sizeof zeile, "move %s", zug);
    ausgabe_.schreibeZeile(zeile);

    const std::int64_t bonus = zeitBonus();
    // Time used is subtracted and the bonus added: 60000 - 4000 + 2000 = 58000 ms. This estimate
    // serves until the GUI sends the next "time".
    eigeneUhr_ = std::max(eigeneUhr_ - (Suchgrenzen_t::jetzt() - zeitstempel_) + bonus, MinUhr);
    (void)spieleZug(bester, zug);

    denkt_ = false;
    // Written at once, because this runs on the searcher's thread and the result has to follow the
    // move line above.
    if (pruefeSpielende(true)) {
        sendePong();
        return;
    }
    if (scoreAnzahl_ == 4) {
        // The option times ten gives the search's unit: 600 becomes -6000. Values above 2000 act
        // like 2000, as the limit never goes below -20000.
        const std::int64_t t = std::max<std::int64_t>(-10 * optionen_.zahl(OptResign), -20000);
        // All four scores must be at or below the limit and the newest no better than the one
        // before, so a recovering position is played on.
        if (std::all_of(scores_, scores_ + 4, [&](int x) { return x <= t; }) && scores_[0] <= scores_[1]) {
            ausgabe_.schreibeZeile("resign");
            sendePong();
            return;
        }
    }
    // The move is out and denkt_ is off, so the held pongs may go before pondering starts.
    sendePong();
    vorhersage_ = 0;
    if (zugArt(ponder) == ArtNull)
        return;
    // The reply was found by the search, so it is checked against the position after the engine's
    // move before "hint" or pondering uses it.
    if (!istPseudolegal(partie_.stellung, knoten(), ponder) || !istLegal(partie_.stellung, knoten(), ponder))
        return;
    vorhersage_ = ponder;
    // Pondering needs a running clock: a depth limit or a fixed time per move turns it off, while
    // the expected reply is still kept for "hint".
    if (hard_ && tiefenGrenze_ <= 0 && festeZeit_ < 0) {
        char text[8];
        schreibeZug(partie_.stellung, ponder, text);
        denke(text);
    }
}
