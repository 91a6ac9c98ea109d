// Report files in folders that others may write (a share, a spool): only regular files are
// read, never through a link, and never more than the reader takes.
#pragma once

#include <string>
#include <vector>

// The names of the regular files in folder whose names end in suffix (links, folders and
// devices are passed over), sorted. false with "cannot read the folder DIR: REASON".
bool listReportFiles(const std::string& folder, const std::string& suffix,
                     std::vector<std::string>& names, std::string& error);

// The file's bytes, at most limit + 1 of them (so a larger file shows as larger). A link is
// not followed. false with the system's reason.
bool readReportFile(const std::string& path, std::size_t limit, std::string& text,
                    std::string& error);

// Creates folder and the folders above it that are missing (mode 0700 for those it makes).
bool makeFolders(const std::string& folder, std::string& error);
