/*
 * Keeps one small text record per notes file, holding the fingerprints of the version last written
 * here and, when there is one, of its parent version; it also tells whether a file lies in a
 * synced folder by looking for marker entries in the directories above it. RememberWrittenVersion
 * reads the old record through RecallWrittenVersion before replacing it, because the old parent
 * may have to be carried over. The record's file name and the path stored inside it both come from
 * CanonicalPath. RememberWrittenVersion and AppendList lay the text out in the order
 * RecallWrittenVersion parses it, so the two sides must change together.
 */
#include "document/MergeBaseStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include "platform/OsFile.h"
#include "platform/TKSafeSave.h"

namespace {

// The line break belongs to the match: without it, a first line ending in "10" would pass as this
// format.
constexpr std::string_view Magic = "vel-merge-base 1\n";
// A record larger than this is not one of ours.
constexpr size_t MaxRecord = size_t(64) << 20;

// Empty when neither variable holds an absolute path; BaseRecordPath passes that on, and then
// nothing is remembered or recalled.
std::string StateDirectory()
{
    // A relative XDG base counts as unset, as XDG says.
    const char* xdg = std::getenv("XDG_STATE_HOME");
    std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : std::string();
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.local/state";
    }
    return base + "/vel";
}

// Gives a file reached through a link and by its real name the same record. When realpath fails,
// as for a file that does not exist, the path is used as given, so the result may differ once the
// file is there.
std::string CanonicalPath(const std::string& path)
{
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string canonical = resolved;
        std::free(resolved);
        return canonical;
    }
    return path;
}

// lstat does not follow links, so a marker that is a dangling link still counts.
bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// These markers have a varying middle part, so the directory has to be scanned. One that cannot be
// opened counts as having none.
bool HasPatternMarker(const std::string& directory)
{
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if ((name.starts_with("._sync_") || name.starts_with(".sync_")) && name.ends_with(".db")) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool HoldsSyncMarker(const std::string& directory)
{
    static constexpr const char* markers[] = { ".stfolder", ".sync", ".owncloudsync.log",
        ".nextcloudsync.log", ".dropbox", ".dropbox.cache" };
    const std::string prefix = directory == "/" ? directory : directory + "/";
    for (const char* marker : markers)
        if (Exists(prefix + marker))
            return true;
    // The scan of the whole directory comes last, only after the fixed names have all missed.
    return HasPatternMarker(directory);
}

void AppendHex(std::string& out, uint64_t value)
{
    // Sixteen digits and the terminating null. The fixed width, 255 giving 00000000000000ff, is
    // what List relies on to bound its count.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    out.append(digits, 16);
}

// Writes a heading such as "written 2", then one line per note: title hash, space, text hash.
void AppendList(std::string& out, std::string_view name, std::span<const TNoteFingerprint> list)
{
    out += name;
    out += ' ';
    out += std::to_string(list.size());
    out += '\n';
    for (const TNoteFingerprint& f : list) {
        AppendHex(out, f.Title);
        out += ' ';
        AppendHex(out, f.Text);
        out += '\n';
    }
}

// Reads a record's text; every part is checked, so a cut or changed record gives none.
class TRecordReader {
public:
    explicit TRecordReader(std::string_view text)
        : Rest(text)
    {
    }
    // Leaves Rest untouched on a mismatch, so a caller can try another word at the same place, as
    // RecallWrittenVersion does with "end" and "parent".
    bool Take(std::string_view word)
    {
        if (!Rest.starts_with(word))
            return false;
        Rest.remove_prefix(word.size());
        return true;
    }
    // Needs at least one digit and the end character right after the last one, and consumes both:
    // "12" and a line break give 12. A sign, a leading space or a value over 64 bits gives none.
    std::optional<uint64_t> Number(int base, char end)
    {
        uint64_t value = 0;
        const auto [next, error]
            = std::from_chars(Rest.data(), Rest.data() + Rest.size(), value, base);
        if (error != std::errc() || next == Rest.data() || next == Rest.data() + Rest.size()
            || *next != end)
            return std::nullopt;
        Rest.remove_prefix(size_t(next - Rest.data()) + 1);
        return value;
    }
    std::optional<std::string_view> Bytes(size_t count)
    {
        if (Rest.size() < count + 1 || Rest[count] != '\n')
            return std::nullopt;
        const std::string_view bytes = Rest.substr(0, count);
        Rest.remove_prefix(count + 1);
        return bytes;
    }
    std::optional<std::vector<TNoteFingerprint>> List(std::string_view name)
    {
        if (!Take(name) || !Take(" "))
            return std::nullopt;
        const std::optional<uint64_t> count = Number(10, '\n');
        // An entry takes 34 bytes: two hashes of 16 digits and two separators. With 101 bytes
        // left, 101 / 34 is 2, so a count of 3 is refused before a damaged number can cause a huge
        // allocation.
        if (!count || *count > Rest.size() / 34)
            return std::nullopt;
        std::vector<TNoteFingerprint> list(*count);
        for (TNoteFingerprint& f : list) {
            const std::optional<uint64_t> title = Number(16, ' ');
            const std::optional<uint64_t> text = title ? Number(16, '\n') : std::nullopt;
            if (!text)
                return std::nullopt;
            f = { *title, *text };
        }
        return list;
    }
    bool AtEnd() const { return Rest.empty(); }

private:
    std::string_view Rest;
};

std::optional<std::string> ReadSmallFile(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the record's own name is a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char block[1 << 14];
    while (true) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        // Three cases end here: end of file (n is 0), which alone returns the text, a read error,
        // and a record growing past MaxRecord.
        if (n <= 0 || text.size() + size_t(n) > MaxRecord) {
            ::close(fd);
            return n == 0 ? std::optional(std::move(text)) : std::nullopt;
        }
        text.append(block, size_t(n));
    }
}

std::vector<TNoteFingerprint> Sorted(std::span<const TNoteFingerprint> list)
{
    std::vector<TNoteFingerprint> sorted(list.begin(), list.end());
    std::sort(
        sorted.begin(), sorted.end(), [](const TNoteFingerprint& a, const TNoteFingerprint& b) {
            return a.Title != b.Title ? a.Title < b.Title : a.Text < b.Text;
        });
    return sorted;
}

// Order does not matter, so a document whose notes were only moved is still the same version;
// duplicates do count. The size test spares the sorting when the lengths differ.
bool SameVersion(std::span<const TNoteFingerprint> a, std::span<const TNoteFingerprint> b)
{
    return a.size() == b.size() && Sorted(a) == Sorted(b);
}

} // namespace

bool LooksSynced(const std::string& path)
{
    std::string directory = CanonicalPath(path);
    // Climbs one directory per round, starting with the one that holds the file: /home/a/n.vel
    // looks in /home/a, then /home, then the root.
    while (!directory.empty() && directory != "/") {
        const size_t slash = directory.rfind('/');
        directory = slash == 0 || slash == std::string::npos ? "/" : directory.substr(0, slash);
        if (HoldsSyncMarker(directory))
            return true;
        if (slash == std::string::npos)
            break;
    }
    return false;
}

std::vector<TNoteFingerprint> FingerprintsOf(std::span<const TVelNote* const> notes)
{
    std::vector<TNoteFingerprint> list;
    list.reserve(notes.size());
    for (const TVelNote* note : notes)
        list.push_back(FingerprintOf(*note));
    return list;
}

std::string BaseRecordPath(const std::string& path)
{
    const std::string state = StateDirectory();
    if (state.empty())
        return {};
    const std::string canonical = CanonicalPath(path);
    std::string name = state + "/bases/";
    // Two paths could share a hash, which is why the record also stores the full path for
    // RecallWrittenVersion to compare.
    AppendHex(name, XXH3_64bits(canonical.data(), canonical.size()));
    return name + ".base";
}

bool RememberWrittenVersion(const std::string& path, std::span<const TVelNote* const> notes,
    const std::vector<TNoteFingerprint>* start, TBaseSecrecy secrecy)
{
    // A document that used to be plain may still have a record, so it is removed here rather than
    // just not written.
    if (secrecy == TBaseSecrecy::Encrypted) {
        ForgetWrittenVersion(path);
        return true;
    }
    // A write that starts from this machine's own last write keeps that write's parent: the
    // parent stays the last version that came from elsewhere, which the other machines had too.
    // Moving it to each local write would make a later conflict's base hold local changes the
    // other side never saw, and the merge would take them for removals there.
    std::optional<std::vector<TNoteFingerprint>> kept;
    const std::vector<TNoteFingerprint>* parent = start;
    // Say version A came from elsewhere. Writing B from A records B with parent A. Writing C from
    // B finds start equal to the recorded B, so the parent stays A. If D then arrives and E is
    // written from it, start differs from C and the parent becomes D.
    if (start)
        if (std::optional<TRememberedVersion> previous = RecallWrittenVersion(path);
            previous && SameVersion(previous->Written, *start)) {
            kept = std::move(previous->Parent);
            // The vector now lives in kept, declared outside this block because parent is still
            // read when the record is built. A previous record without a parent leaves the new one
            // without one too.
            parent = kept ? &*kept : nullptr;
        }
    const std::string record = BaseRecordPath(path);
    if (record.empty() || !MakeDirectories(DirectoryOfPath(record), 0700))
        return false;
    const std::string canonical = CanonicalPath(path);
    std::string text(Magic);
    // The length goes first so that a path containing spaces or line breaks reads back exactly:
    // /home/a/n.vel is stored after "path 13".
    text += "path " + std::to_string(canonical.size()) + "\n" + canonical + "\n";
    AppendList(text, "written", FingerprintsOf(notes));
    if (parent)
        AppendList(text, "parent", *parent);
    // Closes the record, so one cut off at the end of an entry is still recognised as incomplete.
    text += "end\n";
    TSaveOptions options;
    options.Links = TSaveOptions::TLinks::Replace;
    // The record names the user's file and holds hashes of its notes, so only the owner may read
    // it.
    options.Mode = 0600;
    TKSafeSave save(record, options);
    if (!save.Begin() || !save.Write(text) || !save.Commit())
        return false;
    return true;
}

std::optional<TRememberedVersion> RecallWrittenVersion(const std::string& path)
{
    const std::string record = BaseRecordPath(path);
    const std::optional<std::string> text = record.empty() ? std::nullopt : ReadSmallFile(record);
    if (!text)
        return std::nullopt;
    TRecordReader reader(*text);
    if (!reader.Take(Magic) || !reader.Take("path "))
        return std::nullopt;
    const std::optional<uint64_t> length = reader.Number(10, '\n');
    const std::optional<std::string_view> stored = length ? reader.Bytes(*length) : std::nullopt;
    if (!stored || *stored != CanonicalPath(path))
        return std::nullopt; // another file whose name hashes alike
    TRememberedVersion version;
    std::optional<std::vector<TNoteFingerprint>> written = reader.List("written");
    if (!written)
        return std::nullopt;
    version.Written = std::move(*written);
    // The parent list is optional: "end" directly after the written list means none was known.
    if (!reader.Take("end\n")) {
        version.Parent = reader.List("parent");
        if (!version.Parent || !reader.Take("end\n"))
            return std::nullopt;
    }
    // Bytes after the end line also make the record count as none.
    if (!reader.AtEnd())
        return std::nullopt;
    return version;
}

void ForgetWrittenVersion(const std::string& path)
{
    const std::string record = BaseRecordPath(path);
    if (!record.empty())
        ::unlink(record.c_str());
}

// Gives none both when there is no usable record and when the record has no parent, as after the
// first write of a new file.
std::optional<std::vector<TNoteFingerprint>> MergeBaseFor(const std::string& path,
    std::span<const TNoteFingerprint> ours, std::span<const TNoteFingerprint> theirs)
{
    std::optional<TRememberedVersion> version = RecallWrittenVersion(path);
    if (!version)
        return std::nullopt;
    // The parent is the last version known to have been on the other machines too: a common
    // ancestor of this machine's write and of what came from elsewhere. When neither side is
    // this machine's last write, that write need not be an ancestor of both: the parent is
    // older and safer (a base too old only keeps a removal from spreading; one too new loses
    // notes).
    return std::move(version->Parent);
}
