/*
 * Checks the file buffer against the exact bytes on disk. In and Out open a path with OpenOsFile
 * and wrap the handle in a stream, while WriteBytes and ReadBytes reach the same path without that
 * buffer, so a mistake in one direction cannot be hidden by its opposite in the other. The
 * parameterized tests run line-end translation both buffered and unbuffered; the plain tests keep
 * the buffered default for positions, large transfers, refused directions and a failing last
 * write.
 */
#include "formats/TKFileBuf.h"

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "formats/TKInStream.h"
#include "formats/TKOutStream.h"
#include "tests/formats/TestFiles.h"

namespace {

using TBlock = TKFileBuf::TBlock;

constexpr uint32_t TextRead = ofRead | shReadWrite;
constexpr uint32_t BinaryRead = TextRead | ofBinary;
constexpr uint32_t TextWrite = ofWrite | ofTruncate | shNone;
constexpr uint32_t BinaryWrite = TextWrite | ofBinary;

// Gives null when the file cannot be opened, so a caller that checks the pointer stops there and
// not at a later read.
std::unique_ptr<TKInStream> In(
    const std::string& path, uint32_t mode, TBlock block = TBlock::Buffered)
{
    int64_t position = 0;
    const TOsHandle handle = OpenOsFile(path, mode, position);
    if (handle == InvalidOsHandle)
        return nullptr;
    return std::make_unique<TKInStream>(handle, mode, position, block);
}

std::unique_ptr<TKOutStream> Out(
    const std::string& path, uint32_t mode, TBlock block = TBlock::Buffered)
{
    int64_t position = 0;
    const TOsHandle handle = OpenOsFile(path, mode, position);
    if (handle == InvalidOsHandle)
        return nullptr;
    return std::make_unique<TKOutStream>(handle, mode, position, block);
}

std::string ReadAll(std::istream& in)
{
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A text longer than many blocks, with a CR LF pair across each block boundary of either mode:
// binary blocks of 512 bytes, text blocks that double from FirstTextBlockSize up to
// TextBlockSize.
std::string LongText()
{
    // The CR lands at offset 511, the last byte of the first 512-byte block, and the LF at 512.
    // SeeksRelativeToWhatWasConsumed relies on that offset too.
    std::string s(511, 'x');
    s += "\r\n";
    size_t boundary = 0;
    for (int block = TKFileBuf::FirstTextBlockSize; boundary < 3u * TKFileBuf::TextBlockSize;
         block = std::min(2 * block, TKFileBuf::TextBlockSize)) {
        boundary += static_cast<size_t>(block);
        // Pads to one byte short of the boundary, so the CR ends one text block and the LF starts
        // the next. The subtraction is unsigned: s already holds 513 bytes on the first pass, so
        // FirstTextBlockSize must be at least 514.
        s += std::string(boundary - s.size() - 1, 'y');
        s += "\r\n";
    }
    for (int i = 0; i < 300; ++i)
        s += "line\r\n";
    return s;
}

std::string WithoutCarriageReturns(std::string s)
{
    std::erase(s, '\r');
    return s;
}

} // namespace

class TKFileBufBlocks : public testing::TestWithParam<TBlock> { };

TEST_P(TKFileBufBlocks, TranslatesLineEndsOnlyInTextMode)
{
    // clang-format off
    struct TCase { std::string File; uint32_t Mode; std::string Read; };
    const TCase cases[] = {
        { "a\r\nb",      TextRead,   "a\nb" },
        { "a\rb\r",      TextRead,   "ab" },      // a lone CR is dropped too
        { "\r\r\r",      TextRead,   "" },
        { "a\r\nb\r",    BinaryRead, "a\r\nb\r" },
        { LongText(),    TextRead,   WithoutCarriageReturns(LongText()) },
        { LongText(),    BinaryRead, LongText() },
        { std::string(1030, '\r') + "z", TextRead, "z" }, // whole blocks of CRs
    };
    // clang-format on
    TTempDir dir;
    const std::string path = dir.Path("f");
    for (const TCase& c : cases) {
        WriteBytes(path, c.File);
        auto in = In(path, c.Mode, GetParam());
        ASSERT_TRUE(in);
        EXPECT_EQ(ReadAll(*in), c.Read);
    }
}

TEST_P(TKFileBufBlocks, WritesLineFeedsAsCarriageReturnLineFeedInTextMode)
{
    // clang-format off
    struct TCase { std::string Written; uint32_t Mode; std::string File; };
    const TCase cases[] = {
        { "a\nb",                TextWrite,   "a\r\nb" },
        { "\n\na\n",             TextWrite,   "\r\n\r\na\r\n" },
        { "a\r\nb",              BinaryWrite, "a\r\nb" },
        { std::string(600, '\n'), TextWrite,  [] { std::string s; for (int i = 0; i < 600; ++i) s += "\r\n"; return s; }() },
        { WithoutCarriageReturns(LongText()), TextWrite, LongText() },
    };
    // clang-format on
    TTempDir dir;
    const std::string path = dir.Path("f");
    for (const TCase& c : cases) {
        // The cases share one path, so ofTruncate matters: the 7 bytes of the second case would
        // otherwise show behind the 4 of the third.
        auto out = Out(path, c.Mode, GetParam());
        ASSERT_TRUE(out);
        *out << c.Written;
        // Must come before ReadBytes, since buffered bytes may not have reached the file until the
        // close.
        EXPECT_TRUE(out->Close());
        EXPECT_EQ(ReadBytes(path), c.File);
    }
}

INSTANTIATE_TEST_SUITE_P(, TKFileBufBlocks, testing::Values(TBlock::Buffered, TBlock::Unbuffered),
    [](const auto& info) { return info.param == TBlock::Buffered ? "Buffered" : "Unbuffered"; });

TEST(TKFileBuf, TellAndSyncCountTheFileBytesOfUnreadTextInput)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    // Mixed line ends: a count that assumes every LF had a CR would be off here.
    WriteBytes(path, "ab\r\ncd\nef\r\r\ngh");
    auto in = In(path, TextRead);
    std::string line;
    std::getline(*in, line);
    EXPECT_EQ(line, "ab");
    // Counts file bytes, not characters read: "ab" and its CR LF take 4. The next line has a bare
    // LF and adds 3, giving 7.
    EXPECT_EQ(in->tellg(), 4);
    std::getline(*in, line);
    EXPECT_EQ(in->tellg(), 7);
    EXPECT_EQ(in->get(), 'e');
    // 'e' was at offset 7, so the sync has to seek back from the block read ahead to 8, the first
    // unread byte.
    EXPECT_EQ(in->rdbuf()->pubsync(), 0);
    EXPECT_EQ(in->FileBuf().LastSeek(), 8);
    EXPECT_EQ(ReadAll(*in), "f\ngh");
}

TEST(TKFileBuf, SeeksRelativeToWhatWasConsumed)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    WriteBytes(path, LongText());
    auto in = In(path, BinaryRead);
    char c;
    in->get(c);
    // One byte is consumed, so the target is 1 + 9 = 10, however far the buffer has read ahead.
    in->seekg(9, std::ios_base::cur);
    EXPECT_EQ(in->tellg(), 10);
    in->seekg(-6, std::ios_base::end);
    EXPECT_EQ(ReadAll(*in), "line\r\n");
    in->clear();
    in->seekg(511);
    EXPECT_EQ(in->get(), '\r');
    in->unget();
    EXPECT_EQ(in->get(), '\r');
}

TEST(TKFileBuf, LargeTransfersMatchTheBlockPath)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    std::string bytes;
    // 7 and 256 share no factor, so the low byte of i * 7 runs through all 256 values, CR and LF
    // included.
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>(i * 7);
    {
        auto out = Out(path, BinaryWrite);
        // Three bytes leave the block partly filled, and the large write after them must still
        // land behind them.
        out->write(bytes.data(), 3);
        out->write(bytes.data() + 3, 2000);
        out->write(bytes.data() + 2003, 2997);
        EXPECT_TRUE(out->Close());
    }
    EXPECT_EQ(ReadBytes(path), bytes);
    auto in = In(path, BinaryRead);
    std::string back(5000, '\0');
    in->read(back.data(), 5);
    in->read(back.data() + 5, 4000);
    in->read(back.data() + 4005, 995);
    EXPECT_TRUE(*in);
    EXPECT_EQ(back, bytes);
    // All 5000 bytes are consumed, so this read finds the end at once.
    in->read(back.data(), 600);
    EXPECT_EQ(in->gcount(), 0);
    EXPECT_TRUE(in->fail());
}

TEST(TKFileBuf, ReadAndWriteModesRefuseTheOtherDirection)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    WriteBytes(path, "abc");
    auto in = In(path, BinaryRead);
    EXPECT_EQ(in->rdbuf()->sputc('x'), std::char_traits<char>::eof());
    auto out = Out(path, BinaryWrite);
    EXPECT_EQ(out->rdbuf()->sgetc(), std::char_traits<char>::eof());
}

TEST(TKFileBuf, FailedFinalFlushIsAWriteError)
{
    // On Linux /dev/full opens normally but fails each write for lack of space. The short text
    // only fills the block, so Close is the first to meet the error.
    auto out = Out("/dev/full", ofWrite | ofAtEnd | ofBinary);
    ASSERT_TRUE(out);
    *out << "short enough to stay in the block";
    EXPECT_TRUE(*out);
    EXPECT_FALSE(out->Close());
    EXPECT_TRUE(out->bad());
}
