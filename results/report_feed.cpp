/*
 * Reads an import's reports on a reader thread and hands them to the caller in the same order a
 * single loop would. The constructor starts readAll, which pulls one report at a time through
 * readNext and appends it, with its file's byte count, to a queue bounded by mostReports_ and
 * mostBytes_; next() takes from the front. mutex_ guards the queue, queuedBytes_, done_ and
 * stopped_, and changed_ wakes either side after any of them changes. Without a thread, next()
 * calls readNext itself and the queue stays unused.
 */
#include "results/report_feed.h"

#include <system_error>
#include <utility>

#include "results/report_files.h"

// A limit of zero reports is taken as one.
ReportFeed::ReportFeed(std::vector<std::string> folders, std::size_t mostReports,
                       std::size_t mostBytes)
    : folders_(std::move(folders)),
      mostReports_(mostReports == 0 ? 1 : mostReports),
      mostBytes_(mostBytes) {
    try {
        // Started in the body, after every member is initialised, because readAll reads them at
        // once.
        reader_ = std::thread(&ReportFeed::readAll, this);
    } catch (const std::system_error&) {
        // No thread: next() reads each report when it is asked for, as a plain loop would.
    }
}

ReportFeed::~ReportFeed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so a reader waiting for room sees it when woken; a reader inside
        // readNext finishes its current file before it checks.
        stopped_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable()) {
        reader_.join();
    }
}

bool ReportFeed::readNext(FedReport& report, std::size_t& bytes) {
    bytes = 0;
    // folder_, name_ and listed_ walk the folders in order, listing each one once on entry:
    // folders {a, b} with a holding x.json and y.json give a/x.json, a/y.json, then b's files.
    while (!ended_) {
        if (!listed_) {
            if (folder_ == folders_.size()) {
                ended_ = true;
                break;
            }
            report = FedReport();
            // A folder that cannot be listed is itself given as a report, and ended_ makes the
            // following call return false.
            if (!listReportFiles(folders_[folder_], ".json", names_, report.reason)) {
                report.kind = FedReport::Kind::FolderError;
                report.path = folders_[folder_];
                ended_ = true;  // the import ends on it: nothing after it is read
                return true;
            }
            listed_ = true;
            name_ = 0;
        }
        if (name_ == names_.size()) {
            listed_ = false;
            ++folder_;
            continue;
        }
        report = FedReport();
        report.path = folders_[folder_] + "/" + names_[name_++];
        std::string text;
        // bytes stays zero for a file that could not be read, so it costs nothing against
        // mostBytes_.
        if (readReportFile(report.path, kReportRecordLimit, text, report.reason)) {
            bytes = text.size();
            report.reading = readReportRecord(text, report.record, report.reason);
        }
        return true;
    }
    return false;
}

void ReportFeed::readAll() {
    FedReport report;
    std::size_t bytes = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) {
                break;
            }
        }
        if (!readNext(report, bytes)) {
            break;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // An empty queue takes any report, however large, so one never waits for itself.
        changed_.wait(lock, [&] {
            return stopped_ || queue_.empty() ||
                   (queue_.size() < mostReports_ && queuedBytes_ + bytes <= mostBytes_);
        });
        if (stopped_) {
            break;
        }
        queuedBytes_ += bytes;
        queue_.emplace_back(std::move(report), bytes);
        lock.unlock();
        changed_.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

bool ReportFeed::next(FedReport& report) {
    // No reader thread, so readNext runs on the caller's thread and nothing else touches its
    // state.
    if (!reader_.joinable()) {
        std::size_t bytes = 0;
        return readNext(report, bytes);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // done_ is set only after the reader's last push, so an empty queue with done_ means every
    // report was given.
    changed_.wait(lock, [&] { return !queue_.empty() || done_; });
    if (queue_.empty()) {
        return false;
    }
    report = std::move(queue_.front().first);
    queuedBytes_ -= queue_.front().second;
    queue_.pop_front();
    lock.unlock();
    // Wakes a reader that is waiting for room in a full queue.
    changed_.notify_all();
    return true;
}
