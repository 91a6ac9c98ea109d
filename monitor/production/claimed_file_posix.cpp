// Claimed files on POSIX: O_EXCL|O_NOFOLLOW creation, pwrite/ftruncate/fsync through the
// descriptor, rename(), flock() on the folder's lock file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "monitor/production/claimed_file_system.h"

namespace claimed_file_system {

namespace {

// Maps an errno value to its system message; a zero code is reported as EIO's message, so a reason
// never reads as success.
std::string reasonOf(int code) {
    return std::strerror(code != 0 ? code : EIO);
}

}  // namespace

// O_EXCL makes the open fail with EEXIST when any entry already has the name, a symbolic link
// included. Such a name comes back as Taken rather than being opened, and every other error comes
// back as Failed with its reason.
Made createNew(const std::string& path, std::intptr_t& handle, std::string& reason) {
    const int file =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0) {
        if (errno == EEXIST) {
            return Made::Taken;
        }
        reason = reasonOf(errno);
        return Made::Failed;
    }
    handle = file;
    return Made::Yes;
}

bool rewrite(std::intptr_t handle, const std::string& content, std::string& reason) {
    const int file = static_cast<int>(handle);
    // Truncating first and then writing at explicit offsets from 0 makes the file end exactly
    // where content ends, whatever it held before. pwrite neither uses nor moves the descriptor's
    // shared offset, which a stream from duplicateStream also uses.
    if (::ftruncate(file, 0) != 0) {
        reason = reasonOf(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote =
            ::pwrite(file, content.data() + done, content.size() - done, static_cast<off_t>(done));
        // An interrupted write is retried from the same offset. A short write only advances done:
        // with 10 bytes and 4 written, the next call writes 6 bytes at offset 4.
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes would make no progress and loop forever, so it is reported as
        // ENOSPC.
        if (wrote <= 0) {
            reason = reasonOf(wrote < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return sync(handle, reason);
}

bool sync(std::intptr_t handle, std::string& reason) {
    // EINVAL means the descriptor does not support syncing, so it counts as success; any other
    // error fails.
    if (::fsync(static_cast<int>(handle)) != 0 && errno != EINVAL) {
        reason = reasonOf(errno);
        return false;
    }
    return true;
}

std::FILE* duplicateStream(std::intptr_t handle, std::string& reason) {
    // The copy gets its own descriptor number but shares the open file, so closing the stream
    // leaves handle open. On failure a copy that was made is closed again.
    const int copy = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
    std::FILE* file = copy < 0 ? nullptr : ::fdopen(copy, "wb");
    if (file == nullptr) {
        reason = reasonOf(errno);
        if (copy >= 0) {
            ::close(copy);
        }
    }
    return file;
}

void closeHandle(std::intptr_t handle) {
    ::close(static_cast<int>(handle));
}

void removeName(const std::string& path) {
    ::unlink(path.c_str());
}

bool replace(const std::string& from, const std::string& to, std::string& reason) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        reason = reasonOf(errno);
        return false;
    }
    return true;
}

Entry entryAt(const std::string& path) {
    struct stat status;
    // lstat does not follow a link at the last component, so a symbolic link reads as Link rather
    // than as what it points to. Any failure, not only a missing name, reads as None.
    if (::lstat(path.c_str(), &status) != 0) {
        return Entry::None;
    }
    if (S_ISLNK(status.st_mode)) {
        return Entry::Link;
    }
    return S_ISREG(status.st_mode) ? Entry::File : Entry::Other;
}

bool mayReplace(const std::string& path, std::string& reason) {
    struct stat file;
    struct stat folder;
    // The parent folder is everything before the last slash: "out/r.json" gives "out", "/r.json"
    // gives "/" and "r.json" gives ".".
    const std::size_t cut = path.find_last_of('/');
    const std::string parent = cut == std::string::npos ? std::string(".")
                               : cut == 0               ? std::string("/")
                                                        : path.substr(0, cut);
    if (::lstat(path.c_str(), &file) != 0 || ::stat(parent.c_str(), &folder) != 0) {
        return true;  // nothing there (yet): the claim says what is wrong with the folder
    }
    const uid_t me = ::geteuid();
    // In a folder with the sticky bit, only the file's owner, the folder's owner or root may
    // rename over the file. This refuses the case up front with a readable reason.
    if ((folder.st_mode & S_ISVTX) != 0 && file.st_uid != me && folder.st_uid != me && me != 0) {
        reason = "it belongs to another user, and its folder lets only a file's owner replace it";
        return false;
    }
    return true;
}

bool readRegularFile(const std::string& path, std::size_t limit, std::string& text) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOFOLLOW makes the open
    // fail when the last component is a link.
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    struct stat status;
    // The type and size come from fstat on the open descriptor, so they describe the file that is
    // actually read. The loop checks the limit again because the file can grow while it is being
    // read.
    bool read = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                static_cast<std::uint64_t>(status.st_size) <= limit;
    text.clear();
    char buffer[65536];
    while (read) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // got == 0 (end of file) is the only way read stays true. An error, or a total that would
        // pass limit, ends with false, and text then holds what was read so far.
        if (got <= 0 || text.size() + static_cast<std::size_t>(got) > limit) {
            read = got == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(file);
    return read;
}

bool lockFile(const std::string& path, int waitMs, std::intptr_t& handle, std::string& reason) {
    // Open before create: a lock file that another user made is opened, not re-created (which
    // protected_regular refuses in a shared sticky folder). O_NONBLOCK: a FIFO put there does
    // not hang the open.
    int file = -1;
    // Each round retries when the name vanished before the open (ENOENT) or appeared before the
    // exclusive create (EEXIST), for at most 10 rounds; any other error ends at once.
    for (int tries = 0; tries < 10 && file < 0; ++tries) {
        file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0 && errno == ENOENT) {
            file = ::open(path.c_str(),
                          O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
            // Readable by everyone whatever the umask: the others who share the folder open it
            // to take the lock.
            if (file >= 0) {
                ::fchmod(file, 0644);
            }
        }
        if (file < 0 && errno != ENOENT && errno != EEXIST) {
            // ELOOP is what O_NOFOLLOW gives when the last component is a symbolic link.
            reason = errno == ELOOP ? "it is a symbolic link" : reasonOf(errno);
            return false;
        }
    }
    if (file < 0) {
        reason = "it keeps appearing and disappearing";
        return false;
    }
    struct stat status;
    // Checking the opened descriptor refuses a directory or device at the name before any lock is
    // taken.
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        reason = "it is not a regular file";
        return false;
    }
    // The lock is tried every 5 ms without blocking, and EINTR also retries. waitMs 12 gives tries
    // at 0, 5, 10 and 15 ms; waitMs 0 gives a single try.
    for (int waited = 0;; waited += 5) {
        if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
            handle = file;
            return true;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) {
            reason = errno == EWOULDBLOCK ? "another run holds it" : reasonOf(errno);
            ::close(file);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// flock belongs to the open file, which a duplicate descriptor shares, so the lock is released
// explicitly before the close.
void unlockFile(std::intptr_t handle) {
    ::flock(static_cast<int>(handle), LOCK_UN);
    ::close(static_cast<int>(handle));
}

namespace {

// Fixed storage that the handler reads without touching the heap: up to 8 paths of fewer than 4096
// bytes, with interruptUsed marking which slots hold one.
constexpr int kSlots = 8;
constexpr std::size_t kPathRoom = 4096;
char interruptPaths[kSlots][kPathRoom];
volatile std::sig_atomic_t interruptUsed[kSlots];

// Unlinks every watched path, then restores the default action and raises the signal again, so the
// process still ends by that signal.
void removeAndEnd(int signal) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (interruptUsed[slot] != 0) {
            ::unlink(interruptPaths[slot]);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

int watchForInterrupt(const std::string& path) {
    if (path.size() >= kPathRoom) {
        return -1;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        if (interruptUsed[slot] == 0) {
            // The path is copied with its terminator. A path of 4096 bytes or more, or a ninth
            // path while eight are watched, gets -1 and is not removed on interrupt.
            std::memcpy(interruptPaths[slot], path.c_str(), path.size() + 1);
            interruptUsed[slot] = 1;
            return slot;
        }
    }
    return -1;
}

// Out-of-range slots, such as the -1 of a failed watch, are ignored, so watchForInterrupt's result
// can be passed back as it is.
void unwatchForInterrupt(int slot) {
    if (slot >= 0 && slot < kSlots) {
        interruptUsed[slot] = 0;
    }
}

// Until this runs, SIGINT and SIGTERM end the process without removing the watched paths.
void installInterruptRemoval() {
    std::signal(SIGINT, removeAndEnd);
    std::signal(SIGTERM, removeAndEnd);
}

}  // namespace claimed_file_system
