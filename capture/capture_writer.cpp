// CaptureWriter: the magic, then one chunk per read, each flushed before append returns.
#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"

namespace {

// Reads errno at the time of the call. Each caller clears errno just before the failing call so
// that an older code is not reported.
std::string systemReason(const char* what) {
    const int code = errno != 0 ? errno : EIO;
    return std::string(what) + ": " + std::strerror(code);
}

}  // namespace

// Flushes and closes any open file, so buffered chunks are written; errors have nowhere to go and
// are dropped.
CaptureWriter::~CaptureWriter() {
    std::string ignored;
    close(ignored);
}

bool CaptureWriter::open(const std::string& path, std::string& error) {
    // If closing the previous file fails (including a stored failure), open returns that reason.
    // That file is closed anyway, so a second open proceeds.
    if (!close(error)) {
        return false;
    }
    errno = 0;
    // "wb" truncates an existing file.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": " + systemReason("cannot create");
        return false;
    }
    return start(file, path, error);
}

bool CaptureWriter::openStream(std::FILE* file, const std::string& name, std::string& error) {
    // The writer takes the stream in every case. It is fclosed here when the previous close fails,
    // and later by close or by a failing start.
    if (!close(error)) {
        std::fclose(file);
        return false;
    }
    return start(file, name, error);
}

bool CaptureWriter::start(std::FILE* file, const std::string& name, std::string& error) {
    // failure_ and the time are reset so the new file starts with no sticky failure and accepts
    // any time from 0.
    file_ = file;
    path_ = name;
    failure_.clear();
    lastMicroseconds_ = 0;
    errno = 0;
    // The magic is flushed at once so an unwritable target is reported by open and not by the
    // first append. On failure file_ is null, so writable then answers "not open".
    if (std::fwrite(kCaptureMagic, 1, kCaptureMagicSize, file_) != kCaptureMagicSize ||
        std::fflush(file_) != 0) {
        error = name + ": " + systemReason("cannot write");
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

bool CaptureWriter::append(std::uint64_t microseconds, const std::uint8_t* bytes,
                           std::uint32_t length, std::string& error) {
    if (!writable(error)) {
        return false;
    }
    // Nothing is written for an empty payload. The reader takes a 0 length field as a link record,
    // so such a chunk could not be written as data. The time is not checked either.
    if (length == 0) {
        return true;
    }
    // This and advanceTime's errors are not sticky: no data was written, and the next append may
    // succeed.
    if (bytes == nullptr) {
        error = path_ + ": no bytes given for a chunk of " + std::to_string(length);
        return false;
    }
    // The time is checked and recorded once for the whole payload, before any piece is written.
    if (!advanceTime(microseconds, "chunk", error)) {
        return false;
    }
    // The length field holds 16 bits, so a longer payload goes out as several chunks with the same
    // time, which the reader accepts because equal times pass. For example, 2 *
    // kCaptureMaxChunkLength + 1 bytes become three chunks, the last of 1 byte.
    while (length > 0) {
        const std::uint32_t piece =
            length < kCaptureMaxChunkLength ? length : kCaptureMaxChunkLength;
        if (!writeChunk(microseconds, bytes, piece, error)) {
            return false;
        }
        bytes += piece;
        length -= piece;
    }
    errno = 0;
    // One flush after all pieces, so append returns only after the whole payload has left the
    // stdio buffer.
    if (std::fflush(file_) != 0) {
        return fail(systemReason("cannot write"), error);
    }
    return true;
}

bool CaptureWriter::appendLinkEvent(std::uint64_t microseconds, CaptureLinkEvent event,
                                    std::string& error) {
    if (!writable(error)) {
        return false;
    }
    if (event == CaptureLinkEvent::None) {
        return true;
    }
    if (!advanceTime(microseconds, "link record", error)) {
        return false;
    }
    // Zero-filled so the two length bytes after the time are 0, which the reader takes as a link
    // record, with the kind byte just after the header.
    std::uint8_t record[kCaptureLinkRecordSize] = {};
    for (int i = 0; i < 8; ++i) {
        record[i] = static_cast<std::uint8_t>(microseconds >> (8 * i));
    }
    record[kCaptureChunkHeaderSize] = static_cast<std::uint8_t>(event);  // length 0, then kind
    errno = 0;
    if (std::fwrite(record, 1, sizeof record, file_) != sizeof record || std::fflush(file_) != 0) {
        return fail(systemReason("cannot write"), error);
    }
    return true;
}

bool CaptureWriter::writable(std::string& error) const {
    // "Not open" is checked first, so after a failed start the answer is "not open" and not an
    // older failure.
    if (file_ == nullptr) {
        error = "capture: not open";
        return false;
    }
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    return true;
}

// Holds the same rules the reader checks: at most kCaptureMaxMicroseconds, and never earlier than
// the last time written (equal passes). A rejection leaves lastMicroseconds_ unchanged.
bool CaptureWriter::advanceTime(std::uint64_t microseconds, const char* what, std::string& error) {
    if (microseconds > kCaptureMaxMicroseconds) {
        error = path_ + ": time out of range (" + std::to_string(microseconds) + " us, at most " +
                std::to_string(kCaptureMaxMicroseconds) + "), " + what + " not written";
        return false;
    }
    if (microseconds < lastMicroseconds_) {
        error = path_ + ": time goes back (" + std::to_string(microseconds) + " us after " +
                std::to_string(lastMicroseconds_) + " us), " + what + " not written";
        return false;
    }
    lastMicroseconds_ = microseconds;
    return true;
}

bool CaptureWriter::writeChunk(std::uint64_t microseconds, const std::uint8_t* bytes,
                               std::uint32_t length, std::string& error) {
    // The same layout the reader decodes: 8 time bytes low byte first, then the length low byte
    // first. Only the low 16 bits of length are kept, so append caps each piece at
    // kCaptureMaxChunkLength. There is no flush here; append flushes after the last piece.
    std::uint8_t header[kCaptureChunkHeaderSize];
    for (int i = 0; i < 8; ++i) {
        header[i] = static_cast<std::uint8_t>(microseconds >> (8 * i));
    }
    header[8] = static_cast<std::uint8_t>(length);
    header[9] = static_cast<std::uint8_t>(length >> 8);
    errno = 0;
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header ||
        std::fwrite(bytes, 1, length, file_) != length) {
        return fail(systemReason("cannot write"), error);
    }
    return true;
}

bool CaptureWriter::close(std::string& error) {
    if (file_ == nullptr) {
        return true;
    }
    errno = 0;
    // Flushes and closes even after a stored failure, so the FILE is always released. errno is
    // cleared before each call so each reason carries its own code.
    const bool flushed = std::fflush(file_) == 0;
    const std::string flushReason = flushed ? std::string() : systemReason("cannot write");
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    const std::string closeReason = closed ? std::string() : systemReason("cannot close");
    // file_ is cleared whatever happened, so a second close returns true.
    file_ = nullptr;
    // A stored failure is reported ahead of flush or close errors, and a flush error ahead of a
    // close error. failure_ stays set until start clears it.
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    if (!flushed || !closed) {
        error = path_ + ": " + (!flushed ? flushReason : closeReason);
        return false;
    }
    return true;
}

// Makes the failure sticky: writable then refuses append and appendLinkEvent with this reason
// until start runs again.
bool CaptureWriter::fail(const std::string& reason, std::string& error) {
    failure_ = path_ + ": " + reason;
    error = failure_;
    return false;
}
