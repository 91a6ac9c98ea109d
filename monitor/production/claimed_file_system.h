// What claimed_file.cpp asks of the platform: one file per platform (POSIX, Win32) answers.
// Handles are the platform's descriptor or HANDLE in an intptr_t; -1 is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace claimed_file_system {

enum class Made { Yes, Taken, Failed };
// Creates path exclusively (mode 0644 where there are modes), never through a link.
Made createNew(const std::string& path, std::intptr_t& handle, std::string& reason);
// Truncates, writes content from the start, syncs.
bool rewrite(std::intptr_t handle, const std::string& content, std::string& reason);
bool sync(std::intptr_t handle, std::string& reason);
std::FILE* duplicateStream(std::intptr_t handle, std::string& reason);
void closeHandle(std::intptr_t handle);
void removeName(const std::string& path);
// Renames from over to (replacing a file or a link at to, never what a link points to).
bool replace(const std::string& from, const std::string& to, std::string& reason);

enum class Entry { None, File, Link, Other };
// What is at path, without following a link at its last component.
Entry entryAt(const std::string& path);

// Whether a file at path may be replaced by a rename: not in a sticky folder (/tmp, a share with
// the restricted-deletion bit) when it belongs to another user. false with the reason.
bool mayReplace(const std::string& path, std::string& reason);

// Reads path whole when it is a regular file (not a link, a FIFO or a device) of at most limit
// bytes; false otherwise. Never waits on what it opens.
bool readRegularFile(const std::string& path, std::size_t limit, std::string& text);

// Opens (creating when missing, never through a link) and locks path exclusively, waiting up to
// waitMs; handle stays open while the lock is held.
bool lockFile(const std::string& path, int waitMs, std::intptr_t& handle, std::string& reason);
void unlockFile(std::intptr_t handle);

// Paths to remove on Ctrl+C or SIGTERM before the program ends: a slot per path, -1 when
// the table is full.
int watchForInterrupt(const std::string& path);
void unwatchForInterrupt(int slot);
void installInterruptRemoval();

}  // namespace claimed_file_system
