// zr8-results dashboard --out FILE.html [--since DATE] [--until DATE]: the dashboard page of a
// store's runs, written to one file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The command's usage lines for the program's --help.
extern const char* const kDashboardUsage;

// args: what follows the word "dashboard". Exit status: 0 the page is written; 2 a wrong command
// line, a store that cannot be opened or read, or a file that cannot be written (the message on
// err). A file of that name is replaced whole once the new page is; a link, folder or device at
// the name is refused, never written through (as the monitor's report files).
int runDashboardCommand(const std::string& storeUrl, const std::vector<std::string>& args,
                        std::FILE* out, std::FILE* err);
