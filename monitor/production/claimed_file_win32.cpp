// Claimed files on Windows: CreateFileW CREATE_NEW (which fails on any existing name, link or
// not), writing through that handle, MoveFileExW to replace, LockFileEx on the folder's lock
// file.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <filesystem>

#include "monitor/production/claimed_file_system.h"
#include "text/win32_error_text.h"

namespace claimed_file_system {

namespace {

// Wide form of path for the W functions, built through std::filesystem::path.
std::wstring wide(const std::string& path) {
    return std::filesystem::path(path).wstring();
}

// Handles cross the shared interface as intptr_t; this casts one back to a HANDLE.
HANDLE asHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// CREATE_NEW fails when any entry has the name, and FILE_FLAG_OPEN_REPARSE_POINT keeps a link from
// being followed; both exists codes come back as Taken. The sharing lets others read, delete or
// rename the file while it is open, but not write to it.
Made createNew(const std::string& path, std::intptr_t& handle, std::string& reason) {
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            return Made::Taken;
        }
        reason = win32ErrorText(code);
        return Made::Failed;
    }
    handle = reinterpret_cast<std::intptr_t>(file);
    return Made::Yes;
}

bool rewrite(std::intptr_t handle, const std::string& content, std::string& reason) {
    const HANDLE file = asHandle(handle);
    LARGE_INTEGER start;
    start.QuadPart = 0;
    // Moving to offset 0 and setting the end there empties the file. The writes that follow then
    // start from the beginning through the handle's own position.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        reason = win32ErrorText(GetLastError());
        return false;
    }
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t left = content.size() - done;
        // WriteFile takes a DWORD count, so content goes out in pieces of at most 0x10000000 bytes
        // (256 MiB). For example, 300 MiB is written as 256 MiB and then 44 MiB, and a short write
        // only makes the next piece start later.
        const DWORD piece = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
        DWORD wrote = 0;
        // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
        if (!WriteFile(file, content.data() + done, piece, &wrote, nullptr) || wrote == 0) {
            reason = win32ErrorText(GetLastError());
            return false;
        }
        done += wrote;
    }
    return sync(handle, reason);
}

bool sync(std::intptr_t handle, std::string& reason) {
    if (!FlushFileBuffers(asHandle(handle))) {
        reason = win32ErrorText(GetLastError());
        return false;
    }
    return true;
}

std::FILE* duplicateStream(std::intptr_t handle, std::string& reason) {
    HANDLE copy = nullptr;
    // The duplicate shares the file and its position with handle but is closed on its own, so
    // closing the stream leaves the claim's handle open.
    if (!DuplicateHandle(GetCurrentProcess(), asHandle(handle), GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
        reason = win32ErrorText(GetLastError());
        return nullptr;
    }
    // Once _open_osfhandle succeeds, the descriptor owns copy, so from here on only the descriptor
    // is closed.
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(copy), _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(copy);
        reason = "no descriptor for the file";
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        _close(descriptor);
        reason = "no stream for the file";
    }
    return file;
}

void closeHandle(std::intptr_t handle) {
    CloseHandle(asHandle(handle));
}

void removeName(const std::string& path) {
    DeleteFileW(wide(path).c_str());
}

// MOVEFILE_WRITE_THROUGH returns only after the move is flushed to disk, and
// MOVEFILE_REPLACE_EXISTING lets from take the place of an existing entry at to.
bool replace(const std::string& from, const std::string& to, std::string& reason) {
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = win32ErrorText(GetLastError());
        return false;
    }
    return true;
}

Entry entryAt(const std::string& path) {
    // These are the attributes of the entry itself. A reparse point reads as Link, a directory as
    // Other and anything else as File; a failed query reads as None.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Entry::None;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Entry::Link;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Entry::Other : Entry::File;
}

bool mayReplace(const std::string&, std::string&) {
    return true;  // the rename's own answer says it at the end
}

bool readRegularFile(const std::string& path, std::size_t limit, std::string& text) {
    const HANDLE file = CreateFileW(
        wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    LARGE_INTEGER size;
    // Links, directories, anything that is not a disk file (a pipe, a console) and files larger
    // than limit are all refused before any byte is read.
    bool read = GetFileInformationByHandle(file, &information) &&
                (information.dwFileAttributes &
                 (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
                GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
                static_cast<unsigned long long>(size.QuadPart) <= limit;
    text.clear();
    char buffer[65536];
    while (read) {
        DWORD got = 0;
        // A read that would take text past limit fails the whole read, since the file can grow
        // after the size check. A successful read of zero bytes is end of file and leaves read
        // true.
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr) || text.size() + got > limit) {
            read = false;
            break;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, got);
    }
    CloseHandle(file);
    return read;
}

bool lockFile(const std::string& path, int waitMs, std::intptr_t& handle, std::string& reason) {
    // OPEN_ALWAYS opens a lock file that another run made, or creates it, in one call.
    // FILE_SHARE_WRITE and FILE_SHARE_DELETE let other runs open it at the same time.
    const HANDLE file = CreateFileW(
        wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = win32ErrorText(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    // A reparse point or directory at the name is refused before any lock is tried.
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(file);
        reason = "it is not a regular file";
        return false;
    }
    // The lock is tried every 5 ms without blocking: waitMs 12 gives tries at 0, 5, 10 and 15 ms.
    // Only ERROR_LOCK_VIOLATION, another holder, is waited on; any other error ends at once.
    for (int waited = 0;; waited += 5) {
        OVERLAPPED whole = {};
        // The zeroed OVERLAPPED places the range at offset 0, and the range is one byte long.
        // Every caller of lockFile asks for that same byte, so only one holds it at a time.
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &whole)) {
            handle = reinterpret_cast<std::intptr_t>(file);
            return true;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_LOCK_VIOLATION || waited >= waitMs) {
            reason = code == ERROR_LOCK_VIOLATION ? "another run holds it" : win32ErrorText(code);
            CloseHandle(file);
            return false;
        }
        Sleep(5);
    }
}

void unlockFile(std::intptr_t handle) {
    // Releases the same one-byte range at offset 0 that lockFile took, then closes the handle.
    OVERLAPPED whole = {};
    UnlockFileEx(asHandle(handle), 0, 1, 0, &whole);
    CloseHandle(asHandle(handle));
}

namespace {

// Fixed storage that the handler reads directly: up to 8 paths of fewer than 1024 UTF-16 units
// each.
constexpr int kSlots = 8;
constexpr std::size_t kPathRoom = 1024;
wchar_t interruptPaths[kSlots][kPathRoom];
volatile std::sig_atomic_t interruptUsed[kSlots];

// The C runtime runs this on a thread of its own, so the system calls are safe here.
void removeAndEnd(int signal) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (interruptUsed[slot] != 0) {
            DeleteFileW(interruptPaths[slot]);
        }
    }
    // Restores the default action and raises the signal again, so the process ends by that signal
    // once the files are gone.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

int watchForInterrupt(const std::string& path) {
    // The limit applies to the converted wide name, since that is what gets stored, and one unit
    // is kept for the terminator.
    const std::wstring name = wide(path);
    if (name.size() >= kPathRoom) {
        return -1;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        if (interruptUsed[slot] == 0) {
            // copy adds no terminator, so one is written just after the name.
            name.copy(interruptPaths[slot], name.size());
            interruptPaths[slot][name.size()] = L'\0';
            interruptUsed[slot] = 1;
            return slot;
        }
    }
    return -1;
}

void unwatchForInterrupt(int slot) {
    if (slot >= 0 && slot < kSlots) {
        interruptUsed[slot] = 0;
    }
}

void installInterruptRemoval() {
    // Without this call, paths stay in the table but nothing removes them on Ctrl+C or SIGTERM.
    std::signal(SIGINT, removeAndEnd);
    std::signal(SIGTERM, removeAndEnd);
}

}  // namespace claimed_file_system
