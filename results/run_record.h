// One end-of-line run as the results store keeps it: the monitor's JSON report (format 1 or 2)
// read into plain fields (report_record.h reads it). Text is kept exactly as the report holds
// it (UTF-8, any character but NUL); times are UTC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Something the run owed: a module of the profile, a value of the coverage check or a step of
// the output test.
struct RunItem {
    std::string kind;   // "module", "value" or "output"
    std::string group;  // value: "Single - Panel 1 / BATT MASTER"; module: "module 98";
                        // output: "output test"
    int slot = -1;      // value: the catalog slot; module: its type; output: the step's index
    std::string name;   // value: "up"; module: the module's name; output: the step
    bool required = false;
    bool seen = false;
    std::string outcome;  // as the report says: "pass", "fail", "not required", "missing", ...
    bool failed = false;  // a required item that was not met: it counts in the failure Pareto
    bool hasFirstSeen = false;
    double firstSeenSeconds = 0.0;  // seconds after the start; only with hasFirstSeen
};

// The link went away or came back during the run.
struct RunLinkEvent {
    int seq = 0;         // 0, 1, ... in the report's order
    double at = 0.0;     // seconds after the start
    std::string kind;    // "lost" or "restored"
    std::string detail;  // "" for now; room for the reason
};

struct RunRecord {
    // Unique across benches: the report's "runId" (32 lower-case hex digits), or for a report
    // without one "sha256:<64 hex digits>" of the file's bytes, so the same file is one run.
    std::string runId;
    int formatVersion = 1;  // the report's "formatVersion" (1 when absent)

    std::string unit;  // "" when the run named none
    int attempt = 0;   // 1 first attempt, 2.. retest; 0 not numbered
    bool retest = false;
    std::string operatorName;  // ""
    std::string station;       // ""
    std::string profile;       // the profile's name; "" without a profile
    std::string toolVersion;
    std::string connection;
    std::string adapterSerial;  // "" for a COM port or a replay
    std::string mainboard;
    std::string hostName;  // "" when the report does not say

    std::string startedAt;  // UTC, "2024-05-02T12:03:12Z"
    std::string endedAt;    // UTC; "" when the report has no end (a run that never ended)
    double seconds = 0.0;

    std::string verdict;  // "pass", "fail" or "running" (a report whose run never ended)
    std::vector<std::string> problems;

    // The link's health counts.
    std::uint64_t bytes = 0;
    std::uint64_t records = 0;
    std::uint64_t dropped = 0;
    std::uint64_t cutOff = 0;

    std::vector<RunItem> items;
    std::vector<RunLinkEvent> linkEvents;
};
