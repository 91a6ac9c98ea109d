// POSIX: the results store's programs are Linux programs.
#include "results/report_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool listReportFiles(const std::string& folder, const std::string& suffix,
                     std::vector<std::string>& names, std::string& error) {
    names.clear();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = "cannot read the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // A name must be longer than the suffix, so a file named just ".json" is skipped.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        struct stat info {};
        // A symbolic link is not listed, even one that points at a regular file.
        if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    // Sorted by bytes, so the order never depends on the order readdir returns.
    std::sort(names.begin(), names.end());
    return true;
}

bool readReportFile(const std::string& path, std::size_t limit, std::string& text,
                    std::string& error) {
    // O_NONBLOCK: a FIFO put in the folder must not hang the reader; it is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "not a regular file";
        return false;
    }
    text.clear();
    char buffer[65536];
    // Reading stops once more than limit bytes are held, and at most limit + 1 are kept, so the
    // caller can tell an oversized file from one exactly at the limit: with limit 100, a
    // 200000-byte file stops after the first 65536-byte read and is cut to 101 bytes.
    while (text.size() <= limit) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    if (text.size() > limit + 1) {
        text.resize(limit + 1);
    }
    return true;
}

bool makeFolders(const std::string& folder, std::string& error) {
    std::string path;
    std::size_t at = 0;
    while (at != std::string::npos) {
        // Creates each prefix ending before a slash, then the whole path: "a/b" makes "a", then
        // "a/b". Folders that already exist are accepted; the stat below rejects a path whose last
        // part is not a folder.
        at = folder.find('/', at + 1);
        path = folder.substr(0, at);
        if (path.empty()) {
            continue;
        }
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "cannot use the folder " + folder + ": not a folder";
        return false;
    }
    return true;
}
