// The reports of an import, read and checked ahead of the store on a thread of their own: while
// the store writes one batch, the next reports are already read (on a machine with a second
// core, an import goes at the pace of the slower half rather than of both added). The caller
// gets the reports in the order a plain loop would give them (the folders as given, each
// folder's names sorted), damaged ones included, so its messages keep their order. A few
// reports wait at most (kFeedReports, and kFeedBytes of their files' bytes), whatever the
// folders hold.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "results/report_record.h"

constexpr std::size_t kFeedReports = 64;
constexpr std::size_t kFeedBytes = 32u * 1024 * 1024;

struct FedReport {
    // FolderError: a folder could not be listed (reason says why); nothing follows it.
    enum class Kind { Report, FolderError };
    Kind kind = Kind::Report;
    std::string path;  // folder + "/" + name; with FolderError the folder
    ReportReading reading = ReportReading::Damaged;
    RunRecord record;    // with Run
    std::string reason;  // with Damaged and FolderError
};

class ReportFeed {
  public:
    // Starts reading at once. A machine that cannot start the thread reads in next() instead.
    explicit ReportFeed(std::vector<std::string> folders, std::size_t mostReports = kFeedReports,
                        std::size_t mostBytes = kFeedBytes);
    // Stops the reader (a caller may stop early, the store lost) and waits for it.
    ~ReportFeed();
    ReportFeed(const ReportFeed&) = delete;
    ReportFeed& operator=(const ReportFeed&) = delete;

    // The next report, in order; false once every report (or a folder error) was given.
    bool next(FedReport& report);

  private:
    // Reads the report after the last one; false when there is none. Only one thread at a time:
    // the reader's, or the caller's without one.
    bool readNext(FedReport& report, std::size_t& bytes);
    void readAll();

    // The reader's own place.
    std::vector<std::string> folders_;
    std::size_t folder_ = 0;
    std::vector<std::string> names_;
    std::size_t name_ = 0;
    bool listed_ = false;
    bool ended_ = false;

    const std::size_t mostReports_;
    const std::size_t mostBytes_;

    // Shared with the caller.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<FedReport, std::size_t>> queue_;  // each with its file's bytes
    std::size_t queuedBytes_ = 0;
    bool done_ = false;     // the reader gave its last report
    bool stopped_ = false;  // the caller wants no more

    std::thread reader_;
};
