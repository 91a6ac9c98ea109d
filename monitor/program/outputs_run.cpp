// --send and --output-test on the terminal.
#include "monitor/program/outputs_run.h"

#include <cstdio>

#include "monitor/events/event_format.h"
#include "monitor/outputs/send_command.h"
#include "protocol/output_frames.h"
#include "text/json_writer.h"

namespace {

// The command as an error names it: a line break or a terminal control sequence typed into the
// argument must not break the error into lines or act on the terminal.
std::string shownCommand(const std::string& text) {
    // Every byte below 0x20, or equal to 0x7F, becomes '?'. Bytes from 0x80 up, such as UTF-8
    // text, pass unchanged. For example, "trim\non" is shown as "trim?on".
    std::string shown = text;
    for (char& c : shown) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

}  // namespace

bool checkSends(const std::vector<std::string>& sends, std::string& error) {
    for (const std::string& text : sends) {
        // Each command is parsed into a copy of the current output state, so checking leaves the
        // real state unchanged. The first command that fails stops the check, and its text goes
        // into the error.
        OutputState scratch = outputState();
        // The initial kind only fills the out parameter; the parse decides the real value.
        OutputFrameKind kind = OutputFrameKind::TrimIndicator;
        if (!parseSendCommand(text, scratch, kind, error)) {
            error = "--send \"" + shownCommand(text) + "\": " + error;
            return false;
        }
    }
    return true;
}

// Expects commands that checkSends accepted, because the parse result is not checked here. Each
// command updates the real output state, and the frame for its kind is then sent and printed as
// hex.
void sendAll(const std::vector<std::string>& sends, bool json) {
    for (const std::string& text : sends) {
        OutputFrameKind kind = OutputFrameKind::TrimIndicator;
        std::string error;
        parseSendCommand(text, outputState(), kind, error);
        std::uint8_t frame[kOutputFrameSize] = {};
        buildOutputFrame(kind, frame);
        sendOutputFrame(kind);
        const std::string bytes =
            hexBytes(std::vector<std::uint8_t>(frame, frame + kOutputFrameSize));
        if (json) {
            JsonWriter line;
            line.beginObject().key("event").text("sent").key("command").text(text);
            line.key("frame").text(bytes).endObject();
            std::printf("%s\n", line.str().c_str());
        } else {
            std::printf("sent %s: %s\n", text.c_str(), bytes.c_str());
        }
    }
    std::fflush(stdout);
}

std::vector<OutputCheckStep> runTerminalOutputCheck() {
    OutputCheckIo io;
    // Reads up to 255 characters per call, so a longer line arrives over several reads. The
    // trailing CR and LF are stripped, so an answer ended with CRLF compares like one ended with
    // LF. It returns false at end of input, such as Ctrl+D.
    io.readLine = [](std::string& line) {
        line.clear();
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) {
            return false;
        }
        line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        return true;
    };
    // Flushed on every call, so a prompt without a line break shows before the program waits for
    // the answer.
    io.print = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    };
    io.send = [](OutputFrameKind kind) { return sendOutputFrame(kind); };
    return runOutputCheck(io);
}
