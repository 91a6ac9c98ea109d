/*
 * Wraps ResultsStore::insertRun in one write transaction shared by many runs, each inside
 * SAVEPOINT run. add opens the transaction when needed. It commits when runsPerCommit runs are
 * pending or when kLongestHold has passed since the begin. On an engine error that leaves no
 * savepoint to return to, it rolls everything back and sets lost_. After that, add and finish only
 * report the loss. The pending counts move into stored_ and already_ only when a commit succeeds,
 * so those always describe what is in the store.
 */
#include "results/import_batch.h"

namespace {

const char* const kSavepoint = "SAVEPOINT run";
const char* const kRelease = "RELEASE SAVEPOINT run";
const char* const kRollbackTo = "ROLLBACK TO SAVEPOINT run";
constexpr std::chrono::milliseconds kLongestHold{250};

}  // namespace

// A runsPerCommit of 0 is taken as 1, so every run is committed on its own.
ImportBatch::ImportBatch(ResultsStore& store, std::size_t runsPerCommit)
    : store_(store), runsPerCommit_(runsPerCommit == 0 ? 1 : runsPerCommit) {}

ImportBatch::~ImportBatch() {
    if (open_) {
        store_.engine_->rollback();
    }
}

StoreResult ImportBatch::add(const RunRecord& record) {
    StoreResult result;
    if (lost_) {
        result.error = "results store " + store_.url() + ": an earlier batch was lost";
        return result;
    }
    SqlEngine& engine = *store_.engine_;
    if (!open_) {
        if (!engine.begin(TransactionKind::Write, result.error)) {
            lost_ = true;
            return result;
        }
        open_ = true;
        openedAt_ = std::chrono::steady_clock::now();
    }
    std::string error;
    if (!engine.execute(kSavepoint, {}, nullptr, nullptr, error)) {
        result.error = error;
        lost_ = true;
        engine.rollback();
        open_ = false;
        return result;
    }
    result = store_.insertRun(record);
    // A refused run goes back to its savepoint and then releases it, so the savepoint stack does
    // not grow with each refusal. The batch is lost only if either step fails.
    if (result.outcome == StoreOutcome::Failed) {
        // An engine that ended the whole transaction on the error (SQLite on a full disk, a
        // broken link) has no savepoint left to go back to: the batch is lost.
        if (!engine.execute(kRollbackTo, {}, nullptr, nullptr, error) ||
            !engine.execute(kRelease, {}, nullptr, nullptr, error)) {
            lost_ = true;
            engine.rollback();
            open_ = false;
        }
        return result;
    }
    if (!engine.execute(kRelease, {}, nullptr, nullptr, result.error)) {
        result.outcome = StoreOutcome::Failed;
        lost_ = true;
        engine.rollback();
        open_ = false;
        return result;
    }
    // Any outcome other than Stored (and not Failed) counts as already stored.
    ++(result.outcome == StoreOutcome::Stored ? pendingStored_ : pendingAlready_);
    // The age counts from the begin, not from the last run. A batch of slow runs is therefore
    // committed right after the run that crosses 250 ms.
    const bool heldLong = std::chrono::steady_clock::now() - openedAt_ >= kLongestHold;
    if ((++pendingRuns_ >= runsPerCommit_ || heldLong) && !commit(error)) {
        result.outcome = StoreOutcome::Failed;
        result.error = error;
    }
    return result;
}

bool ImportBatch::commit(std::string& error) {
    if (!open_) {
        return true;
    }
    // Both are reset before the commit, so a failed commit leaves no transaction marked open for
    // the destructor to roll back.
    open_ = false;
    pendingRuns_ = 0;
    if (!store_.engine_->commit(error)) {
        lost_ = true;
        pendingStored_ = pendingAlready_ = 0;
        return false;
    }
    stored_ += pendingStored_;
    already_ += pendingAlready_;
    pendingStored_ = pendingAlready_ = 0;
    return true;
}

bool ImportBatch::finish(std::string& error) {
    if (lost_) {
        error = "results store " + store_.url() + ": an earlier batch was lost";
        return false;
    }
    return commit(error);
}
