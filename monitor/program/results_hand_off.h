// A run's record into the results store (--results), at the end of the run: first what waits in
// the spool, then this run. Whatever the store does, the run's verdict and exit status stay as
// they are; a record the store cannot take is written into the spool ("results not stored:
// REASON") for the next run or zr8-results sync. Linux only: the Windows program refuses
// --results on its command line.
#pragma once

#include <cstdio>
#include <string>

#include "monitor/production/production_options.h"

// The spool of a run: its report folder, else --results-spool, else the user's default.
std::string resultsSpoolFolder(const ProductionOptions& options);

// Messages (one line each) go to messages.
void handOffResults(const ProductionOptions& options, const std::string& runId,
                    const std::string& reportJson, std::FILE* messages);
