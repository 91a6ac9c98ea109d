// The conditions of a PASS beyond the items, and the lines that say why a run failed them.
#include "monitor/coverage/run_verdict.h"

#include "monitor/coverage/decimal_text.h"

namespace {

// "COM5" for "COMM - COM5", as the technician names the port; adapters keep their label.
std::string shortName(const std::string& connection) {
    const std::string prefix = "COMM - ";
    return connection.compare(0, prefix.size(), prefix) == 0 ? connection.substr(prefix.size())
                                                             : connection;
}

std::string wholeSeconds(double seconds) {
    return seconds >= 10.0 ? fixedDecimal(seconds, 0) : fixedDecimal(seconds, 1);
}

}  // namespace

std::vector<RunProblem> runProblems(const LinkReport& link, bool identified,
                                    const std::string& connection, double seconds) {
    if (link.bytes == 0) {
        return {{"nothing received", "nothing received from " + shortName(connection) + " in " +
                                         wholeSeconds(seconds) +
                                         " s: check the cable and the port"}};
    }
    std::vector<RunProblem> problems;
    if (link.dropped * 100 > link.bytes * kDroppedPercentLimit) {
        problems.push_back(
            {"link unhealthy", "link unhealthy: " + std::to_string(link.dropped) + " of " +
                                   std::to_string(link.bytes) + " bytes dropped (at most " +
                                   std::to_string(kDroppedPercentLimit) +
                                   " % may be): check the cable and the line speed"});
    }
    if (!identified) {
        problems.push_back({"not identified",
                            "the mainboard did not identify itself: neither its number nor its "
                            "identification arrived"});
    }
    return problems;
}
