/*
 * Saves encrypted note files, reads them back through a fresh TVelFile, and checks the result
 * code, the notes and how often the password was asked for. Two helpers carry almost every test:
 * one builds a file from title and text pairs, the other opens a path and copies out what was
 * seen. The fixture writes one small file before each test and keeps its bytes, so tests can
 * patch, cut or splice a copy and write it back to the same path. Offsets into the raw layout are
 * fixed constants, so a layout change must be followed there. The recurring rule is all or
 * nothing: a read that fails yields no notes.
 */
#include "formats/StrongFormat.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "platform/TKFaultyFileSystem.h"
#include "tests/SaveTemps.h"
#include "tests/formats/TStrongFileBuilder.h"
#include "tests/formats/TestFiles.h"

using namespace std::string_literals;

namespace {

// What one read produced, copied out of the TVelFile so that it can be checked after that object
// is gone. The state fields are filled whatever Result says.
struct TRead {
    int Result;
    TNotes Notes;
    int Asked = 0;
    uint32_t Encrypted = 0;
    TProtection Protection = TProtection::Legacy;
    TKeyCosts Costs;
};

// password: the answer to the password prompt; none means the user cancels.
TRead Read(const std::string& path, const char* password = "pw", uint16_t newestVersion = 6)
{
    TVelFile file;
    file.NewestVersion = newestVersion;
    TRead read { 0, {} };
    // Runs inside ReadNative and captures by reference, so Asked counts prompts as they happen.
    // Returning false is the cancel; an empty password that returns true is still an answer, and
    // the two are tested apart.
    file.AskPassword = [&](std::string& entered) {
        ++read.Asked;
        if (password)
            entered = password;
        return password != nullptr;
    };
    read.Result = file.ReadNative(path).FileCode;
    // The notes are copied as strings before the flush below, so nothing in the result points into
    // the file object.
    for (const TVelNote* note : file.Notes)
        read.Notes.emplace_back(note->Title(), note->Text());
    read.Encrypted = file.Encrypted;
    read.Protection = file.Protection;
    read.Costs = file.KeyCosts;
    file.Notes.Flush();
    return read;
}

// The password goes in as raw bytes with no conversion here, which lets a test key a file with
// Windows-1252 bytes as well as UTF-8.
int WriteStrong(const std::string& path, const TNotes& notes, const char* password = "pw",
    TKeyCosts costs = CheapKeyCosts, TKFileSystem* fileSystem = nullptr,
    TKDesktop* status = nullptr)
{
    TNoteArray owned;
    for (const auto& [title, text] : notes)
        owned.Add(std::make_unique<TVelNote>(title, text));
    TVelFile file;
    file.TakeNotesFrom(owned);
    file.Encrypted = 1;
    file.Protection = TProtection::Strong;
    file.Password = password;
    file.KeyCosts = costs;
    file.Status = status;
    // Null leaves the file system that TVelFile starts with; a test passes its own to make writes
    // fail.
    if (fileSystem)
        file.FileSystem = fileSystem;
    const int result = file.WriteNative(path).FileCode;
    owned.Flush();
    return result;
}

// The s suffix matters: without it the string would end at the first zero byte, three bytes long
// instead of six. The last two bytes are the version, 6, low byte first.
const std::string StrongHeader = "\x8C\xD5\x01\x00\x06\x00"s;
// 6 bytes of header, 16 of file header chunk and 8 of this chunk's own header put the payload at
// offset 30.
constexpr size_t KeyDerivationPayload = 6 + 16 + 8; // after the header and file header chunk
// 30 + 32 bytes of payload + 8 of the next chunk header + 24 of stream header makes 94, where the
// first record's chunk starts.
constexpr size_t FirstRecord = KeyDerivationPayload + 32 + 8 + 24; // its chunk header

// A small file: two notes in one record.
class StrongFormat : public ::testing::Test {
protected:
    // A failed assertion here also keeps the test body from running, so tests may rely on Bytes
    // holding a complete file.
    void SetUp() override
    {
        ASSERT_EQ(WriteStrong(Path, { { "b", "second" }, { "a", "first\r\n" } }), frOk);
        Bytes = ReadBytes(Path);
    }
    // Must stay above Path, whose initialiser calls it: members are initialised in the order they
    // are declared.
    TTempDir Dir;
    std::string Path = Dir.Path("small.vel");
    std::string Bytes;
};

} // namespace

TEST_F(StrongFormat, RoundTripsAndShowsNothingInClear)
{
    // Listed in title order already, because the list read back is compared without sorting. The
    // set covers an empty note, text outside ASCII, a zero byte, and a title and text of 65,535
    // bytes each.
    const TNotes notes = {
        { "", "" }, { "Einkauf", "Brot\r\nK\xC3\xA4se\r\n" }, { "last", "\0\x01\x02"s },
        { std::string(65535, 't'), std::string(65535, 'x') }, // runs over three records
    };
    TKScriptedDesktop desktop;
    ASSERT_EQ(WriteStrong(Dir.Path("f"), notes, "pw", CheapKeyCosts, nullptr, &desktop), frOk);
    EXPECT_EQ(desktop.StatusTexts[1], "Writing: 0/4");
    EXPECT_EQ(desktop.StatusTexts[5], "Writing: 4/4");
    const TRead read = Read(Dir.Path("f"));
    EXPECT_EQ(read.Result, frOk);
    EXPECT_EQ(read.Notes, notes);
    EXPECT_EQ(read.Asked, 1);
    EXPECT_EQ(read.Encrypted, 1u);
    EXPECT_EQ(read.Protection, TProtection::Strong);
    EXPECT_EQ(read.Costs, CheapKeyCosts);

    // The comma makes the write finish before the read starts. A file without notes is valid and
    // reads as frOk.
    const TRead empty = (WriteStrong(Dir.Path("e"), {}), Read(Dir.Path("e")));
    EXPECT_EQ(empty.Result, frOk);
    EXPECT_TRUE(empty.Notes.empty());

    EXPECT_EQ(Bytes.substr(0, 6), StrongHeader);
    EXPECT_EQ(Bytes.find("first"), std::string::npos);
    EXPECT_EQ(Bytes.find("second"), std::string::npos);
    ASSERT_EQ(WriteStrong(Path, { { "b", "second" }, { "a", "first\r\n" } }), frOk);
    const std::string again = ReadBytes(Path);
    EXPECT_EQ(again.size(), Bytes.size());
    EXPECT_NE(again.substr(6), Bytes.substr(6)); // fresh salt and stream header every save
}

TEST_F(StrongFormat, WrongOrMissingPasswordGivesNoNotes)
{
    // Differing case, a prefix, a trailing space, a cancelled prompt and an empty answer all end
    // in the same code, after a single prompt.
    for (const char* password : { "PW", "p", "pw ", static_cast<const char*>(nullptr), "" }) {
        SCOPED_TRACE(password ? password : "(cancelled)");
        const TRead read = Read(Path, password);
        EXPECT_EQ(read.Result, frBadPassword);
        EXPECT_TRUE(read.Notes.empty());
        EXPECT_EQ(read.Asked, 1);
    }
}

TEST_F(StrongFormat, PassphrasesAreUtf8OfAnyLengthUpToTheLimit)
{
    // Each round adds 15 bytes (6 + 4 + 5), so the loop stops after 100 rounds at exactly 1500.
    // The 20-byte cut used below is one round plus the five bytes of the next "café", so it ends
    // on a whole character and is itself valid UTF-8.
    std::string passphrase;
    while (passphrase.size() < 1500)
        passphrase += "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 ";
    ASSERT_EQ(WriteStrong(Path, { { "t", "long secret" } }, passphrase.c_str()), frOk);
    EXPECT_EQ(Read(Path, passphrase.c_str()).Notes, (TNotes { { "t", "long secret" } }));
    // Its first twenty characters, the legacy rule's cut, are another password.
    EXPECT_EQ(Read(Path, passphrase.substr(0, 20).c_str()).Result, frBadPassword);
    EXPECT_EQ(ReadBytes(Path).find("long secret"), std::string::npos);
}

// Strong files from before passphrases were UTF-8 keyed with the Windows-1252 bytes of the
// password; they open with the password as typed, which later saves then use.
TEST_F(StrongFormat, FilesKeyedWithWindows1252PasswordsStillOpen)
{
    // E9 is é in Windows-1252; the prompt below answers with its UTF-8 form, C3 A9. The read has
    // to try the password in both forms to open this file.
    ASSERT_EQ(WriteStrong(Path, { { "t", "older" } }, "caf\xe9"), frOk);
    TVelFile file;
    file.AskPassword = [](std::string& entered) { return entered = "caf\xc3\xa9", true; };
    ASSERT_EQ(file.ReadNative(Path).FileCode, frOk);
    EXPECT_EQ(file.Notes.Count(), 1u);
    // The UTF-8 form stays in the object although the other one opened the file, so the next save
    // is keyed with it.
    EXPECT_EQ(file.Password.View(), "caf\xc3\xa9");
    file.Notes.Flush();
    // The second attempt must not be so loose that é matches a plain e.
    EXPECT_EQ(Read(Path, "cafe").Result, frBadPassword);
}

TEST_F(StrongFormat, EveryChangedOrMissingByteIsRefused)
{
    for (size_t at = 0; at < Bytes.size(); ++at) {
        // The lowest and the highest bit of every byte, each in a fresh copy of the good file.
        for (const char flip : { '\x01', '\x80' }) {
            std::string changed = Bytes;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            WriteBytes(Path, changed);
            const TRead read = Read(Path);
            SCOPED_TRACE(testing::Message() << "byte " << at << " ^ " << int(flip));
            EXPECT_TRUE(read.Notes.empty());
            // Past the header both codes are allowed, since damage that makes the first record
            // fail looks the same as a wrong password.
            if (at >= 6)
                EXPECT_TRUE(read.Result == frReadError || read.Result == frBadPassword)
                    << read.Result;
            else
                EXPECT_NE(read.Result, frOk); // magic, format and version: not this format
        }
    }
    // Every length from zero up must give frReadError. Even a cut inside the first record has to
    // be told from a wrong password, unlike a changed byte there.
    for (size_t n = 0; n < Bytes.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "cut to " << n);
        WriteBytes(Path, Bytes.substr(0, n));
        const TRead read = Read(Path);
        EXPECT_EQ(read.Result, frReadError);
        EXPECT_TRUE(read.Notes.empty());
    }
    // One byte after the end chunk is enough to refuse the file.
    WriteBytes(Path, Bytes + "x"s);
    EXPECT_EQ(Read(Path).Result, frReadError);
}

TEST_F(StrongFormat, ReorderedDroppedOrRepeatedRecordsAreRefused)
{
    // Three records of 64 KiB and a short final one.
    const std::string big = std::string(65535, 'y');
    // Titles and texts come to 3 × 65,535 + 1 = 196,606 bytes, two short of three full records;
    // what is stored around them spills into the fourth.
    ASSERT_EQ(WriteStrong(Path, { { big, big }, { "z", big } }), frOk);
    const std::string file = ReadBytes(Path);
    std::vector<std::string> records;
    size_t at = FirstRecord;
    // Walks the chunks from the first record and stops at the first one with another tag, which
    // leaves the end chunk for the tail.
    while (file.compare(at, 4, "\x01\x06\xED\x03"s) == 0) {
        // The length is read low byte first: 00 00 01 means 65,536. The casts to uint8_t keep
        // bytes from 0x80 up from being sign-extended and filling the higher bits.
        const size_t length = static_cast<uint8_t>(file[at + 4])
            | static_cast<uint8_t>(file[at + 5]) << 8 | static_cast<uint8_t>(file[at + 6]) << 16;
        // Each piece keeps its 8-byte chunk header, so any joined order is still well formed as
        // chunks and only the records' own order can give it away.
        records.push_back(file.substr(at, 8 + length));
        at += 8 + length;
    }
    ASSERT_EQ(records.size(), 4u);
    const std::string head = file.substr(0, FirstRecord);
    const std::string tail = file.substr(at);
    // Rebuilds a file from whole records in the given order. Order 0, 1, 2, 3 gives back the
    // original bytes and must open, which shows that the other cases fail for their order and not
    // for the cutting.
    auto join = [&](std::initializer_list<int> order) {
        std::string s = head;
        for (int i : order)
            s += records[static_cast<size_t>(i)];
        return s + tail;
    };
    // clang-format off
    const std::pair<std::string, int> cases[] = {
        { join({ 0, 1, 2, 3 }),    frOk },
        { join({ 1, 0, 2, 3 }),    frBadPassword }, // the first record is not the first
        { join({ 0, 2, 1, 3 }),    frReadError },
        { join({ 0, 1, 3 }),       frReadError },
        { join({ 0, 1, 2 }),       frReadError },   // no final record
        { join({ 0, 1, 1, 2, 3 }), frReadError },
        { join({ 0, 1, 2, 3, 3 }), frReadError },   // more after the final record
    };
    // clang-format on
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        WriteBytes(Path, cases[i].first);
        const TRead read = Read(Path);
        EXPECT_EQ(read.Result, cases[i].second);
        EXPECT_EQ(read.Notes.size(), read.Result == frOk ? 2u : 0u);
    }
}

// A file of some fifty records, so that records are opened and sealed by the worker thread, round
// its ring of buffers several times, while the notes are taken and laid out.
TEST_F(StrongFormat, LargeFilesFailAsWholesWhereverTheyAreDamaged)
{
    // About 3.1 MB, or some 48 records of 64 KiB. Letter and length vary from note to note, so a
    // mixed-up buffer shows in the comparison.
    TNotes notes;
    for (int i = 0; i < 24; ++i)
        notes.emplace_back(std::string(65535, static_cast<char>('a' + i)),
            std::string(65535 - i, static_cast<char>('A' + i)));
    notes.emplace_back("last", "");
    ASSERT_EQ(WriteStrong(Path, notes), frOk);
    const std::string file = ReadBytes(Path);
    std::vector<size_t> records; // where each record's chunk starts
    for (size_t at = FirstRecord; file.compare(at, 4, "\x01\x06\xED\x03"s) == 0;) {
        records.push_back(at);
        at += 8
            + (static_cast<uint8_t>(file[at + 4]) | static_cast<uint8_t>(file[at + 5]) << 8
                | static_cast<uint8_t>(file[at + 6]) << 16);
    }
    ASSERT_GT(records.size(), 40u);
    TRead whole = Read(Path);
    ASSERT_EQ(whole.Result, frOk);
    // "last" was added at the end but sorts between the titles of k and l, so both lists are
    // sorted before they are compared.
    std::sort(whole.Notes.begin(), whole.Notes.end()); // the list keeps them in title order
    std::sort(notes.begin(), notes.end());
    EXPECT_TRUE(whole.Notes == notes); // (too long to print)

    // Changes one bit in a copy. Offsets count from a record's chunk start: +2 falls in the tag,
    // +5 in the length and +9 just inside the payload.
    auto flipped = [&](size_t at) {
        std::string s = file;
        s[at] = static_cast<char>(s[at] ^ 0x20);
        return s;
    };
    const size_t last = records.back();
    struct TCase {
        const char* What;
        std::string Bytes;
        int Result;
    };
    // The end chunk is the last 8 bytes, so size - 9 is the final byte of the last record and size
    // - 8 the first byte of the end chunk. Only damage to the first record may read as a bad
    // password; once it has opened, the password is known to be right.
    const TCase cases[] = {
        { "first record", flipped(records[0] + 100), frBadPassword },
        { "second record", flipped(records[1] + 9), frReadError },
        { "a record in the ring's second round", flipped(records[20] + 30000), frReadError },
        { "a chunk header", flipped(records[30] + 2), frReadError },
        { "a record's length", flipped(records[30] + 5), frReadError },
        { "the final record's authentication", flipped(file.size() - 9), frReadError },
        { "the end chunk", flipped(file.size() - 8), frReadError },
        { "cut inside a record", file.substr(0, records[25] + 1000), frReadError },
        { "cut between records", file.substr(0, records[25]), frReadError },
        { "cut before the end chunk", file.substr(0, file.size() - 8), frReadError },
        { "the final record dropped", file.substr(0, last) + file.substr(file.size() - 8),
            frReadError },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(Path, c.Bytes);
        const TRead read = Read(Path);
        EXPECT_EQ(read.Result, c.Result);
        EXPECT_TRUE(read.Notes.empty());
    }
    // Puts the good file back, both for this check and as the old file that the failing saves
    // below must leave alone.
    WriteBytes(Path, file);
    EXPECT_EQ(Read(Path, "PW").Result, frBadPassword);

    // A write that fails anywhere, also while the worker seals, fails the save and leaves the
    // old file whole.
    TKFaultyFileSystem fs;
    // A run without faults, to another path, counts how many writes a save of these notes takes,
    // so that the loop can fail each of them in turn.
    ASSERT_EQ(WriteStrong(Dir.Path("count.vel"), notes, "pw", CheapKeyCosts, &fs), frOk);
    const int writes = fs.Count(TKFaultyFileSystem::TCall::Write);
    ASSERT_GT(writes, 8);
    for (int nth = 1; nth <= writes; ++nth) {
        SCOPED_TRACE(testing::Message() << "write " << nth << " of " << writes);
        // Clears the count and the previous fault; without it nth would not be counted from the
        // start of this save.
        fs.Reset();
        fs.FailAt(TKFaultyFileSystem::TCall::Write, nth, EIO);
        EXPECT_EQ(WriteStrong(Path, notes, "pw", CheapKeyCosts, &fs), frWriteError);
        // Proves that the fault was reached, so frWriteError cannot come from something else.
        EXPECT_TRUE(fs.Injected());
        // Equal bytes mean that the file was not replaced: salt and stream header are fresh on
        // each save, so even a successful save of the same notes would differ.
        EXPECT_EQ(ReadBytes(Path), file);
        EXPECT_EQ(SaveTempsIn(Dir.Path("")), std::vector<std::string> {});
    }
}

// Records are opened several at once, each under the state its predecessor's stored tag leads
// to; after a record that asks for a new key that guess is wrong, and every later record must
// still open, in order, or fail as a whole.
TEST_F(StrongFormat, RecordsThatAskForANewKeyOpenInOrder)
{
    TNotes notes;
    std::string plain;
    // Starting at 1000 gives every title four digits, so sorting by string keeps the notes in the
    // order they were made.
    for (int i = 0; i < 300; ++i) {
        notes.emplace_back("note " + std::to_string(1000 + i),
            std::string(1000 + static_cast<size_t>(i), static_cast<char>('a' + i % 26)));
        plain += TStrongFileBuilder::PlainNote(notes.back().first, notes.back().second);
    }
    std::vector<std::string> records; // large enough that they are opened ahead
    // Cuts the roughly 350,000 bytes into nine records without regard to where notes begin, so
    // notes run across record ends. substr shortens the last piece by itself.
    for (size_t at = 0; at < plain.size(); at += 40'000)
        records.push_back(plain.substr(at, 40'000));
    ASSERT_GT(records.size(), 5u);
    for (const std::set<size_t>& rekeyed :
        { std::set<size_t> {}, std::set<size_t> { 0 }, std::set<size_t> { 1, 3 } }) {
        SCOPED_TRACE(testing::Message() << rekeyed.size() << " records asking for a new key");
        TStrongFileBuilder builder;
        builder.Rekeyed = rekeyed;
        std::string file = builder.Build(records);
        WriteBytes(Path, file);
        TRead read = Read(Path);
        EXPECT_EQ(read.Result, frOk);
        std::sort(read.Notes.begin(), read.Notes.end());
        EXPECT_TRUE(read.Notes == notes); // (too long to print)
        // The last record holds over 27,000 bytes, so 1000 from the end lies well inside it. All
        // the records before it are intact, yet none of their notes may come out.
        file[file.size() - 1000] ^= 0x20; // inside the last record
        WriteBytes(Path, file);
        read = Read(Path);
        EXPECT_EQ(read.Result, frReadError);
        EXPECT_TRUE(read.Notes.empty());
    }
}

TEST_F(StrongFormat, InsaneKeyCostsAreRefusedBeforeAnyWork)
{
    // Overwrites size bytes of the key derivation payload, low byte first. patched(Passes, 41)
    // puts 29 00 00 00 at file offset 30 + 4 = 34.
    auto patched = [&](size_t offset, uint32_t value, int size = 4) {
        std::string s = Bytes;
        for (int i = 0; i < size; ++i)
            s[KeyDerivationPayload + offset + i] = static_cast<char>(value >> (8 * i));
        return s;
    };
    // Offsets into the payload, not values. Memory is counted in KiB, so 1024 * 1024 is 1 GiB and
    // one more is refused.
    constexpr uint32_t Lanes = 2, Passes = 4, Memory = 8;
    // clang-format off
    const std::pair<std::string, const char*> cases[] = {
        { patched(Memory, 1024 * 1024 + 1), "memory over 1 GiB" },
        { patched(Memory, 0xFFFFFFFF),      "memory of 4 TiB" },
        { patched(Memory, 4),               "memory below the least" },
        { patched(Passes, 41),              "passes over ten times the default" },
        { patched(Passes, 0),               "no passes" },
        { patched(Passes, 40) .replace(KeyDerivationPayload + Memory, 4, "\x00\x00\x04\x00"s),
                                            "ten times the passes at four times the memory" },
        { patched(Lanes, 2, 2),             "two lanes" },
        { patched(0, 1, 2),                 "another algorithm" },
    };
    // clang-format on
    for (const auto& [bytes, what] : cases) {
        SCOPED_TRACE(what);
        WriteBytes(Path, bytes);
        const TRead read = Read(Path);
        EXPECT_EQ(read.Result, frReadError);
        // No prompt at all: the costs are judged before the user is asked, and so before any key
        // is derived from them.
        EXPECT_EQ(read.Asked, 0);
    }
    // Limits on single values and on their combination: 40 passes are accepted at 64 MiB, and 1
    // GiB at 2 passes, but the case above with 40 passes at 256 MiB is refused.
    EXPECT_FALSE((TKeyCosts { 41, 8, 1 }.Sane()));
    EXPECT_TRUE((TKeyCosts { 40, 64 * 1024, 1 }.Sane()));
    EXPECT_TRUE((TKeyCosts { 2, 1024 * 1024, 1 }.Sane()));
    EXPECT_TRUE(TKeyCosts {}.Sane());
}

TEST_F(StrongFormat, OlderReadersRefuseItAsNewer)
{
    // Limits the reader to version 5, so the untouched file is reported as newer rather than as
    // damaged.
    EXPECT_EQ(Read(Path, "pw", 5).Result, frNewerVersion);
    std::string relabelled = Bytes;
    relabelled[4] = 5; // the version-5 reader meets chunks of another tag
    WriteBytes(Path, relabelled);
    EXPECT_EQ(Read(Path).Result, frBadChunk);
    // One above the newest version that Read allows by default.
    relabelled[4] = 7;
    WriteBytes(Path, relabelled);
    EXPECT_EQ(Read(Path).Result, frNewerVersion);
}

TEST_F(StrongFormat, ReadsWhatAnotherWriterMightProduce)
{
    // Builds files record by record, which gives layouts the writer in these tests is not asked
    // for. The variants below are copies that change one field each.
    TStrongFileBuilder builder;
    const std::string a = TStrongFileBuilder::PlainNote("a", "1");
    const std::string b = TStrongFileBuilder::PlainNote("b", std::string(300, 'b'));
    struct TCase {
        const char* What;
        std::string File;
        int Result;
        size_t Notes;
    };
    TStrongFileBuilder unicode = builder;
    unicode.Encoding = 65001;
    TStrongFileBuilder utf16 = builder;
    utf16.Encoding = 1200;
    TStrongFileBuilder unfinished = builder;
    unfinished.MarkFinal = false;
    // Record borders carry no meaning: a note may be split anywhere and records may be empty, but
    // the data must not end inside a note. The last case keeps the 94 bytes before the first
    // record and adds only an empty end chunk, so there is no final record to close the stream.
    const TCase cases[] = {
        { "notes split anywhere",
            builder.Build({ a + b.substr(0, 3), b.substr(3, 200), b.substr(203) }), frOk, 2 },
        { "empty records", builder.Build({ "", a, "", "" }), frOk, 1 },
        { "a note cut short", builder.Build({ a + b.substr(0, 10) }), frReadError, 0 },
        { "a stray length byte", builder.Build({ a + "\x01" }), frReadError, 0 },
        { "UTF-8 text", unicode.Build({ a }), frOk, 1 },
        { "another text encoding", utf16.Build({ a }), frNewerVersion, 0 },
        { "no final record", unfinished.Build({ a, b }), frReadError, 0 },
        { "no record at all", builder.Build({}).substr(0, FirstRecord) + "\x01\x06\0\0\0\0\0\0"s,
            frReadError, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(Path, c.File);
        const TRead read = Read(Path);
        EXPECT_EQ(read.Result, c.Result);
        EXPECT_EQ(read.Notes.size(), c.Notes);
    }
}

// The text-encoding field says how the records' bytes are to be read: 1252 while every note
// fits Windows-1252 (the bytes older programs read), 65001 once one does not.
TEST_F(StrongFormat, StoresWindows1252WhileItHoldsTheNotesElseUtf8)
{
    const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
                              "\xF0\x9F\x98\x80 caf\xC3\xA9";
    TStrongFileBuilder builder;
    builder.Encoding = 65001;
    WriteBytes(Path, builder.Build({ TStrongFileBuilder::PlainNote("gr", greek) }));
    TRead read = Read(Path, "pw", 7);
    EXPECT_EQ(read.Result, frOk);
    EXPECT_EQ(read.Notes, (TNotes { { "gr", greek } }));

    // "café" in a 1252 file is the byte E9; the same note from the writer is stored so.
    builder.Encoding = 1252;
    // The builder is given the stored bytes, so é is passed as E9 here; the reader has to return
    // it as UTF-8, C3 A9.
    const std::string stored = builder.Build({ TStrongFileBuilder::PlainNote("c", "caf\xE9") });
    WriteBytes(Path, stored);
    EXPECT_EQ(Read(Path).Notes, (TNotes { { "c", "caf\xC3\xA9" } }));

    // Offset 18 is the 6-byte header, the 8-byte chunk header and 4 bytes of payload. The field is
    // stored low byte first: E4 04 is 0x04E4 = 1252, and E9 FD is 0xFDE9 = 65001.
    const auto encodingOf = [](const std::string& file) { return file.substr(18, 2); };
    ASSERT_EQ(WriteStrong(Path, { { "c", "caf\xC3\xA9" } }), frOk);
    EXPECT_EQ(encodingOf(ReadBytes(Path)), "\xE4\x04"s);
    // The encrypted bytes differ on each save, so only the sizes can be compared. Storing é as
    // UTF-8 would make this file one byte longer.
    EXPECT_EQ(ReadBytes(Path).size(), stored.size());
    ASSERT_EQ(WriteStrong(Path, { { "gr", greek } }), frOk);
    EXPECT_EQ(encodingOf(ReadBytes(Path)), "\xE9\xFD"s);
    EXPECT_EQ(Read(Path).Notes, (TNotes { { "gr", greek } }));
}

TEST_F(StrongFormat, LegacyEncryptionIsUnchanged)
{
    TNoteArray owned;
    owned.Add(std::make_unique<TVelNote>("a", "b"));
    TVelFile file;
    file.TakeNotesFrom(owned);
    file.Encrypted = 1;
    file.Password = "secret";
    ASSERT_EQ(file.WriteNative(Path).FileCode, frOk); // Protection is legacy unless set
    owned.Flush();
    // Version 5 where a strong file has 6, so a reader limited to version 5 is not turned away by
    // the number.
    EXPECT_EQ(ReadBytes(Path).substr(0, 6), "\x8C\xD5\x01\x00\x05\x00"s);
    const TRead legacy = Read(Path, "secret");
    EXPECT_EQ(legacy.Result, frOk);
    EXPECT_EQ(legacy.Protection, TProtection::Legacy);
    // A stored file, not one written by this test, so a change made to writer and reader alike
    // would still show.
    const TRead fixture = Read(TestData("encrypted.vel"), "secret");
    EXPECT_EQ(fixture.Result, frOk);
    EXPECT_EQ(fixture.Notes.size(), 2u);
    EXPECT_EQ(fixture.Protection, TProtection::Legacy);
}
