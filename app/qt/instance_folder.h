// Where the single-instance guard keeps its lock and socket: a folder that only this user can
// write. In a folder others can write (the shared temporary folder) another local user could
// plant a lock that keeps the program from ever starting, so the guard never lies there.
#pragma once

#include <sys/types.h>

#include <string>

struct InstanceFolder {
    std::string path;   // empty: no private folder to be had; the program runs without the guard
    std::string notes;  // lines for standard error, each ending in '\n'; empty when all is well
};

// The user's runtime folder (runtimeDir, XDG_RUNTIME_DIR's value, may be null) when it is
// private to uid; else tempRoot/zr8-test-tool-<uid>, made with mode 0700 when it is not there,
// when that is private to uid; else none. Everything passed over is said in notes.
InstanceFolder chooseInstanceFolder(const char* runtimeDir, const std::string& tempRoot, uid_t uid);

// Empty when path is a folder, not a symbolic link, owned by uid, that no one else may read,
// write or enter; else why not, in a few words.
std::string whyNotPrivate(const std::string& path, uid_t uid);
