// Stream decoder: framing, the mainboard number and identification read-out, the identity
// record, and poll cycles over the device link.
#include <gtest/gtest.h>

#include "protocol/module_registry.h"
#include "protocol/report_state.h"
#include "protocol/stream_decoder.h"
#include "tests/support/protocol_fixture.h"

namespace {

// Sets the top bit that marks a byte as data rather than a command.
constexpr std::uint8_t d(int payload) {
    return static_cast<std::uint8_t>(0x80 | payload);
}

class StreamDecoderTest : public ProtocolTest {};

// Stray data bytes with no open record, and the unknown command 50 with its data, return 0
// changes, leave no current command, write nothing and keep every slot at -1.
TEST_F(StreamDecoderTest, DataOutsideARecordAndUnknownCommandsChangeNothing) {
    EXPECT_EQ(poll({0x85, 0x90}), 0);
    EXPECT_EQ(poll({50, 0x81, 0x82}), 0);
    EXPECT_EQ(decoderState().currentCommand, kNoCommand);
    EXPECT_TRUE(screen.log().empty());
    for (int s = 0; s < kSlotCount; ++s) {
        EXPECT_EQ(slot(s), -1);
    }
    // A data byte after an unknown record does not reopen it.
    EXPECT_EQ(poll({18, 0x80, 0xFF}), 1);
    // Command 50 closes the record 18 that set slot 0, so the same data bytes after it are not
    // read as more of record 18 and slot 0 keeps its value.
    EXPECT_EQ(poll({50, 0x80, 0xFF}), 0);
    EXPECT_EQ(slot(0), 1);
}

TEST_F(StreamDecoderTest, EmptyReadEndsThePollWithoutTouchingState) {
    // feed leaves record 120 open after two of its five data bytes; the empty link gives the poll
    // nothing, so it returns 0 after one read and the open record's command and counter stay as
    // they were.
    feed({120, d(1), d(2)});
    const DecoderState before = decoderState();
    EXPECT_EQ(pollInput(), 0);
    EXPECT_EQ(decoderState().currentCommand, before.currentCommand);
    EXPECT_EQ(decoderState().dataByteCounter, before.dataByteCounter);
    EXPECT_EQ(fakeDeviceLink().readCalls, 1u);
}

TEST_F(StreamDecoderTest, MainboardNumberHalvesInEitherOrderAndAcrossRecords) {
    EXPECT_EQ(stateMainboardText(), "-") << "the read-out's text before any record";
    // Record 115 brings the high half and 116 the low half: 1 * 128 + 5 = 133, shown once both are
    // in.
    EXPECT_EQ(poll({115, d(1), 116, d(5)}), 1);
    EXPECT_EQ(mainboardText(), "133");
    EXPECT_EQ(stateMainboardText(), "133") << "the decoder keeps what it completed";
    // The read-out is set back to "-" so the next check sees whether the poll wrote it again.
    screen.presetText(window, 1002, "-");
    EXPECT_EQ(poll({116, d(5), 115, d(1)}), 1);
    EXPECT_EQ(mainboardText(), "133");

    screen.presetText(window, 1002, "-");
    EXPECT_EQ(poll({115, d(127)}), 1) << "a lone half still counts as a change";
    EXPECT_EQ(mainboardText(), "-");
    // Records 18 and 24 between the halves keep the pending high half, and the later 115 replaces
    // 127 by 2, so the low half 127 then completes 2 * 128 + 127 = 383.
    poll({18, d(0), d(1), 24, d(46), d(3), 115, d(2)});  // a repeated half overwrites
    EXPECT_EQ(mainboardText(), "-");
    EXPECT_EQ(poll({116, d(127)}), 1);
    EXPECT_EQ(mainboardText(), "383");
    // Completing the number clears both halves, so a later half starts a new pair.
    EXPECT_EQ(decoderState().mainboardHigh, kNoMainboardHalf);
    EXPECT_EQ(decoderState().mainboardLow, kNoMainboardHalf);
}

TEST_F(StreamDecoderTest, MainboardHalfRecordTakesOneDataByte) {
    // The extra d(9) after record 115's one data byte is dropped; 116 then completes 133 with a
    // single text write.
    poll({115, d(1), d(9), 116, d(5)});
    EXPECT_EQ(mainboardText(), "133");
    EXPECT_EQ(screen.logOf("setItemText").size(), 1u);
}

TEST_F(StreamDecoderTest, IdentificationTextInBothForms) {
    struct Row {
        int parts[5];
        const char* text;
    };
    // Five data bytes a, b, c, d, e become a with letter b, a dash, d with letter e, a dash, then
    // c, where a letter is the byte as an ASCII character and 0 adds none: 17, 65, 5, 3, 0 gives
    // "17A-3-5".
    const Row rows[] = {
        {{17, 65, 5, 3, 0}, "17A-3-5"},
        {{17, 0, 5, 3, 66}, "17-3B-5"},
        {{0, 0, 0, 0, 0}, "0-0-0"},
        {{127, 90, 126, 125, 97}, "127Z-125a-126"},
    };
    for (const Row& row : rows) {
        feed({120});
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(feed({d(row.parts[i])}), 0) << "byte " << i + 1 << " alone shows nothing";
        }
        EXPECT_EQ(feed({d(row.parts[4])}), 1);
        EXPECT_EQ(mainboardText(), row.text);
        EXPECT_EQ(stateMainboardText(), row.text);
        EXPECT_EQ(feed({d(1)}), 0) << "a sixth data byte is ignored";
        EXPECT_EQ(mainboardText(), row.text);
    }
    // The text replaces the mainboard number, and the other way round.
    poll({115, d(0), 116, d(7)});
    EXPECT_EQ(mainboardText(), "7");
}

TEST_F(StreamDecoderTest, CutOffIdentificationShowsNothingAndIsForgotten) {
    // Command 18 cuts record 120 off after three data bytes; nothing is written, and the next
    // record 120 decodes from its first byte: 1, 0, 2, 3, 0 gives "1-3-2".
    poll({120, d(9), d(66), d(8), 18, d(0), d(0)});
    EXPECT_EQ(mainboardText(), "-");
    EXPECT_TRUE(screen.logOf("setItemText").empty());
    poll({120, d(1), d(0), d(2), d(3), d(0)});
    EXPECT_EQ(mainboardText(), "1-3-2");
}

TEST_F(StreamDecoderTest, IdentityRecordRegistersTheModule) {
    EXPECT_EQ(poll({112, d(24), d(3)}), 1);
    EXPECT_EQ(moduleLines(), std::vector<std::string>{"v3  -  ORVAN ZR8 Trim Modul"});
    // After the version byte the pending type is back at -1, ready for the next identity record.
    EXPECT_EQ(moduleRegistry().currentModuleType, -1);
    // Repeating the same type and version is no change, so 0 comes back, and the extra byte leaves
    // no open command.
    EXPECT_EQ(feed({112, d(24), d(3), d(9)}), 0) << "a third data byte is ignored";
    EXPECT_EQ(decoderState().currentCommand, kNoCommand);
    EXPECT_EQ(moduleRegistry().entries[24].version, 3);
    // The first data byte alone already counts as a change.
    EXPECT_EQ(feed({112, d(50)}), 1);
}

TEST_F(StreamDecoderTest, IdentityRecordKeepsTheSubCodeOfTheReportItInterrupts) {
    feed({24, d(46)});
    feed({112, d(24), d(3)});
    // The identity record between report 24 and what follows leaves its sub-code 46; command 18
    // sets 255, and a new 24 record sets 46 again despite a further data byte.
    EXPECT_EQ(decoderState().subCode, 46);
    feed({18});
    EXPECT_EQ(decoderState().subCode, 255);
    feed({24, d(46), 0x81});
    EXPECT_EQ(decoderState().subCode, 46);
}

TEST_F(StreamDecoderTest, RecordSplitAcrossPollsDecodesAsIfWhole) {
    // readSizes make the link hand out 1 byte, then 2, then the last one, so the record reaches
    // the decoder over three reads; slot 45 ends as it would for the whole record.
    fakeDeviceLink().readSizes = {1, 2};
    EXPECT_EQ(poll({98, d(12), d(0x13), d(0x05)}), 1);
    EXPECT_EQ(fakeDeviceLink().readCalls, 3u);
    EXPECT_EQ(slot(45), 389);
}

TEST_F(StreamDecoderTest, PollReadsAtMostOneHundredBytesAndLeavesTheRestQueued) {
    Bytes stream;
    for (int i = 0; i < 60; ++i) {
        stream.insert(stream.end(), {24, d(45), d(0x01)});  // 180 bytes, 60 steps up
    }
    fakeDeviceLink().arrive(stream);
    // 60 three-byte records make 180 bytes; a poll takes at most 100, so the first decodes 33
    // whole records (99 bytes) plus the first byte of the 34th, which the second poll completes
    // along with the other 26 to reach 60.
    EXPECT_EQ(pollInput(), 1);
    EXPECT_EQ(fakeDeviceLink().readPosition, 100u);
    EXPECT_EQ(reportState().trimCounter, 33);
    EXPECT_EQ(pollInput(), 1);
    EXPECT_EQ(reportState().trimCounter, 60);
    // With the queue drained, a third poll finds no change.
    EXPECT_EQ(pollInput(), 0);
}

}  // namespace
