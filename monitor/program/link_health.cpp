// Counting the link's health around the stream decoder.
#include "monitor/program/link_health.h"

#include "protocol/stream_decoder.h"
#include "protocol/wire_format.h"

// Judges each byte against the decoder state before decodeByte sees it. A byte that opens a record
// while the current record still lacks bytes counts as cut off. A byte that opens nothing outside
// any record counts as dropped. A byte inside a record is flagged so that afterByte can judge it.
void LinkHealth::beforeByte(std::uint8_t byte) {
    const DecoderState& state = decoderState();
    ++bytes_;
    dataInRecord_ = false;
    if (wire::opensRecord(byte)) {
        ++records_;
        if (state.currentCommand != kNoCommand &&
            state.dataByteCounter < wire::wholeRecordLength(state.currentCommand)) {
            ++cutOff_;
        }
    } else if (state.currentCommand == kNoCommand) {
        ++dropped_;
    } else {
        dataInRecord_ = true;
    }
}

// A flagged data byte counts as dropped only when decoding it changed nothing and the decoder
// reports consumed == 0. The flag is cleared either way, so the next byte starts fresh.
void LinkHealth::afterByte(int changed) {
    if (dataInRecord_ && changed == 0 && decoderState().consumed == 0) {
        ++dropped_;
    }
    dataInRecord_ = false;
}

void LinkHealth::fill(LinkReport& report, double seconds) const {
    report.bytes = bytes_;
    report.records = records_;
    report.dropped = dropped_;
    report.cutOff = cutOff_;
    report.bytesPerSecond = seconds > 0.0 ? static_cast<double>(bytes_) / seconds : 0.0;
}
