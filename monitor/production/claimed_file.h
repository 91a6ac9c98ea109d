// Files the station writes, claimed before the run and written only through the descriptor that
// claimed them, so nobody who shares the folder can turn a write elsewhere: a name is created
// only when nothing at all holds it (not even a dangling link), and a path the user names is
// replaced by renaming a claimed file over it, which replaces a link itself and never writes
// through it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A file this run created. It is removed again when it goes unless keep() was called.
class ClaimedFile {
  public:
    enum class Claim { Made, Taken, Failed };

    ClaimedFile() = default;
    ~ClaimedFile();
    ClaimedFile(const ClaimedFile&) = delete;
    ClaimedFile& operator=(const ClaimedFile&) = delete;
    ClaimedFile(ClaimedFile&& other) noexcept;
    ClaimedFile& operator=(ClaimedFile&& other) noexcept;

    // Creates path, only if no entry of that name exists (file, folder or link, dangling or
    // not: Taken), without following a link. Failed sets error to "cannot create the WHAT
    // PATH: REASON". A file already held is released first.
    Claim create(const std::string& path, const std::string& what, std::string& error);
    // Makes content the whole file, on disk before it returns.
    bool write(const std::string& content, std::string& error);
    // A stdio stream of its own onto the file, for writing as it goes; the caller closes it.
    std::FILE* stream(std::string& error);
    // Leaves the file at its name when this object goes.
    void keep() { keep_ = true; }
    // Closes the file; removes it unless kept.
    void release();
    // Syncs and closes the file without removing it; false with the reason.
    bool close(std::string& error);

    bool isOpen() const { return handle_ != kNoHandle; }
    const std::string& path() const { return path_; }

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    std::string path_;
    std::string what_;
    bool keep_ = false;
    int interruptSlot_ = -1;
};

// A file the user named (--report, --junit, --capture): a temporary file is claimed beside it
// and renamed over it once written, so the old file stays whole until the new one is, and a link
// planted at the name is replaced rather than followed. A link, folder or device already at the
// name is refused at the claim.
class ReplacedFile {
  public:
    // what names the file in messages ("JUnit file").
    bool claim(const std::string& target, const std::string& what, std::string& error);
    bool write(const std::string& content, std::string& error) {
        return temporary_.write(content, error);
    }
    std::FILE* stream(std::string& error) { return temporary_.stream(error); }
    // Renames the temporary file over the target; false with an error naming the target.
    bool commit(std::string& error);
    bool isClaimed() const { return temporary_.isOpen(); }
    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temporary_.path(); }

  private:
    ClaimedFile temporary_;
    std::string target_;
    std::string what_;
};

// A lock on a report folder, held while a run numbers its attempt and claims its names there:
// the file ".zr8-report-folder.lock" in the folder, made when missing, never through a link.
class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits up to a few seconds for the lock; false with an error naming the lock file.
    bool lock(const std::string& folder, std::string& error);
    void unlock();

  private:
    std::intptr_t handle_ = -1;
};

// From now on Ctrl+C and SIGTERM remove every claimed file not kept yet, then end the program
// as they would have. For the time before the watch, which installs its own handlers.
void removeClaimsOnInterrupt();
