/*
 * Pins the native file format down to its bytes: what WriteNative produces for versions 5 and 7,
 * and what ReadNative makes of fixtures, damaged files, older headers and encrypted notes. The
 * Read and Write helpers wrap a TVelFile and turn its notes into plain title and text pairs, so
 * most tests write a file, compare or patch its bytes, and read it again. Offsets in the patches
 * follow from the chunk layout, so a change of layout means recalculating them. Expected notes are
 * listed in title order, because that is the order in which they come back.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "platform/CodePage.h"
#include "platform/Crc32.h"
#include "tests/formats/TestFiles.h"

using namespace std::string_literals;

namespace {

// Holds copies of the outcome, so a test can still compare the notes after the TVelFile that read
// them is gone.
struct TRead {
    int Result;
    TNotes Notes;
    uint32_t ReadOnly;
    uint32_t Encrypted;
};

// password: the answer to the password prompt; none means the user cancels.
TRead Read(const std::string& path, const char* password = nullptr, int* asked = nullptr,
    TKDesktop* status = nullptr)
{
    TVelFile file;
    file.Status = status;
    // A null password returns false, which stands for cancelling the prompt; an empty string is
    // still an answer and returns true. The counter goes up in both cases.
    file.AskPassword = [&](std::string& entered) {
        if (asked)
            ++*asked;
        if (password)
            entered = password;
        return password != nullptr;
    };
    // Braced initializers are evaluated from left to right, so ReadNative has finished before
    // ReadOnly and Encrypted are copied. Moving the call behind them, or changing the order of
    // TRead's members, would pick up the values from before the read.
    TRead read { file.ReadNative(path).FileCode, {}, file.ReadOnly, file.Encrypted };
    for (const TVelNote* note : file.Notes)
        read.Notes.emplace_back(note->Title(), note->Text());
    file.Notes.Flush(); // the reader's notes are nobody else's yet
    return read;
}

// Saves the notes through a fresh TVelFile and returns the FileCode. A password turns encryption
// on, even an empty one, since only null means none. With the default storage the writer picks the
// version itself, while Windows1252 holds it to version 5.
int Write(const std::string& path, const TNotes& notes, const char* password = nullptr,
    TTextStorage storage = TTextStorage::Oldest, TNoteRefusal* refusal = nullptr,
    TKDesktop* status = nullptr)
{
    TNoteArray owned;
    for (const auto& [title, text] : notes)
        owned.Add(std::make_unique<TVelNote>(title, text));
    TVelFile file;
    file.Status = status;
    file.TakeNotesFrom(owned);
    file.Storage = storage;
    if (password) {
        file.Encrypted = 1;
        file.Password = password;
    }
    // Refusal is copied out only after this call, which is what fills it in when a note cannot be
    // stored.
    const int result = file.WriteNative(path).FileCode;
    if (refusal)
        *refusal = file.Refusal;
    return result;
}

// 26 bytes: a 6-byte header with the version at offset 4, a file header chunk of 8 + 4 bytes with
// the note count at offset 14, and an 8-byte end chunk at offset 18. The s suffix applies to the
// joined literal and keeps the zero bytes, at which a plain C string would end.
const std::string EmptyDocument = "\x8C\xD5\x01\x00\x05\x00"
                                  "\x01\x05\xE9\x03\x04\x00\x00\x00\x00\x00\x00\x00"
                                  "\x01\x05\x00\x00\x00\x00\x00\x00"s;
// A version 5 note chunk: tag, type and a 32-bit data length of 3, then 16-bit lengths for title
// (3) and text (0), the CRC-32 of the data in little-endian order, and the data itself. That makes
// 16 bytes before the title, and the chunk length counts only title and text.
const std::string AbcChunk = "\x01\x05\xEA\x03\x03\x00\x00\x00"
                             "\x03\x00\x00\x00\xC2\x41\x24\x35"
                             "abc"s;

} // namespace

TEST(NativeFormat, WritesTheDocumentedBytes)
{
    TTempDir dir;
    ASSERT_EQ(Write(dir.Path("empty"), {}), frOk);
    EXPECT_EQ(ReadBytes(dir.Path("empty")), EmptyDocument);
    EXPECT_EQ(ReadBytes(TestData("empty.vel")), EmptyDocument);

    ASSERT_EQ(Write(dir.Path("abc"), { { "abc", "" } }), frOk);
    std::string expected = EmptyDocument;
    expected[14] = 1; // the note count
    // Note chunks go between the file header chunk and the end chunk, whose 8 bytes stay last.
    expected.insert(EmptyDocument.size() - 8, AbcChunk);
    EXPECT_EQ(ReadBytes(dir.Path("abc")), expected);
    EXPECT_EQ(ReadBytes(TestData("abc.vel")), expected);
}

// An unknown chunk is skipped and a note with a wrong check value is left out, yet both files
// still read as frOk. Damage inside one note must not cost the user the others.
TEST(NativeFormat, ReadsTheFixtures)
{
    const TNotes old = { { "Apple", "red" }, { "fig", "" }, { "pear", "green\r\nsoft" } };
    // clang-format off
    const std::pair<const char*, TNotes> cases[] = {
        { "empty.vel",         {} },
        { "abc.vel",           { { "abc", "" } } },
        { "unknown-chunk.vel", { { "first", "one\r\ntwo" }, { "second", "three" } } },
        { "damaged-check.vel", { { "alpha", "a" }, { "gamma", "c" } } },
        { "old-magic.vel",     old }, // stored as pear, Apple, fig
        { "old-header.vel",    old },
    };
    // clang-format on
    for (const auto& [name, notes] : cases) {
        SCOPED_TRACE(name);
        const TRead read = Read(TestData(name));
        EXPECT_EQ(read.Result, frOk);
        EXPECT_EQ(read.Notes, notes);
        EXPECT_EQ(read.ReadOnly, 0u);
        EXPECT_EQ(read.Encrypted, 0u);
    }
}

TEST(NativeFormat, DamagedOrForeignBytesGiveTheirResult)
{
    const std::string abc = ReadBytes(TestData("abc.vel"));
    // Overwrites bytes in a copy of abc.vel without changing its length. The return type is
    // deduced as a std::string value, so the reference from replace() is copied before s goes
    // away. Patches with zero bytes need the s suffix, or they would end at the first zero.
    auto patched = [&](size_t at, std::string bytes) {
        std::string s = abc;
        return s.replace(at, bytes.size(), bytes);
    };
    // A 64-byte header followed by four zero bytes. The cases that cut it at 66 put 01 00 in place
    // of the last two, so the reader expects a record and then meets a short or wrongly marked
    // one.
    const std::string oldHeader = "\xF3\xD4\x01\x00"s + std::string(60, '\0') + "\0\0\0\0"s;
    // clang-format off
    const std::pair<std::string, int> cases[] = {
        { "",                                 frReadError },
        { "\x8C",                             frReadError },
        { "ab",                               frReadError }, // the 3-byte read fails
        { "\x8C\xD5",                         frReadError },
        { "VEX",                              frWrongFormat },
        { patched(4, "\x08"),                 frNewerVersion },
        { patched(4, "\x07"),                 frBadChunk },     // not the layout of version 7
        { patched(4, "\x06"),                 frReadError },    // not the layout of version 6
        { patched(4, "\x04"),                 frOk },
        { patched(2, "\x02"),                 frWrongFormat },
        { patched(6, "\x02"),                 frBadChunk },     // the file header's tag
        { patched(18, "\x01\x06"),            frBadChunk },     // the note's tag
        { abc.substr(0, 16),                  frBadChunk },     // short file header chunk
        { patched(20, "\x07\x00\xFF\xFF\xFF\xFF"s), frReadError }, // unknown chunk longer than the file
        { patched(26, "\xFF\xFF"),            frReadError },    // title longer than the file
        { patched(10, "\xFF\xFF\xFF\xFF"),    frReadError },    // file header chunk longer than the file
        { "\xF3\xD4\x01",                     frWrongFormat },  // short 64-byte header
        { oldHeader.substr(0, 2) + "\x02" + oldHeader.substr(3), frNewerVersion },
        { oldHeader,                          frOk },
        { oldHeader.substr(0, 66) + "\x01\x00"s + "\x00\xF0"s, frReadError },
        { oldHeader.substr(0, 66) + "\x01\x00"s + "\x00\xF1\0\0\0\0\0\0\0\0"s, frReadError }, // bad record mark
        { "VEL\0\0\x02\x00"s,                 frReadError },    // fewer records than the count
    };
    // clang-format on
    TTempDir dir;
    const std::string path = dir.Path("f");
    for (const auto& [bytes, result] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        WriteBytes(path, bytes);
        EXPECT_EQ(Read(path).Result, result);
    }
    // Tries each proper prefix of the 45-byte file. From 14 to 17 bytes the file header chunk's
    // own 8 bytes are complete but its 4 bytes of data are not, which is frBadChunk; other cuts
    // are frReadError. That includes 37 bytes, where the note is whole and only the end chunk is
    // missing.
    for (size_t n = 0; n < abc.size(); ++n) {
        SCOPED_TRACE(n);
        WriteBytes(path, abc.substr(0, n));
        EXPECT_EQ(Read(path).Result, n >= 14 && n < 18 ? frBadChunk : frReadError);
    }
    EXPECT_EQ(Read(dir.Path("missing")).Result, frCannotOpen);
    EXPECT_EQ(Read(dir.Dir().string()).Result, frCannotOpen);
}

TEST(NativeFormat, RoundTripsNotesAndShowsProgress)
{
    TKScriptedDesktop desktop;
    TTempDir dir;
    // 65535 bytes is the most a 16-bit length can hold, tried once for a text and once for a
    // title. The last note has 65535 + 3 = 65538 bytes of data, so its chunk length needs more
    // than 16 bits. The list is already in title order, so it can be compared directly with what
    // is read.
    const TNotes notes = {
        { "", "" },
        { "Einkauf", "Brot\r\nK\xC3\xA4se\r\n" },
        { "long", std::string(65535, '\r') },
        { std::string(65535, 't'), "\0\x01\x02"s },
    };
    ASSERT_EQ(Write(dir.Path("f"), notes, nullptr, TTextStorage::Oldest, nullptr, &desktop), frOk);
    EXPECT_EQ(desktop.StatusTexts[1], "Writing: 0/4");
    EXPECT_EQ(desktop.StatusTexts[5], "Writing: 4/4");
    // Cleared so that the indexes below count from the first text of the read.
    desktop.StatusTexts.clear();
    const TRead read = Read(dir.Path("f"), nullptr, nullptr, &desktop);
    EXPECT_EQ(read.Result, frOk);
    EXPECT_EQ(read.Notes, notes);
    EXPECT_EQ(desktop.StatusTexts[4], "Notes Read: 4");
    EXPECT_EQ(desktop.StatusTexts.back(), "");
}

TEST(NativeFormat, RefusesWhatVersion5CannotHoldBeforeWritingAnything)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    TNoteRefusal refusal;
    // One byte over the limit, in the second note. The first would fit, so the missing file shows
    // that the notes are checked before output starts. Windows1252 storage matters here: with the
    // default, a large note moves the file to version 7.
    EXPECT_EQ(Write(path, { { "ok", "" }, { "big", std::string(65536, 'x') } }, nullptr,
                  TTextStorage::Windows1252, &refusal),
        frWriteError);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(refusal.Kind, TNoteRefusal::TKind::TooLong);
    EXPECT_EQ(refusal.Title, "big");
    EXPECT_EQ(refusal.Bytes, 65536u);
    EXPECT_EQ(refusal.Limit, 65535u);
    WriteBytes(path, "keep");
    EXPECT_EQ(Write(path, { { std::string(65536, 'x'), "" } }, nullptr, TTextStorage::Windows1252),
        frWriteError);
    EXPECT_EQ(ReadBytes(path), "keep");
    // Greek and an emoji; the legacy cipher holds Windows-1252 only, whatever was asked.
    EXPECT_EQ(Write(path, { { "gr", "\xCE\xB1 \xF0\x9F\x98\x80 caf\xC3\xA9" } }, "pw",
                  TTextStorage::Utf8, &refusal),
        frWriteError);
    EXPECT_EQ(refusal.Kind, TNoteRefusal::TKind::Characters);
    EXPECT_EQ(refusal.Title, "gr");
    // Only the characters that do not fit are listed, in the order of the text. The é is absent
    // because Windows-1252 has it.
    EXPECT_EQ(refusal.Characters, (std::vector<char32_t> { U'\x3B1', U'\x1F600' }));
    EXPECT_EQ(ReadBytes(path), "keep");
}

// Version 7, byte by byte from its layout: header, file header chunk with the text encoding
// 65001, one note chunk with 32-bit lengths and the check value over the UTF-8 bytes, end.
TEST(NativeFormat, WritesAndReadsVersion7)
{
    const std::string title
        = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"; // Καλημέρα
    const std::string text = "\xF0\x9F\x98\x80 caf\xC3\xA9\r\n";
    // In version 7 the note chunk's length also covers the two lengths and the check value: 12 +
    // 16 bytes of title + 12 bytes of text = 40, or 0x28. The check value is left zero here and
    // filled in below; the unfilled copy later serves as the damaged file.
    const std::string expected = "\x8C\xD5\x01\x00\x07\x00"
                                 "\x01\x07\xE9\x03\x08\x00\x00\x00"
                                 "\x01\x00\x00\x00\xE9\xFD\x00\x00"
                                 "\x01\x07\xEA\x03\x28\x00\x00\x00"
                                 "\x10\x00\x00\x00\x0C\x00\x00\x00"s
        + std::string(4, '\0') + title + text + "\x01\x07\x00\x00\x00\x00\x00\x00"s;
    std::string withCheck = expected;
    // Passing the title's CRC on to the text gives the CRC of both joined. It goes in at offset
    // 38, low byte first: 6 bytes of header, 16 of file header chunk, 8 of chunk header and 8 of
    // lengths come before it.
    const uint32_t crc = Crc32(Crc32(0, title), text);
    for (int i = 0; i < 4; ++i)
        withCheck[38 + i] = static_cast<char>(crc >> (8 * i));
    TTempDir dir;
    ASSERT_EQ(Write(dir.Path("u.vel"), { { title, text } }), frOk);
    EXPECT_EQ(ReadBytes(dir.Path("u.vel")), withCheck);
    EXPECT_EQ(Read(dir.Path("u.vel")).Notes, (TNotes { { title, text } }));
    // A reader of version 6 and older refuses it as newer.
    TVelFile old;
    old.NewestVersion = 6;
    EXPECT_EQ(old.ReadNative(dir.Path("u.vel")).FileCode, frNewerVersion);
    // A damaged check value drops the note, as in version 5.
    WriteBytes(dir.Path("bad.vel"), expected);
    EXPECT_EQ(Read(dir.Path("bad.vel")).Result, frOk);
    EXPECT_TRUE(Read(dir.Path("bad.vel")).Notes.empty());
    // Lengths that do not add up to the chunk, or run past the end of the file.
    std::string lengths = withCheck;
    // The title length becomes 17, so the parts add up to 12 + 17 + 12 = 41 while the chunk still
    // says 40.
    lengths[30] = 0x11;
    WriteBytes(dir.Path("l.vel"), lengths);
    EXPECT_EQ(Read(dir.Path("l.vel")).Result, frBadChunk);
    std::string huge = withCheck;
    // Both lengths are raised together so that they still agree: 0x7FFFFFE7 + 12 + 12 =
    // 0x7FFFFFFF. The size itself is then what gets refused, not a mismatch. The next pair agrees
    // as well, with 1000000 + 24 = 1000024.
    huge.replace(26, 4, "\xFF\xFF\xFF\x7F");
    huge.replace(30, 4, "\xE7\xFF\xFF\x7F");
    WriteBytes(dir.Path("h.vel"), huge);
    EXPECT_EQ(Read(dir.Path("h.vel")).Result, frTooLarge); // above what any writer stores
    huge.replace(26, 4, "\x58\x42\x0F\x00"s);
    huge.replace(30, 4, "\x40\x42\x0F\x00"s); // a million bytes the file does not hold
    WriteBytes(dir.Path("h.vel"), huge);
    EXPECT_EQ(Read(dir.Path("h.vel")).Result, frReadError);
}

TEST(NativeFormat, KeepsVersion5WhileTheNotesFitAndTakesVersion7ForLargeOrUnicodeNotes)
{
    TTempDir dir;
    // Every Windows-1252 character, the five undefined bytes included, stays version 5.
    std::string all;
    // Starts at 1, so the zero byte is not part of this text.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string allUtf8 = Cp1252ToUtf8(all);
    ASSERT_EQ(Write(dir.Path("five.vel"), { { "all", allUtf8 } }), frOk);
    const std::string five = ReadBytes(dir.Path("five.vel"));
    EXPECT_EQ(five.substr(0, 6), "\x8C\xD5\x01\x00\x05\x00"s);
    EXPECT_NE(five.find(all), std::string::npos); // stored as Windows-1252 bytes
    EXPECT_EQ(Read(dir.Path("five.vel")).Notes, (TNotes { { "all", allUtf8 } }));

    // At 1048576 bytes the note is far past version 5's 65535. The version belongs to the whole
    // file, so the small note is stored as version 7 too.
    const std::string big(1 << 20, 'x');
    ASSERT_EQ(Write(dir.Path("big.vel"), { { "big", big }, { "small", "s" } }), frOk);
    EXPECT_EQ(ReadBytes(dir.Path("big.vel")).substr(0, 6), "\x8C\xD5\x01\x00\x07\x00"s);
    EXPECT_EQ(Read(dir.Path("big.vel")).Notes, (TNotes { { "big", big }, { "small", "s" } }));
}

TEST(NativeFormat, EveryVersion5FixtureRoundTripsByteForByte)
{
    TTempDir dir;
    for (const char* name : { "empty.vel", "abc.vel", "damaged-check.vel" }) {
        SCOPED_TRACE(name);
        TVelFile file;
        ASSERT_EQ(file.ReadNative(TestData(name)).FileCode, frOk);
        EXPECT_EQ(file.Storage, TTextStorage::Windows1252);
        TNoteArray notes;
        file.GiveNotesTo(notes);
        TVelFile out;
        out.TakeNotesFrom(notes);
        // Holds the output to version 5, as the fixtures are, so the bytes can be compared.
        out.Storage = TTextStorage::Windows1252;
        ASSERT_EQ(out.WriteNative(dir.Path(name)).FileCode, frOk);
        // The damaged note was dropped on reading, so that file can only be compared by size: it
        // is shorter by the note's 16 bytes of chunk header, lengths and check value and its 5
        // bytes of title and text.
        const std::string original = ReadBytes(TestData(name));
        if (std::string_view(name) != "damaged-check.vel")
            EXPECT_EQ(ReadBytes(dir.Path(name)), original);
        else
            EXPECT_EQ(ReadBytes(dir.Path(name)).size(), original.size() - 16 - 5); // beta dropped
    }
}

TEST(NativeFormat, ReportsOutputThatCannotBeCreatedOrStored)
{
    TTempDir dir;
    EXPECT_EQ(Write(dir.Path("no/such/dir"), {}), frCannotCreate);
    EXPECT_EQ(Write("/dev/full", {}), frCannotCreate); // a device is never replaced
}

TEST(NativeFormat, EncryptedNotesNeedTheirPassword)
{
    TTempDir dir;
    const TNotes notes = { { "a", "first\r\n" }, { "b", "" }, { "", "" } };
    ASSERT_EQ(Write(dir.Path("one"), notes, "secret"), frOk);
    ASSERT_EQ(Write(dir.Path("two"), notes, "secret"), frOk);
    const std::string one = ReadBytes(dir.Path("one"));
    EXPECT_NE(one, ReadBytes(dir.Path("two"))); // random header bytes
    EXPECT_EQ(one.find("first"), std::string::npos);
    // Encryption adds 12 bytes to a note and no padding. The three notes take 3 * 28 bytes plus 1
    // + 7 + 1 for "a", its text and "b", so the file has 26 + 84 + 9 = 119 bytes.
    EXPECT_EQ(one.size(), EmptyDocument.size() + 3 * (16 + 12) + 1 + 7 + 1);

    const TRead fixture = Read(TestData("encrypted.vel"), "secret");
    EXPECT_EQ(fixture.Result, frOk);
    EXPECT_EQ(fixture.Notes,
        (TNotes { { "Bank", "PIN 1234\r\n" }, { "Zugang", "user: kim\r\npass: hunter2" } }));

    int asked = 0;
    const TRead read = Read(dir.Path("one"), "secret", &asked);
    EXPECT_EQ(read.Result, frOk);
    EXPECT_EQ(read.Notes, (TNotes { notes[2], notes[0], notes[1] })); // title order
    EXPECT_EQ(read.Encrypted, 1u);
    // One prompt serves all three notes.
    EXPECT_EQ(asked, 1);

    // The key stream of this cipher depends on the password's length only, so a wrong password
    // is told apart only when its length differs.
    for (const char* wrong : { "secrets", "", static_cast<const char*>(nullptr) }) {
        const TRead refused = Read(dir.Path("one"), wrong);
        EXPECT_EQ(refused.Result, frBadPassword) << (wrong ? wrong : "(cancelled)");
        EXPECT_TRUE(refused.Notes.empty());
    }

    // Notes are written in title order; damage the title of "a", the second chunk.
    std::string damaged = one;
    // The first note chunk starts at 18 and takes 28 bytes, as its title and text are empty. The
    // second starts at 46, and its title follows 16 + 12 bytes later, at 74. Flipping one bit
    // there breaks the check value of that note alone.
    damaged[EmptyDocument.size() - 8 + 28 + 16 + 12] ^= 0x40;
    WriteBytes(dir.Path("damaged"), damaged);
    const TRead rest = Read(dir.Path("damaged"), "secret");
    EXPECT_EQ(rest.Result, frOk);
    EXPECT_EQ(rest.Notes, (TNotes { { "", "" }, { "b", "" } }));
}

TEST(NativeFormat, FileThatCanOnlyBeReadIsReportedReadOnly)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    WriteBytes(path, ReadBytes(TestData("abc.vel")));
    chmod(path.c_str(), 0444);
    // The unprivileged user below must be able to pass through the directory to reach the file.
    chmod(dir.Dir().c_str(), 0755);
    // Returns a bool instead of using EXPECT, because a failure recorded in the child process
    // would not reach the parent's test results.
    auto check = [&] {
        const TRead read = Read(path);
        return read.Result == frOk && read.ReadOnly == 1 && read.Notes.size() == 1;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    // Permissions do not stop root; read as an unprivileged user in a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group is changed first, since the process may no longer do so once it has given up root.
    // _exit skips destructors and exit handlers, so the child does not run TTempDir's cleanup
    // while the parent still uses the directory.
    if (child == 0)
        _exit(setgid(65534) == 0 && setuid(65534) == 0 && check() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Testing WIFEXITED first makes a child killed by a signal count as a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
