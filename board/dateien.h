#pragma once
// Writing files so that no file is ever destroyed: the one way every output
// of the book, time-network and test tools goes.
//
// Replacing (`Art::Ersetzen`): the text goes to a temporary file beside the
// target ("NAME.part-XXXXXX" in the same folder); closing checks every write
// and the close, flushes the file to disk and renames it over the target. On
// any failure the temporary file is removed and the target stays byte for
// byte as it was. A target that is a device (/dev/null, /dev/full) is written
// directly; a symbolic link is followed, so the file it names is replaced.
//
// Appending (`Art::Anhaengen`): the text waits in memory until `festschreiben`
// appends it and flushes it to disk; a failed append is cut off again, so the
// file only ever grows by whole batches.
//
// Every failure is kept with its reason (the first error), and `meldung`
// gives the report: "info string error writing <file>: <reason>".
//
// Lives at the bottom of the layers so the book, the time network and the
// tools all reach it. One object belongs to one thread at a time.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// Same existing file (device and inode)? Opening an output for writing would
// then empty the input before it is read.
[[nodiscard]] bool selbeDatei(const char* a, const char* b);
// An existing folder?
[[nodiscard]] bool istOrdnerPfad(const char* pfad);

class Dateischreiber_t {
public:
    enum class Art { Ersetzen, Anhaengen };

    // Opens the temporary file (or the file to append to); `offen` says
    // whether that worked, `meldung` why not.
    explicit Dateischreiber_t(const std::string& ziel, Art art = Art::Ersetzen);
    // Not closed: the temporary file is removed, an unwritten batch dropped.
    ~Dateischreiber_t();
    Dateischreiber_t(const Dateischreiber_t&) = delete;
    Dateischreiber_t& operator=(const Dateischreiber_t&) = delete;

    [[nodiscard]] bool offen() const { return fd_ >= 0; }
    [[nodiscard]] bool gut() const { return fd_ >= 0 && fehler_.empty(); }

    // Buffered; false once anything has failed.
    bool schreibe(std::string_view text);
    bool formatiere(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Hands what is buffered to the file now, so a killed process keeps it
    // (in the temporary file when replacing). Appending: adds the batch for
    // good (flushed to disk), or cuts it off again on failure.
    bool leere();
    bool festschreiben() { return leere(); }
    // Appending: cuts the last batch off again (a batch that belongs with
    // another file's that failed).
    bool widerrufe();
    // Replacing: flush to disk and rename over the target. Appending: the
    // last batch. False, with the target untouched, on any failure.
    [[nodiscard]] bool schliesse();
    // Gives up: the temporary file is removed, the target untouched.
    void verwerfe();

    const std::string& ziel() const { return ziel_; }
    const std::string& grund() const { return fehler_; }
    // "info string error writing <file>: <reason>".
    std::string meldung() const;

private:
    bool scheitere(int fehlerNummer);
    bool scheitere(const std::string& grund);
    bool schreibeRoh(const char* daten, std::size_t n);

    std::string ziel_;   // as named by the caller, for the messages
    std::string pfad_;   // the file really replaced (a link followed)
    std::string temp_;   // empty when writing the target directly
    Art art_;
    int fd_ = -1;
    off_t gueltig_ = 0;  // appending: the file's length after the last good batch
    off_t davor_ = 0;    // and before it
    std::string puffer_;
    std::string fehler_;
};
