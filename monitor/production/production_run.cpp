// The production run's steps.
#include "monitor/production/production_run.h"

#ifdef _WIN32
#include <io.h>
// Whether the stream is a terminal, spelled for each platform's C runtime; askUnitSerial uses it
// to decide whether to print the prompt.
#define ZR8_IS_TERMINAL(file) (_isatty(_fileno(file)) != 0)
#else
#include <unistd.h>
#define ZR8_IS_TERMINAL(file) (isatty(fileno(file)) != 0)
#endif

#include "monitor/coverage/report_junit.h"
#include "monitor/production/host_name.h"
#include "monitor/production/unit_serial.h"
#include "monitor/profile/profile_check.h"
#include "zr8_version.h"

namespace {

constexpr std::size_t kAnswerLimit = 1024;

}  // namespace

bool askUnitSerial(std::FILE* in, std::string& unit, std::string& error) {
    if (ZR8_IS_TERMINAL(in)) {
        std::fputs("Unit serial: ", stderr);
        std::fflush(stderr);
    }
    std::string line;
    int c = 0;
    // Reads byte by byte up to a newline or end of input, and the newline is not kept. The limit
    // is checked before each byte is appended, so 1024 bytes are accepted and a 1025th gives the
    // error.
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        if (line.size() >= kAnswerLimit) {
            error = "the unit serial read is longer than " + std::to_string(kAnswerLimit) +
                    " bytes; scan it again";
            return false;
        }
        line += static_cast<char>(c);
    }
    // End of input after some bytes still passes the partial line on; only end of input with
    // nothing read is this error.
    if (c == EOF && line.empty()) {
        error = "no unit serial read: end of input; scan or type it, then Enter";
        return false;
    }
    return checkUnitSerial(line, unit, error);
}

bool prepareProductionRun(ProductionOptions& options, PanelProfile& profile, std::string& error) {
    // The profile loads before the serial is asked for, so a bad profile fails the run before
    // anyone scans a unit.
    if (!options.profilePath.empty() && !loadPanelProfile(options.profilePath, profile, error)) {
        return false;
    }
    if (options.askUnit && !askUnitSerial(stdin, options.unit, error)) {
        return false;
    }
    return true;
}

void addProductionRecord(SessionReport& report, const ProductionOptions& options,
                         const PanelProfile* profile, const ModuleRegistry& registry) {
    ProductionRecord& record = report.record;
    record.unit = options.unit;
    record.operatorName = options.operatorName;
    record.station = options.station;
    record.toolVersion = ZR8_VERSION;
    // The end time is the local time at which the record is added.
    record.endedAt = localIsoTime(std::time(nullptr));
    record.hostName = hostName();
    if (profile != nullptr) {
        report.profile.run = true;
        report.profile.name = profile->name;
        // The items are checked against the registry as it stands at this call.
        report.profile.items = checkProfile(*profile, registry);
    }
}

// report is a copy, so the attempt number set here does not reach the caller's report.
bool writeProductionFiles(SessionReport report, ProductionFiles& files, std::string& error) {
    if (files.inFolder) {
        report.record.attempt = files.folder.attempt;
    }
    // Both --report files depend on reportJson being claimed. Both are committed only after both
    // writes succeed, and the first failure stops every file after it, the JUnit file included.
    if (files.reportJson.isClaimed() &&
        (!files.reportJson.write(sessionReportJson(report), error) ||
         !files.reportHtml.write(sessionReportHtml(report), error) ||
         !files.reportJson.commit(error) || !files.reportHtml.commit(error))) {
        return false;
    }
    if (files.inFolder) {
        if (!files.folder.json.write(sessionReportJson(report), error) ||
            !files.folder.html.write(sessionReportHtml(report), error) ||
            !files.folder.json.close(error) || !files.folder.html.close(error)) {
            return false;
        }
    }
    // With no JUnit file claimed this returns true without writing one.
    return !files.junit.isClaimed() ||
           (files.junit.write(sessionReportJunit(report), error) && files.junit.commit(error));
}
