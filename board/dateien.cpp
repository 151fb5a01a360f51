/*
 * Collects output in memory and passes it to a file descriptor, so that a regular file takes on a
 * new text as a whole. The constructor chooses between appending, writing straight to a device,
 * and a temporary file; an empty temp_ tells schliesse that no rename is due. Text enters through
 * schreibe or formatiere and leaves through leere and schreibeRoh. The first error stays in
 * fehler_, after which gut refuses further writes, so a caller may write freely and test only the
 * result of closing.
 */
#include "board/dateien.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t PufferGrenze = 1 << 16;  // bytes kept before they go to the file
constexpr std::size_t NameMax = 255;           // one path component

// The folder part of a path ("." when it has none).
std::string ordnerVon(const std::string& pfad) {
    // A cut at position 0 must keep the slash, or the root would turn into an empty name: "/x"
    // gives "/", "a/b" gives "a".
    const std::size_t schnitt = pfad.find_last_of('/');
    if (schnitt == std::string::npos)
        return std::string(1, '.');
    return pfad.substr(0, schnitt == 0 ? 1 : schnitt);
}

// The last component of a path.
std::string nameVon(const std::string& pfad) {
    const std::size_t schnitt = pfad.find_last_of('/');
    return schnitt == std::string::npos ? pfad : pfad.substr(schnitt + 1);
}

// A new file of our own beside the target, "NAME.part-XXXXXX"; -1 (errno
// set) when none can be made.
int neueTempDatei(const std::string& pfad, std::string& temp) {
    // The counter keeps names apart when two threads read the same clock value in one process; the
    // process number does so between processes.
    static std::atomic<unsigned> zaehler{0};
    const std::string ordner = ordnerVon(pfad), name = nameVon(pfad);
    // The 12 are the six characters of ".part-" and the six of the ending. A name of 243 bytes
    // still fits (255); one of 244 would be too long, so the short fixed base takes its place.
    const std::string basis =
        (ordner == "/" ? std::string("/") : ordner + "/") + (name.size() + 12 > NameMax ? std::string(".brindlex") : name);
    static const char zeichen[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int versuch = 0; versuch < 100; ++versuch) {
        std::uint64_t x = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (std::uint64_t(getpid()) << 32) ^ (std::uint64_t(zaehler.fetch_add(1)) * 0x9e3779b97f4a7c15ULL);
        char endung[7];
        for (char& c : endung) {
            c = zeichen[x % 62];
            x /= 62;
        }
        endung[6] = 0;
        temp = basis + ".part-" + endung;
        // O_EXCL makes the call fail if the name exists, so a foreign file is never opened here.
        // Only that case is worth another name; other errors, such as a missing permission, go
        // straight back with errno intact.
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

// stat follows links, so a link and the file it names count as the same. If either path cannot be
// examined the answer is false.
bool selbeDatei(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool istOrdnerPfad(const char* pfad) {
    struct stat info;
    return stat(pfad, &info) == 0 && S_ISDIR(info.st_mode);
}

Dateischreiber_t::Dateischreiber_t(const std::string& ziel, Art art) : ziel_(ziel), pfad_(ziel), art_(art) {
    if (ziel.empty()) {
        (void)scheitere(ENOENT);
        return;
    }
    // A link is followed: the file it names is replaced, the link stays.
    struct stat info;
    if (lstat(ziel.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char echt[PATH_MAX];
        if (realpath(ziel.c_str(), echt))
            pfad_ = echt;
    }
    const bool da = stat(pfad_.c_str(), &info) == 0;
    if (da && S_ISDIR(info.st_mode)) {
        (void)scheitere(EISDIR);
        return;
    }
    if (art_ == Art::Anhaengen) {
        fd_ = open(pfad_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        struct stat jetzt;
        if (fd_ < 0 || fstat(fd_, &jetzt) != 0) {
            (void)scheitere(errno);
            return;
        }
        // Both marks start at the present length, so a widerrufe before the first batch cuts
        // nothing off.
        gueltig_ = davor_ = jetzt.st_size;
        return;
    }
    if (da && !S_ISREG(info.st_mode)) {
        // A device or a pipe cannot be replaced: it is written directly.
        fd_ = open(pfad_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            (void)scheitere(errno);
        return;
    }
    fd_ = neueTempDatei(pfad_, temp_);
    if (fd_ < 0) {
        // After a failed creation temp_ may hold the name of somebody else's file; left in place,
        // verwerfe would delete that file.
        temp_.clear();
        (void)scheitere(errno);
        return;
    }
    // The new file keeps the old one's permissions.
    if (da)
        (void)fchmod(fd_, info.st_mode & 07777);
}

Dateischreiber_t::~Dateischreiber_t() {
    verwerfe();
}

bool Dateischreiber_t::scheitere(int fehlerNummer) {
    return scheitere(std::string(std::strerror(fehlerNummer)));
}

// Returns false so that a caller can record and report a failure in one statement. Later errors
// are often mere consequences of the first, hence only the first is kept.
bool Dateischreiber_t::scheitere(const std::string& grund) {
    if (fehler_.empty())
        fehler_ = grund;
    return false;
}

std::string Dateischreiber_t::meldung() const {
    return "info string error writing " + ziel_ + ": " + (fehler_.empty() ? std::string("unknown error") : fehler_);
}

bool Dateischreiber_t::schreibe(std::string_view text) {
    if (!gut())
        return false;
    puffer_.append(text);
    // An append never flushes by itself, however large it grows: a batch split here could no
    // longer be cut off as one piece.
    if (puffer_.size() >= PufferGrenze && art_ == Art::Ersetzen)
        return leere();
    return true;
}

bool Dateischreiber_t::formatiere(const char* format, ...) {
    if (!gut())
        return false;
    char kurz[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(kurz, sizeof kurz, format, args);
    va_end(args);
    if (n < 0)
        return scheitere(EINVAL);
    // vsnprintf returns the full length without the zero. 511 fits into kurz; 512 means the text
    // was cut and must be formatted again.
    if (std::size_t(n) < sizeof kurz)
        return schreibe(std::string_view(kurz, std::size_t(n)));
    std::string lang(std::size_t(n) + 1, '\0');
    // The first pass used up args, so the list has to be started anew.
    va_start(args, format);
    std::vsnprintf(lang.data(), lang.size(), format, args);
    va_end(args);
    lang.pop_back();
    return schreibe(lang);
}

// write may take only part of the data, so the loop moves on by what was accepted. An interrupted
// call is repeated, and a result of 0 counts as an error because the loop would otherwise never
// end.
bool Dateischreiber_t::schreibeRoh(const char* daten, std::size_t n) {
    while (n > 0) {
        const ssize_t k = write(fd_, daten, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            return scheitere(errno);
        }
        if (k == 0)
            return scheitere(EIO);
        daten += k;
        n -= std::size_t(k);
    }
    return true;
}

bool Dateischreiber_t::leere() {
    if (!gut())
        return false;
    const bool ok = schreibeRoh(puffer_.data(), puffer_.size());
    puffer_.clear();
    if (art_ == Art::Ersetzen)
        return ok;
    // An append counts only once it is on disk; a failed one is cut off.
    if (ok && fsync(fd_) == 0) {
        struct stat info;
        if (fstat(fd_, &info) == 0) {
            // With lengths 100, then 140 after a batch, davor_ is 100 and gueltig_ 140. Only one
            // step back is remembered, and the next leere, even an empty one, moves it forward.
            davor_ = gueltig_;
            gueltig_ = info.st_size;
        }
        return true;
    }
    (void)scheitere(errno);
    (void)ftruncate(fd_, gueltig_);
    return false;
}

bool Dateischreiber_t::widerrufe() {
    if (fd_ < 0 || art_ != Art::Anhaengen)
        return false;
    puffer_.clear();
    if (ftruncate(fd_, davor_) != 0 || fsync(fd_) != 0)
        return scheitere(errno);
    gueltig_ = davor_;
    return true;
}

bool Dateischreiber_t::schliesse() {
    if (fd_ < 0)
        return false;
    bool ok = leere();
    // Some devices and pipes cannot be synced and answer EINVAL or EROFS; that is forgiven only
    // when no temporary file is in use.
    if (ok && art_ == Art::Ersetzen && fsync(fd_) != 0 && !(temp_.empty() && (errno == EINVAL || errno == EROFS)))
        ok = scheitere(errno);
    if (::close(fd_) != 0 && ok)
        ok = scheitere(errno);
    fd_ = -1;
    if (temp_.empty())
        return ok;
    // The rename comes after the sync and the close, so the target's name never points to contents
    // that failed to reach the disk. It works in one step because both names lie in the same
    // folder.
    if (ok && std::rename(temp_.c_str(), pfad_.c_str()) != 0)
        ok = scheitere(errno);
    if (!ok) {
        (void)unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    // The rename itself reaches the disk with the folder.
    const int d = open(ordnerVon(pfad_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        (void)fsync(d);
        ::close(d);
    }
    return true;
}

// Resets fd_ and temp_ as it goes, so calling it again, or destroying the object after schliesse,
// does nothing further.
void Dateischreiber_t::verwerfe() {
    if (fd_ >= 0) {
        if (art_ == Art::Anhaengen && !puffer_.empty())
            puffer_.clear();
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        (void)unlink(temp_.c_str());
        temp_.clear();
    }
    puffer_.clear();
}
