// CaptureReader: checks the magic, then hands out one chunk at a time, each checked against the
// file's end, its length field and the time of the one before.
#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"

// Returns false on a null pointer or on fewer than kCaptureMagicSize bytes, and compares only the
// first kCaptureMagicSize bytes. When start passes the fread count, a file shorter than the magic
// therefore reads as "not a capture file".
bool startsWithCaptureMagic(const std::uint8_t* bytes, std::size_t length) {
    return bytes != nullptr && length >= kCaptureMagicSize &&
           std::memcmp(bytes, kCaptureMagic, kCaptureMagicSize) == 0;
}

// Goes through close, so the FILE is closed only when open created it (owned_). A stream given to
// openStream or openStreamAfterMagic is left open.
CaptureReader::~CaptureReader() {
    close();
}

bool CaptureReader::open(const std::string& path, std::string& error) {
    // Drops any file from before so that offset, time and sticky failure start fresh. errno is
    // cleared so a failing fopen reports its own code, with EIO when fopen sets none.
    close();
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": cannot open: " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return start(file, true, path, error);
}

// The caller keeps ownership: start records owned as false, so close clears file_ without calling
// fclose.
bool CaptureReader::openStream(std::FILE* file, std::string& error, const std::string& name) {
    close();
    if (file == nullptr) {
        error = name + ": not open";
        return false;
    }
    return start(file, false, name, error);
}

// Reads and checks nothing. The caller must already have consumed exactly kCaptureMagicSize bytes
// from the stream, or the chunk offsets in error messages are wrong. close has just set owned_ to
// false, so the stream is never closed here.
void CaptureReader::openStreamAfterMagic(std::FILE* file, const std::string& name) {
    close();
    file_ = file;
    name_ = name;
    offset_ = kCaptureMagicSize;
}

bool CaptureReader::start(std::FILE* file, bool owned, const std::string& name,
                          std::string& error) {
    // file_ and owned_ are stored before the magic is read so that the close on failure fcloses a
    // file that open created.
    file_ = file;
    owned_ = owned;
    name_ = name;
    std::uint8_t magic[kCaptureMagicSize];
    errno = 0;
    const std::size_t count = std::fread(magic, 1, sizeof magic, file_);
    std::string reason;
    // A short read with the stream's error flag set is a read failure. A short read at end of file
    // falls through to the magic check, which rejects it because count is below the magic size.
    if (count < sizeof magic && std::ferror(file_) != 0) {
        reason = readFailure(count);
    } else if (!startsWithCaptureMagic(magic, count)) {
        reason = "not a capture file (no ZR8CAP01 at offset 0)";
    }
    if (!reason.empty()) {
        error = name_ + ": " + reason;
        // close also clears failure_ and resets offset_, leaving the reader not open; next then
        // reports "capture: not open".
        close();
        return false;
    }
    // offset_ is the absolute byte position of the next chunk header, used only in error messages.
    offset_ = kCaptureMagicSize;
    return true;
}

void CaptureReader::close() {
    // name_ is not cleared, so a later fail still prefixes the last name.
    if (owned_ && file_ != nullptr) {
        std::fclose(file_);
    }
    file_ = nullptr;
    owned_ = false;
    offset_ = 0;
    lastMicroseconds_ = 0;
    ended_ = false;
    failure_.clear();
}

CaptureStep CaptureReader::next(CaptureChunk& chunk, std::string& error) {
    // A failure is sticky: once fail has stored a reason, every call returns it without reading
    // until close or a new open.
    if (!failure_.empty()) {
        error = failure_;
        return CaptureStep::Failed;
    }
    if (ended_) {
        return CaptureStep::End;
    }
    if (file_ == nullptr) {
        error = "capture: not open";
        return CaptureStep::Failed;
    }

    std::uint8_t header[kCaptureChunkHeaderSize];
    errno = 0;
    const std::size_t headerCount = std::fread(header, 1, sizeof header, file_);
    // Zero header bytes at a chunk boundary is a clean end. Any partial header is an error; for
    // example, 4 bytes left at offset_ gives "chunk header cut off".
    if (headerCount < sizeof header) {
        if (std::ferror(file_) != 0) {
            return fail(readFailure(offset_ + headerCount), error);
        }
        if (headerCount == 0) {
            ended_ = true;
            return CaptureStep::End;
        }
        return fail("chunk header cut off at offset " + std::to_string(offset_), error);
    }
    std::uint64_t microseconds = 0;
    // Bytes 0 to 7 hold the time least significant byte first. The loop starts at byte 7 and
    // shifts it up, so header[0] lands lowest: bytes 10 27 00 00 00 00 00 00 (hex) give 0x2710 =
    // 10000 us.
    for (int i = 7; i >= 0; --i) {
        microseconds = (microseconds << 8) | header[i];
    }
    // Bytes 8 and 9 hold the length, low byte first, so it is at most 65535; bytes 00 01 give 256.
    const std::uint32_t length = header[8] | static_cast<std::uint32_t>(header[9]) << 8;
    if (microseconds > kCaptureMaxMicroseconds) {
        return fail("time out of range at offset " + std::to_string(offset_) + " (" +
                        std::to_string(microseconds) + " us, at most " +
                        std::to_string(kCaptureMaxMicroseconds) + ")",
                    error);
    }
    // Equal times pass, so several chunks may share one time. lastMicroseconds_ starts at 0 after
    // close.
    if (microseconds < lastMicroseconds_) {
        return fail("time goes back at offset " + std::to_string(offset_) + " (" +
                        std::to_string(microseconds) + " us after " +
                        std::to_string(lastMicroseconds_) + " us)",
                    error);
    }
    // A length field of 0 marks a link record, not an empty chunk; the kind byte follows the
    // header.
    if (length == 0) {
        return nextLinkRecord(microseconds, chunk, error);
    }

    // On a short read the chunk keeps the partial bytes but Failed is returned. offset_ and
    // lastMicroseconds_ move only after the whole payload is read.
    chunk.bytes.resize(length);
    errno = 0;
    const std::size_t count = std::fread(chunk.bytes.data(), 1, length, file_);
    if (count < length) {
        if (std::ferror(file_) != 0) {
            return fail(readFailure(offset_ + kCaptureChunkHeaderSize + count), error);
        }
        return fail("chunk at offset " + std::to_string(offset_) + " says " +
                        std::to_string(length) + " bytes but the file ends after " +
                        std::to_string(count),
                    error);
    }
    chunk.microseconds = microseconds;
    chunk.link = CaptureLinkEvent::None;
    lastMicroseconds_ = microseconds;
    // For example, a 256-byte chunk at offset_ moves offset_ on by kCaptureChunkHeaderSize + 256.
    offset_ += kCaptureChunkHeaderSize + length;
    return CaptureStep::Chunk;
}

CaptureStep CaptureReader::nextLinkRecord(std::uint64_t microseconds, CaptureChunk& chunk,
                                          std::string& error) {
    std::uint8_t kind = 0;
    errno = 0;
    // Reads the one kind byte after the header that next has already consumed.
    if (std::fread(&kind, 1, 1, file_) != 1) {
        if (std::ferror(file_) != 0) {
            // The reported position is that of the kind byte, just past the header.
            return fail(readFailure(offset_ + kCaptureChunkHeaderSize), error);
        }
        return fail("link record at offset " + std::to_string(offset_) + " cut off", error);
    }
    // Only Lost and Restored are accepted; None or any other byte fails the file.
    if (kind != static_cast<std::uint8_t>(CaptureLinkEvent::Lost) &&
        kind != static_cast<std::uint8_t>(CaptureLinkEvent::Restored)) {
        return fail("chunk at offset " + std::to_string(offset_) +
                        " has length 0 and no known link record kind (" + std::to_string(kind) +
                        ")",
                    error);
    }
    chunk.microseconds = microseconds;
    // Clears a payload left from an earlier data chunk in a reused CaptureChunk, so a link record
    // never carries bytes.
    chunk.bytes.clear();
    chunk.link = static_cast<CaptureLinkEvent>(kind);
    lastMicroseconds_ = microseconds;
    offset_ += kCaptureLinkRecordSize;
    return CaptureStep::Chunk;
}

// Stores the reason prefixed with name_ in failure_, which makes every later next return it.
CaptureStep CaptureReader::fail(const std::string& reason, std::string& error) {
    failure_ = name_ + ": " + reason;
    error = failure_;
    return CaptureStep::Failed;
}

// `at` is the absolute offset where the read stopped. For example, offset_ + headerCount for a
// header cut short by an error. Callers clear errno before the read, and EIO stands in when fread
// set none.
std::string CaptureReader::readFailure(std::uint64_t at) const {
    const int code = errno != 0 ? errno : EIO;
    return "cannot read at offset " + std::to_string(at) + ": " + std::strerror(code);
}
