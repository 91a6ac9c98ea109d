// Claimed files: the portable part; the system calls are in claimed_file_posix.cpp and
// claimed_file_win32.cpp.
#include "monitor/production/claimed_file.h"

#include <chrono>
#include <random>
#include <utility>

#include "monitor/production/claimed_file_system.h"

namespace sys = claimed_file_system;

namespace {

// Handed to lockFile as its wait: 10000 ms.
constexpr int kLockWaitMs = 10000;

// The folder part of path with its separator ("" for a bare name), and the name.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    // "out/run.xml" gives folder "out/" and name "run.xml"; a bare name gives folder ""; a path
    // ending in a separator gives an empty name.
    const std::size_t cut = path.find_last_of("/\\");
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string randomTag() {
    // Seeded once, on the first call, from random_device and the steady clock.
    static std::mt19937_64 generator = [] {
        std::random_device device;
        const auto now =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seed{device(), device(), static_cast<unsigned>(now),
                           static_cast<unsigned>(now >> 32)};
        return std::mt19937_64(seed);
    }();
    static const char digits[] = "0123456789abcdef";
    std::uint64_t bits = generator();
    std::string tag;
    // 12 hex digits taken from the lowest 48 bits, lowest nibble first.
    for (int i = 0; i < 12; ++i) {
        tag += digits[bits & 15];
        bits >>= 4;
    }
    return tag;
}

}  // namespace

ClaimedFile::~ClaimedFile() {
    release();
}

// The members start at their defaults, so the release() inside the assignment does nothing here.
ClaimedFile::ClaimedFile(ClaimedFile&& other) noexcept {
    *this = std::move(other);
}

ClaimedFile& ClaimedFile::operator=(ClaimedFile&& other) noexcept {
    if (this != &other) {
        // The file this object holds goes first, which also removes its name unless it was kept.
        release();
        handle_ = std::exchange(other.handle_, kNoHandle);
        path_ = std::move(other.path_);
        what_ = std::move(other.what_);
        keep_ = std::exchange(other.keep_, false);
        // The source is left empty, so its destructor releases nothing.
        interruptSlot_ = std::exchange(other.interruptSlot_, -1);
    }
    return *this;
}

ClaimedFile::Claim ClaimedFile::create(const std::string& path, const std::string& what,
                                       std::string& error) {
    release();
    std::string reason;
    std::intptr_t handle = kNoHandle;
    const sys::Made made = sys::createNew(path, handle, reason);
    // Taken sets no error text, so a caller can simply try another name.
    if (made == sys::Made::Taken) {
        return Claim::Taken;
    }
    if (made == sys::Made::Failed) {
        error = "cannot create the " + what + " " + path + ": " + reason;
        return Claim::Failed;
    }
    handle_ = handle;
    path_ = path;
    what_ = what;
    keep_ = false;
    // Registering the path lets an interrupt remove the file while it has not been kept.
    interruptSlot_ = sys::watchForInterrupt(path);
    return Claim::Made;
}

bool ClaimedFile::write(const std::string& content, std::string& error) {
    std::string reason;
    if (!isOpen()) {
        error = "cannot write the " + what_ + " " + path_ + ": not open";
        return false;
    }
    if (!sys::rewrite(handle_, content, reason)) {
        error = "cannot write the " + what_ + " " + path_ + ": " + reason;
        return false;
    }
    return true;
}

std::FILE* ClaimedFile::stream(std::string& error) {
    // Preset so that a file that is not open reports "not open".
    std::string reason = "not open";
    std::FILE* file = isOpen() ? sys::duplicateStream(handle_, reason) : nullptr;
    if (file == nullptr) {
        error = "cannot write the " + what_ + " " + path_ + ": " + reason;
    }
    return file;
}

void ClaimedFile::release() {
    if (!isOpen()) {
        return;
    }
    sys::closeHandle(handle_);
    handle_ = kNoHandle;
    // The handle is closed before the name is removed.
    if (!keep_) {
        sys::removeName(path_);
    }
    sys::unwatchForInterrupt(interruptSlot_);
    interruptSlot_ = -1;
}

bool ClaimedFile::close(std::string& error) {
    if (!isOpen()) {
        return true;
    }
    std::string reason;
    const bool synced = sys::sync(handle_, reason);
    // keep_ is set before release() even when the sync failed, so the name stays;
    // ReplacedFile::commit() removes it in that case.
    keep_ = true;
    release();
    if (!synced) {
        error = "cannot write the " + what_ + " " + path_ + ": " + reason;
    }
    return synced;
}

bool ReplacedFile::claim(const std::string& target, const std::string& what, std::string& error) {
    target_ = target;
    what_ = what;
    switch (sys::entryAt(target)) {
        case sys::Entry::Link:
            error = "the " + what + " " + target +
                    " is a symbolic link; it is not followed: name the file itself or remove "
                    "the link";
            return false;
        case sys::Entry::Other:
            error = "the " + what + " " + target + " is not a regular file (a folder or a device)";
            return false;
        case sys::Entry::None:
        // A missing target or a regular file may be replaced; the other entry kinds were refused
        // above.
        case sys::Entry::File:
            break;
    }
    std::string reason;
    if (!sys::mayReplace(target, reason)) {
        error = "cannot replace the " + what + " " + target + ": " + reason;
        return false;
    }
    std::string folder;
    std::string name;
    splitPath(target, folder, name);
    if (name.empty()) {
        error = "cannot create the " + what + " " + target + ": no file name";
        return false;
    }
    for (int tries = 0; tries < 100; ++tries) {
        // A hidden name beside the target, e.g. "out/.run.xml.<12 hex digits>.part"; a Taken name
        // just means another try.
        const std::string temporary = folder + "." + name + "." + randomTag() + ".part";
        std::string failure;
        switch (temporary_.create(temporary, what, failure)) {
            case ClaimedFile::Claim::Made:
                return true;
            case ClaimedFile::Claim::Failed:
                // The user named the target, not the temporary file: say the target.
                error = "cannot create the " + what + " " + target +
                        failure.substr(failure.rfind(": "));
                return false;
            case ClaimedFile::Claim::Taken:
                break;
        }
    }
    error = "cannot create the " + what + " " + target + ": no free temporary name beside it";
    return false;
}

bool ReplacedFile::commit(std::string& error) {
    // The path is taken before close() so the temporary name can still be removed if a step fails.
    const std::string temporary = temporary_.path();
    if (!temporary_.close(error)) {
        sys::removeName(temporary);
        return false;
    }
    std::string reason;
    if (!sys::replace(temporary, target_, reason)) {
        // The temporary file is removed when the rename fails, and the error names the target.
        sys::removeName(temporary);
        error = "cannot write the " + what_ + " " + target_ + ": " + reason;
        return false;
    }
    return true;
}

FolderLock::~FolderLock() {
    unlock();
}

bool FolderLock::lock(const std::string& folder, std::string& error) {
    unlock();
    // The lock file always sits directly inside the folder that is named.
    const std::string path = folder + "/.zr8-report-folder.lock";
    std::string reason;
    if (!sys::lockFile(path, kLockWaitMs, handle_, reason)) {
        // Reset so that unlock() and the destructor do nothing after a failed attempt.
        handle_ = -1;
        error = "cannot use the report folder " + folder + ": " + reason + " (its lock file " +
                path + ")";
        return false;
    }
    return true;
}

void FolderLock::unlock() {
    // Only a held lock is unlocked; calling this again is harmless.
    if (handle_ != -1) {
        sys::unlockFile(handle_);
        handle_ = -1;
    }
}

void removeClaimsOnInterrupt() {
    sys::installInterruptRemoval();
}
