// Numbering attempts and naming reports in a report folder.
#include "monitor/production/report_folder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "monitor/production/claimed_file_system.h"
#include "monitor/production/report_fields.h"
#include "monitor/production/unit_serial.h"
#include "text/json_writer.h"

namespace fs = std::filesystem;

namespace {

// True only when the count characters starting at at are all ASCII digits; a range running past
// the end gives false, so callers need no separate length check.
bool digitsAt(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return false;
    }
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// What an earlier report file says: its attempt when it is a sound report of unit, 0 when it
// is sound but of another unit, -1 when it is damaged.
int attemptOf(const fs::path& path, const std::string& unit) {
    // Read without following a link and without waiting: anyone who shares the folder may have
    // put a link, a FIFO or a device under a report's name.
    std::string text;
    // A file that cannot be read within kReportReadLimit, or that is no regular file, gives -1, so
    // nextAttempt still counts it as one attempt.
    if (!claimed_file_system::readRegularFile(path.string(), kReportReadLimit, text)) {
        return -1;
    }
    ReportFields fields;
    // Without a string "unit" the file cannot be told apart from a damaged one, so it is counted
    // as damaged.
    if (!readReportFields(text, fields) || !fields.hasUnit) {
        return -1;
    }
    // A sound report of another unit whose serial maps to the same file stem gives 0, which
    // nextAttempt skips.
    if (fields.unit != unit) {
        return 0;
    }
    const double attempt = fields.attempt;
    // Example: 2.5, 0, NaN or 100000 each give -1, while 3.0 gives 3.
    if (!fields.hasAttempt || !std::isfinite(attempt) || attempt < 1.0 || attempt > kAttemptLimit ||
        attempt != std::floor(attempt)) {
        return -1;
    }
    return static_cast<int>(attempt);
}

// localtime may give null for a time it cannot convert; the zero stamp keeps the name at its fixed
// 15 characters, so isReportFileName still matches it.
std::string timeStamp(std::time_t start) {
    const std::tm* local = std::localtime(&start);
    char stamp[32] = "00000000-000000";
    if (local != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
    }
    return stamp;
}

}  // namespace

// Example: with stem "ZR8-00412", "ZR8-00412-20240502-140344-2.json" passes. The first check needs
// at least the stem, '-', 15 stamp characters and ".json".
bool isReportFileName(const std::string& name, const std::string& stem) {
    const std::string tail = ".json";
    if (name.size() < stem.size() + 1 + 15 + tail.size() ||
        name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    std::size_t at = stem.size();
    if (name[at] != '-' || !digitsAt(name, at + 1, 8) || name[at + 9] != '-' ||
        !digitsAt(name, at + 10, 6)) {
        return false;
    }
    // Skips "-YYYYMMDD-HHMMSS" (16 characters), so at is now where an optional "-N" would begin.
    at += 16;
    const std::size_t end = name.size() - tail.size();
    if (at == end) {
        return true;
    }
    // The suffix is '-' followed by one to five digits; for example "-12" gives end - at = 3.
    return name[at] == '-' && end - at >= 2 && end - at <= 6 &&
           digitsAt(name, at + 1, end - at - 1);
}

bool nextAttempt(const std::string& folder, const std::string& unit, int& attempt,
                 std::string& error) {
    attempt = 1;
    std::error_code failed;
    // fs::exists also returns false when the check itself fails, so that case gives attempt 1 and
    // true as well.
    if (!fs::exists(folder, failed)) {
        return true;
    }
    const std::string stem = unitFileStem(unit);
    int highest = 0;
    int files = 0;
    fs::directory_iterator entries(folder, failed);
    // increment(failed) ends the loop on the first listing error instead of throwing; that partial
    // listing is then reported as an error below.
    for (; !failed && entries != fs::directory_iterator(); entries.increment(failed)) {
        const fs::path& path = entries->path();
        if (!isReportFileName(path.filename().string(), stem)) {
            continue;
        }
        // A damaged file (-1) raises files but never highest; a file of another unit (0) adds to
        // neither.
        const int found = attemptOf(path, unit);
        if (found != 0) {
            ++files;
            highest = std::max(highest, found);
        }
    }
    if (failed) {
        error = "cannot list the report folder " + folder + ": " + failed.message();
        return false;
    }
    // Example: attempts 1 and 3 plus one damaged file give highest 3 and files 3, so attempt is 4.
    // Two damaged files alone give 3. The clamp keeps the result at or below kAttemptLimit + 1.
    attempt = std::min(std::max(highest, files), kAttemptLimit) + 1;
    return true;
}

// attemptOf reads "unit" and "attempt" back from this text; retest is true only from attempt 2,
// and the text ends with a newline.
std::string runningReportJson(const std::string& unit, int attempt) {
    JsonWriter json;
    json.beginObject().key("unit").userText(unit).key("attempt").integer(attempt);
    json.key("retest").boolean(attempt > 1).key("result").text("running").endObject();
    return json.str() + "\n";
}

bool claimReportFiles(const std::string& folder, const std::string& unit, std::time_t start,
                      ReportFolderClaim& claim, std::string& error) {
    std::error_code failed;
    // create_directories reports no error when the folder already exists; is_directory then
    // catches a file of that name standing in the way.
    fs::create_directories(folder, failed);
    if (failed || !fs::is_directory(folder, failed)) {
        error = "cannot make the report folder " + folder +
                (failed ? ": " + failed.message() : ": a file of that name is in the way");
        return false;
    }
    FolderLock lock;
    // Numbering runs under the lock and before any file of this run exists, so this run's own
    // files are not counted in it.
    if (!lock.lock(folder, error) || !nextAttempt(folder, unit, claim.attempt, error)) {
        return false;
    }
    const std::string base = unitFileStem(unit) + "-" + timeStamp(start);
    const std::string what = "report file";
    // Tries base, then base-2 up to base-999; a Taken .json moves on to the next name, and Failed
    // returns with the error that create set.
    for (int number = 1; number <= 999; ++number) {
        const std::string name = number == 1 ? base : base + "-" + std::to_string(number);
        const std::string stem = (fs::path(folder) / name).string();
        const ClaimedFile::Claim json = claim.json.create(stem + ".json", what, error);
        if (json == ClaimedFile::Claim::Failed) {
            return false;
        }
        if (json == ClaimedFile::Claim::Taken) {
            continue;
        }
        const ClaimedFile::Claim html = claim.html.create(stem + ".html", what, error);
        if (html == ClaimedFile::Claim::Made) {
            // The claim succeeds only when the running report is written into the .json, and the
            // lock is still held at this point.
            return claim.json.write(runningReportJson(unit, claim.attempt), error);
        }
        // The .json claim is released whether the page came back Taken or Failed, before moving on
        // or returning.
        claim.json.release();  // the page's name is taken: so is this name
        if (html == ClaimedFile::Claim::Failed) {
            return false;
        }
    }
    error = "cannot create a report file in " + folder + " for " + base +
            ": every name up to -999 is taken";
    return false;
}
