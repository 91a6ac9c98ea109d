// What a PASS needs beyond the items of the check: a panel that was heard, that identified
// itself, over a link whose framing kept nearly every byte. Noise can complete the items by
// chance and silence owes none when nothing announced itself, so neither may pass.
//
// - Nothing received: the one problem given (the others follow from it).
// - The framing dropped more than 1 % of the bytes received (kDroppedPercentLimit): a line that
//   garbles one byte in 10 000 drops a few bytes each time, far below it; random bytes lose
//   about half.
// - The mainboard did not identify itself: neither its number (both halves) nor its
//   identification record arrived, so the "Mainboard:" read-out stayed empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "monitor/coverage/link_report.h"

constexpr std::uint64_t kDroppedPercentLimit = 1;

struct RunProblem {
    std::string kind;  // "nothing received", "link unhealthy", "not identified"
    std::string text;  // one line for a person: what happened and what to check
};

// Whether a run passed, worked out once from its items' outcomes and its problems
// (runVerdict() in session_report.h); the exit status, the terminal's JSON line and every report
// file read it, so none of them can count differently.
struct RunVerdict {
    bool coverageRun = false;
    // Something was owed: a profile gave the modules their demands, or a value is required.
    // Without either no module with switches announced itself, and the check cannot pass.
    bool owed = false;
    int met = 0;       // required items met: the profile's module items, then the values
    int required = 0;  // the same items, met or not
    int steps = 0;     // output-check steps asked, and how many of them were seen
    int stepsSeen = 0;
    std::vector<RunProblem> problems;

    bool itemsMet() const { return owed && met == required; }
    bool coveragePassed() const { return itemsMet() && problems.empty(); }
    bool passed() const { return (!coverageRun || coveragePassed()) && stepsSeen == steps; }
};

// The problems of a run over connection (as the monitor names it: "COMM - COM5") that watched
// for seconds, the most basic first; empty when there are none.
std::vector<RunProblem> runProblems(const LinkReport& link, bool identified,
                                    const std::string& connection, double seconds);
