/*
 * Keeps run reports as "spool-<runId>.json" files in a spool folder and later moves them into the
 * results store. spoolReport writes one file per run id and leaves a file that is already there
 * untouched. forwardSpool stores each spool file and then deletes it. A failed store stops the
 * pass, which leaves that file and the later ones for the next pass.
 */
#include "results/spool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "monitor/production/claimed_file.h"
#include "results/report_files.h"
#include "results/report_record.h"

namespace {

const char* const kPrefix = "spool-";

bool isSpoolName(const std::string& name) {
    return name.rfind(kPrefix, 0) == 0;
}

}  // namespace

// XDG_STATE_HOME counts only when it is an absolute path; otherwise HOME is used. With neither,
// the result is "", which spoolReport refuses.
std::string defaultSpoolFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/zr8/spool";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.local/state/zr8/spool";
    }
    return "";
}

bool spoolReport(const std::string& folder, const std::string& runId, const std::string& report,
                 std::string& path, std::string& error) {
    if (folder.empty()) {
        error =
            "no spool folder: give --results-spool DIR (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    if (!makeFolders(folder, error)) {
        return false;
    }
    // The same run id always gives the same path, so spooling a run twice finds the first file.
    path = folder + "/" + kPrefix + runId + ".json";
    ClaimedFile file;
    switch (file.create(path, "results spool file", error)) {
        case ClaimedFile::Claim::Taken:
            return true;  // this run waits there already
        case ClaimedFile::Claim::Failed:
            return false;
        case ClaimedFile::Claim::Made:
            break;
    }
    if (!file.write(report, error)) {
        return false;
    }
    // Reached only after the whole report has been written; a write error returns before it.
    file.keep();
    return file.close(error);
}

bool forwardSpool(ResultsStore& store, const std::string& folder, SpoolForward& forward,
                  std::string& error) {
    struct stat info {};
    // A missing folder means nothing is spooled, and the counts stay as they were. Any other stat
    // failure goes on to listReportFiles, which reports it.
    if (stat(folder.c_str(), &info) != 0 && errno == ENOENT) {
        return true;
    }
    std::vector<std::string> names;
    if (!listReportFiles(folder, ".json", names, error)) {
        return false;
    }
    for (const std::string& name : names) {
        if (!isSpoolName(name)) {
            continue;  // a report folder's own reports are not the spool's
        }
        const std::string path = folder + "/" + name;
        std::string text;
        std::string reason;
        RunRecord record;
        // An unreadable or unparsable file is listed in damaged with its reason and left in place;
        // the loop goes on with the next file.
        if (!readReportFile(path, kReportRecordLimit, text, reason)) {
            forward.damaged.push_back(path + ": " + reason);
            continue;
        }
        if (readReportRecord(text, record, reason) != ReportReading::Run) {
            forward.damaged.push_back(path + ": " + reason);
            continue;
        }
        const StoreResult result = store.store(record);
        // Files forwarded earlier in this pass are already removed; this file and the rest stay
        // for a later pass.
        if (result.outcome == StoreOutcome::Failed) {
            forward.storeError = result.error;
            return false;
        }
        (result.outcome == StoreOutcome::Stored ? forward.stored : forward.alreadyStored) += 1;
        // In the store now: the spool's copy has done its work.
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            // The run counts as stored, but its file remains, so the next pass finds it
            // AlreadyStored.
            forward.damaged.push_back(path +
                                      ": stored, but cannot be removed: " + std::strerror(errno));
        }
    }
    return true;
}
