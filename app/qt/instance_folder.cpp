// The single-instance guard's folder: the user's runtime folder or one of its own, checked.
#include "app/qt/instance_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Checks in order and gives the first reason found: lstat's error text (a missing path included),
// a symbolic link, not a folder, a foreign owner, then any group or other permission bit. lstat
// rather than stat means a link is judged as itself, never by what it points to.
std::string whyNotPrivate(const std::string& path, uid_t uid) {
    struct stat about {};
    if (::lstat(path.c_str(), &about) != 0) {
        return std::strerror(errno);
    }
    if (S_ISLNK(about.st_mode)) {
        return "it is a symbolic link";
    }
    if (!S_ISDIR(about.st_mode)) {
        return "it is not a folder";
    }
    if (about.st_uid != uid) {
        return "it belongs to user " + std::to_string(about.st_uid);
    }
    // Any group or other bit fails the check: a folder of mode 0755 returns "others may use it
    // (mode 0755, not 0700)".
    if ((about.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(about.st_mode & 07777));
        return std::string("others may use it (mode ") + mode + ", not 0700)";
    }
    return {};
}

InstanceFolder chooseInstanceFolder(const char* runtimeDir, const std::string& tempRoot,
                                    uid_t uid) {
    InstanceFolder chosen;
    // A null or empty value goes straight to the fallback with no note; a relative path is noted
    // and passed over.
    if (runtimeDir != nullptr && runtimeDir[0] != '\0') {
        const std::string why =
            runtimeDir[0] == '/' ? whyNotPrivate(runtimeDir, uid) : "it is not an absolute path";
        if (why.empty()) {
            chosen.path = runtimeDir;
            return chosen;
        }
        chosen.notes +=
            "XDG_RUNTIME_DIR " + std::string(runtimeDir) + " is passed over: " + why + "\n";
    }
    const std::string own = tempRoot + "/zr8-test-tool-" + std::to_string(uid);
    std::string why;
    // EEXIST lets a folder left by an earlier run through, but only to the same privacy check.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        why = std::strerror(errno);
    } else {
        why = whyNotPrivate(own, uid);
    }
    if (why.empty()) {
        chosen.path = own;
        return chosen;
    }
    // A name others can take in advance: rather than trust what they put there, run unguarded.
    chosen.notes += own + " cannot hold the single-copy guard: " + why +
                    "; starting without it (remove that folder to have the guard again)\n";
    // path stays empty here, and notes then tell of every folder passed over.
    return chosen;
}
