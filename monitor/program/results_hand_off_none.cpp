// The Windows program has no results store: its command line refuses --results, so this is
// never called with a store to write to.
#include "monitor/program/results_hand_off.h"

std::string resultsSpoolFolder(const ProductionOptions& options) {
    return options.reportFolder;
}

void handOffResults(const ProductionOptions&, const std::string&, const std::string&,
                    std::FILE* messages) {
    std::fprintf(messages, "results not stored: this program has no results store\n");
}
