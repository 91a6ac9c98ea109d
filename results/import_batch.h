// Storing many runs at once (an import of report folders): one transaction per batch of runs,
// as a commit waits for the disk (or the server's) and one per run would bound an import to a
// few hundred runs a second. Each run goes in under a savepoint of its own, so a run that cannot
// be stored is rolled back alone and the others of the batch stay. Runs are never half stored:
// a failed commit, or a crash, loses the batch that was not committed, which the next import
// stores (a run id already in the store is passed over). A batch is also committed once it has
// held the store for a quarter of a second: the write lock is the whole store's, and stations or
// other imports waiting for it must get it well within their busy timeout, whatever the load.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "results/results_store.h"

class ImportBatch {
  public:
    explicit ImportBatch(ResultsStore& store, std::size_t runsPerCommit = 500);
    ~ImportBatch();  // rolls back what was not committed
    ImportBatch(const ImportBatch&) = delete;
    ImportBatch& operator=(const ImportBatch&) = delete;

    // Stored and AlreadyStored count once the batch is committed. Failed with a run the store
    // refuses: that run is rolled back alone (runLost() is false) and the batch goes on. Failed
    // with runLost() true: the store cannot go on (link or disk lost, the commit refused); the
    // uncommitted runs are lost, committed() tells what is in the store.
    StoreResult add(const RunRecord& record);
    bool lost() const { return lost_; }

    // Commits what is pending. false with the reason (then lost() is true).
    bool finish(std::string& error);

    // Runs committed so far: stored anew, and found already stored.
    std::int64_t stored() const { return stored_; }
    std::int64_t alreadyStored() const { return already_; }

  private:
    bool commit(std::string& error);

    ResultsStore& store_;
    std::size_t runsPerCommit_;
    std::chrono::steady_clock::time_point openedAt_;
    bool open_ = false;
    bool lost_ = false;
    std::size_t pendingRuns_ = 0;
    std::int64_t pendingStored_ = 0;
    std::int64_t pendingAlready_ = 0;
    std::int64_t stored_ = 0;
    std::int64_t already_ = 0;
};
