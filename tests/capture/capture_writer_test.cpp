// The capture writer: the exact bytes it lays down, round trips through the reader, and what it
// refuses or reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "tests/capture/capture_test_files.h"

namespace {

using CaptureWriterTest = CaptureFileTest;

// Byte i is seed + 7*i modulo 256; as 7 is odd, any 256 bytes in a row all differ, so a shifted or
// lost stretch changes the content. Example: pattern(3, 0x20) gives 0x20, 0x27, 0x2E.
Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return bytes;
}

TEST_F(CaptureWriterTest, LaysDownTheMagicThenLittleEndianTimeLengthAndBytes) {
    CaptureWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path_, error)) << error;
    const Bytes first = {0xAA};
    const Bytes second = pattern(0x0123, 3);
    // Distinct bytes in every place a time within kCaptureMaxMicroseconds can fill.
    ASSERT_TRUE(writer.append(0x0003040506070809u, first.data(), 1, error)) << error;
    // The same time again is accepted; the length 0x0123 (291) has two different bytes, so the
    // expected 0x23 0x01 shows its little-endian order too.
    ASSERT_TRUE(writer.append(0x0003040506070809u, second.data(), 0x0123, error)) << error;
    ASSERT_TRUE(writer.close(error)) << error;

    // clang-format off
    Bytes expected = {
        'Z', 'R', '8', 'C', 'A', 'P', '0', '1',
        0x09, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x00,  0x01, 0x00,  0xAA,
        0x09, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x00,  0x23, 0x01,  // then the 0x123 bytes
    };
    // clang-format on
    expected.insert(expected.end(), second.begin(), second.end());
    // Each chunk is 8 bytes of time and 2 of length, low byte first, then its bytes; close adds
    // nothing after the last chunk.
    EXPECT_EQ(readFile(path_), expected);
}

// The first writer is destroyed without close; opening again cuts the file back to the bare magic,
// and an append shows in the file while the writer is still open.
TEST_F(CaptureWriterTest, EveryAppendIsInTheFileBeforeCloseAndOpenStartsAfresh) {
    const Bytes bytes = pattern(5, 1);
    std::string error;
    {
        CaptureWriter earlier;
        ASSERT_TRUE(earlier.open(path_, error)) << error;
        ASSERT_TRUE(earlier.append(9, bytes.data(), 5, error)) << error;
    }
    CaptureWriter writer;
    ASSERT_TRUE(writer.open(path_, error)) << error;
    EXPECT_EQ(readFile(path_), layOut({}));
    ASSERT_TRUE(writer.append(3, bytes.data(), 5, error)) << error;
    EXPECT_EQ(readFile(path_), layOut({{3, bytes, 5}}));  // still open: flushed, not buffered
}

TEST_F(CaptureWriterTest, RoundTripKeepsTimesBytesAndReadBoundaries) {
    struct Append {
        std::uint64_t microseconds;
        Bytes bytes;
    };
    // An empty append writes no chunk; 70000 bytes exceed the 65535 that a chunk's 2-byte length
    // holds, so they come back as 65535 and 4465 under the same time, while a full 65535 fits in
    // one.
    const std::vector<Append> appends = {
        {0, pattern(1, 0x10)},
        {0, pattern(3, 0x20)},
        {4999, {}},  // nothing arrived: nothing written
        {5000, pattern(100, 0x30)},
        {1000000, pattern(70000, 0x40)},  // more than one chunk holds
        {(std::uint64_t{1} << 40) + 1, pattern(65535, 0x50)},
        {(std::uint64_t{1} << 40) + 1, {0xFF}},
    };
    CaptureWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path_, error)) << error;
    for (const Append& append : appends) {
        ASSERT_TRUE(writer.append(append.microseconds, append.bytes.data(),
                                  static_cast<std::uint32_t>(append.bytes.size()), error))
            << error;
    }
    ASSERT_TRUE(writer.close(error)) << error;

    const Bytes& big = appends[4].bytes;
    // Seven chunks: the six non-empty appends, one of them split in two.
    const std::vector<std::pair<std::uint64_t, Bytes>> expected = {
        {0, appends[0].bytes},
        {0, appends[1].bytes},
        {5000, appends[3].bytes},
        {1000000, Bytes(big.begin(), big.begin() + 65535)},
        {1000000, Bytes(big.begin() + 65535, big.end())},
        {appends[5].microseconds, appends[5].bytes},
        {appends[6].microseconds, appends[6].bytes},
    };
    const ReadOutcome read = readCapture(path_);
    ASSERT_TRUE(read.opened) << read.error;
    EXPECT_EQ(read.last, CaptureStep::End) << read.error;
    ASSERT_EQ(read.chunks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.chunks[i].microseconds, expected[i].first) << "chunk " << i;
        EXPECT_EQ(read.chunks[i].bytes, expected[i].second) << "chunk " << i;
    }
}

TEST_F(CaptureWriterTest, LinkRecordsRoundTripBetweenChunksAndRefuseTimeGoingBack) {
    // Link records sit between data chunks under the same time rule; the refused one at 2500,
    // after 2600, leaves no trace.
    CaptureWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path_, error)) << error;
    const Bytes before = {0x70, 0x90};
    const Bytes after = {0x12, 0x80};
    ASSERT_TRUE(writer.append(100, before.data(), 2, error)) << error;
    ASSERT_TRUE(writer.appendLinkEvent(2000, CaptureLinkEvent::Lost, error)) << error;
    ASSERT_TRUE(writer.appendLinkEvent(2600, CaptureLinkEvent::Restored, error)) << error;
    EXPECT_FALSE(writer.appendLinkEvent(2500, CaptureLinkEvent::Lost, error));
    EXPECT_NE(error.find("time goes back"), std::string::npos) << error;
    ASSERT_TRUE(writer.append(2600, after.data(), 2, error)) << error;
    ASSERT_TRUE(writer.close(error)) << error;

    // The records as the format lays them out: length 0, then the kind.
    const Bytes file = readFile(path_);
    // The magic, two data chunks of 10 + 2 bytes and two 11-byte link records: the first record
    // starts at 20, its zero length sits at 28 and 29 and its kind at 30, and the second record's
    // kind is at 41.
    ASSERT_EQ(file.size(), kCaptureMagicSize + 2 * (10 + 2) + 2 * kCaptureLinkRecordSize);
    EXPECT_EQ(file[8 + 12 + 8], 0);
    EXPECT_EQ(file[8 + 12 + 9], 0);
    // Lost is written as kind 1 and Restored as kind 2.
    EXPECT_EQ(file[8 + 12 + 10], 1);
    EXPECT_EQ(file[8 + 12 + 11 + 10], 2);

    const ReadOutcome read = readCapture(path_);
    EXPECT_EQ(read.last, CaptureStep::End) << read.error;
    ASSERT_EQ(read.chunks.size(), 4u);
    const std::vector<std::pair<CaptureLinkEvent, std::uint64_t>> expected = {
        {CaptureLinkEvent::None, 100},
        {CaptureLinkEvent::Lost, 2000},
        {CaptureLinkEvent::Restored, 2600},
        {CaptureLinkEvent::None, 2600}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.chunks[i].link, expected[i].first) << "chunk " << i;
        EXPECT_EQ(read.chunks[i].microseconds, expected[i].second) << "chunk " << i;
        // Link records come back with no bytes, and data chunks come back with theirs.
        EXPECT_EQ(read.chunks[i].bytes.empty(), expected[i].first != CaptureLinkEvent::None);
    }
    EXPECT_EQ(read.chunks[3].bytes, after);
}

TEST_F(CaptureWriterTest, RefusesTimeGoingBackAndKeepsTheFileValid) {
    const Bytes bytes = pattern(4, 9);
    CaptureWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path_, error)) << error;
    ASSERT_TRUE(writer.append(1500, bytes.data(), 4, error)) << error;
    EXPECT_FALSE(writer.append(1200, bytes.data(), 4, error));
    EXPECT_NE(error.find("1200 us after 1500 us"), std::string::npos) << error;
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    // After a refusal the writer still works, and a time equal to the last one is accepted; the
    // file holds only the accepted chunks.
    ASSERT_TRUE(writer.append(1500, bytes.data(), 2, error)) << error;
    ASSERT_TRUE(writer.close(error)) << error;
    EXPECT_EQ(readFile(path_),
              layOut({{1500, bytes, 4}, {1500, Bytes(bytes.begin(), bytes.begin() + 2), 2}}));
}

TEST_F(CaptureWriterTest, RefusesTimesOutOfRangeAndKeepsTheFileValid) {
    const Bytes bytes = pattern(2, 5);
    CaptureWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path_, error)) << error;
    ASSERT_TRUE(writer.append(kCaptureMaxMicroseconds, bytes.data(), 2, error)) << error;
    // kCaptureMaxMicroseconds itself is accepted and one more is not; a link record at an
    // out-of-range time is refused with its own message.
    EXPECT_FALSE(writer.append(kCaptureMaxMicroseconds + 1, bytes.data(), 2, error));
    EXPECT_NE(error.find("time out of range"), std::string::npos) << error;
    EXPECT_FALSE(writer.appendLinkEvent(~0ULL, CaptureLinkEvent::Lost, error));
    EXPECT_NE(error.find("link record not written"), std::string::npos) << error;
    ASSERT_TRUE(writer.close(error)) << error;
    EXPECT_EQ(readFile(path_), layOut({{kCaptureMaxMicroseconds, bytes, 2}}));
}

TEST_F(CaptureWriterTest, CannotCreateNamesThePathOnOneLine) {
    // A folder that does not exist makes creation fail; the error is a single line that starts
    // with the path.
    const std::string path = path_ + ".missing-folder/capture.zr8cap";
    CaptureWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(path, error));
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(error.rfind(path + ": cannot create: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    const Bytes bytes = {1};
    // A writer whose open failed refuses appends.
    EXPECT_FALSE(writer.append(0, bytes.data(), 1, error));
}

TEST(CaptureWriter, ReportsAFileThatTakesNothing) {
    // /dev/full opens but fails every write for lack of space; the probe only checks that the
    // device exists here.
    std::FILE* probe = std::fopen("/dev/full", "wb");
    if (probe == nullptr) {
        GTEST_SKIP() << "no /dev/full here";
    }
    std::fclose(probe);
    CaptureWriter writer;
    std::string error;
    // The magic's write fails on this device, so open itself reports cannot write and leaves the
    // writer closed.
    EXPECT_FALSE(writer.open("/dev/full", error));  // the magic is flushed at once
    EXPECT_EQ(error.rfind("/dev/full: cannot write: ", 0), 0u) << error;
    EXPECT_FALSE(writer.isOpen());
}

}  // namespace
