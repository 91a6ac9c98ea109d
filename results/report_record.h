// The monitor's JSON report (format 1 without "formatVersion", format 2) read into a RunRecord.
// The text is untrusted (a share, a spool, any bench): it must be one well-formed JSON object no
// larger than kReportRecordLimit, every member it uses must have its type and range, or the
// whole report is refused with a reason; nothing is read half.
#pragma once

#include <cstddef>
#include <string>

#include "results/run_record.h"

// Larger reports are refused (the monitor's own reports stay far below: 112 items are ~30 KiB).
constexpr std::size_t kReportRecordLimit = 8u * 1024 * 1024;

enum class ReportReading {
    Run,      // a finished run
    Running,  // the small report a run leaves while it runs ("result":"running"): not a run yet
    Damaged,  // reason says why
};

// Reads text into record. A report without "runId" gets "sha256:" and its text's digest.
ReportReading readReportRecord(const std::string& text, RunRecord& record, std::string& reason);

// Local time with its offset ("2024-05-02T14:03:12+02:00", or "...Z") as UTC
// ("2024-05-02T12:03:12Z"); false when it is not such a time.
bool utcFromIsoTime(const std::string& text, std::string& utc);
