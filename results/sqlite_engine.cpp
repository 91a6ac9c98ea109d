// The SQLite engine: a store in one file that several stations on one machine may share. WAL
// mode lets readers go on while a station writes; a writer waits for another (busy timeout)
// rather than failing at once.
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "results/sql_engine.h"

namespace {

// How long a statement waits for another client's write to finish before it gives up, unless
// ZR8_RESULTS_BUSY_TIMEOUT (milliseconds, up to ten minutes) says otherwise: a station owner
// whose bench must not stall that long after its verdict spools sooner.
constexpr int kBusyTimeoutMs = 30000;
constexpr long kLongestBusyTimeoutMs = 600000;

int busyTimeoutMs() {
    const char* text = std::getenv("ZR8_RESULTS_BUSY_TIMEOUT");
    if (text == nullptr || *text == '\0') {
        return kBusyTimeoutMs;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > kLongestBusyTimeoutMs) {
        return kBusyTimeoutMs;
    }
    return static_cast<int>(value);
}

class SqliteEngine : public SqlEngine {
  public:
    SqliteEngine(sqlite3* db, std::string url) : db_(db), url_(std::move(url)) {}
    ~SqliteEngine() override {
        for (auto& entry : statements_) {
            sqlite3_finalize(entry.second.statement);
        }
        sqlite3_close_v2(db_);
    }
    SqliteEngine(const SqliteEngine&) = delete;
    SqliteEngine& operator=(const SqliteEngine&) = delete;

    SqlDialect dialect() const override { return SqlDialect::Sqlite; }
    const std::string& url() const override { return url_; }

    bool begin(TransactionKind kind, std::string& error) override {
        // A writer takes the write lock at the start, so two writers never deadlock on the
        // upgrade from a read lock (which busy waiting cannot resolve).
        return run(kind == TransactionKind::Read ? "BEGIN" : "BEGIN IMMEDIATE", error);
    }
    bool commit(std::string& error) override {
        if (run("COMMIT", error)) {
            return true;
        }
        rollback();
        return false;
    }
    void rollback() override {
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    bool execute(const std::string& sql, const std::vector<SqlValue>& params,
                 std::vector<SqlRow>* rows, std::int64_t* changed, std::string& error) override {
        const Prepared* found = prepared(sql);
        if (found == nullptr) {
            return fail(error);
        }
        sqlite3_stmt* const statement = found->statement;
        Resetter resetter{statement};
        if (!bind(*found, params, error)) {
            return false;
        }
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_DONE) {
                break;
            }
            if (step != SQLITE_ROW) {
                return fail(error);
            }
            if (rows != nullptr) {
                rows->push_back(row(statement));
            }
        }
        if (changed != nullptr) {
            *changed = sqlite3_changes64(db_);
        }
        return true;
    }

    std::size_t parameterLimit() const override {
        return static_cast<std::size_t>(sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    }

    bool hasTable(const std::string& name, bool& exists, std::string& error) override {
        std::vector<SqlRow> rows;
        if (!execute("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = $1",
                     {SqlValue::of(name)}, &rows, nullptr, error)) {
            return false;
        }
        exists = !rows.empty();
        return true;
    }

    bool run(const char* sql, std::string& error) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return fail(error);
        }
        return true;
    }

  private:
    // A kept statement, and where each of $1, $2, ... is bound (0: the statement does not use
    // it). Parameters are named $1, $2, ... in the shared statements; SQLite numbers named
    // parameters by first appearance, so the places are looked up once, by name.
    struct Prepared {
        sqlite3_stmt* statement = nullptr;
        std::vector<int> indexOf;
    };

    // A store runs the same few statements again and again (a run's items, the inserts of a
    // few sizes): each is prepared once and kept.
    const Prepared* prepared(const std::string& sql) {
        const auto found = statements_.find(sql);
        if (found != statements_.end()) {
            return &found->second;
        }
        Prepared out;
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &out.statement, nullptr) != SQLITE_OK) {
            return nullptr;
        }
        const int count = sqlite3_bind_parameter_count(out.statement);
        for (int index = 1; index <= count; ++index) {
            const char* name = sqlite3_bind_parameter_name(out.statement, index);
            if (name == nullptr || name[0] != '$') {
                continue;
            }
            char* end = nullptr;
            const long number = std::strtol(name + 1, &end, 10);
            if (*end != '\0' || number < 1 || number > count) {
                continue;
            }
            if (out.indexOf.size() < static_cast<std::size_t>(number)) {
                out.indexOf.resize(static_cast<std::size_t>(number), 0);
            }
            out.indexOf[static_cast<std::size_t>(number) - 1] = index;
        }
        return &statements_.emplace(sql, std::move(out)).first->second;
    }

    // Leaves a kept statement ready for its next use, its parameters unbound.
    struct Resetter {
        sqlite3_stmt* statement;
        ~Resetter() {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    };

    bool fail(std::string& error) const {
        error = "results store " + url_ + ": " + sqlite3_errmsg(db_);
        return false;
    }

    bool bind(const Prepared& prepared, const std::vector<SqlValue>& params, std::string& error) {
        sqlite3_stmt* const statement = prepared.statement;
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = i < prepared.indexOf.size() ? prepared.indexOf[i] : 0;
            if (index == 0) {
                continue;  // a statement need not use every parameter
            }
            const SqlValue& value = params[i];
            int status = SQLITE_OK;
            switch (value.type) {
                case SqlValue::Type::Null:
                    status = sqlite3_bind_null(statement, index);
                    break;
                case SqlValue::Type::Integer:
                    status = sqlite3_bind_int64(statement, index, value.integer);
                    break;
                case SqlValue::Type::Real:
                    status = sqlite3_bind_double(statement, index, value.real);
                    break;
                case SqlValue::Type::Text:
                    // Not copied: params outlive the statement's steps, and the Resetter
                    // unbinds them before execute() returns.
                    status =
                        sqlite3_bind_text64(statement, index, value.textValue().data(),
                                            value.textValue().size(), SQLITE_STATIC, SQLITE_UTF8);
                    break;
            }
            if (status != SQLITE_OK) {
                return fail(error);
            }
        }
        return true;
    }

    static SqlRow row(sqlite3_stmt* statement) {
        SqlRow out;
        const int columns = sqlite3_column_count(statement);
        for (int column = 0; column < columns; ++column) {
            SqlField field;
            const int type = sqlite3_column_type(statement, column);
            if (type != SQLITE_NULL) {
                field.null = false;
                if (type == SQLITE_FLOAT) {
                    char buffer[40];
                    std::snprintf(buffer, sizeof buffer, "%.17g",
                                  sqlite3_column_double(statement, column));
                    field.text = buffer;
                } else {
                    const unsigned char* text = sqlite3_column_text(statement, column);
                    field.text.assign(
                        reinterpret_cast<const char*>(text),
                        static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
                }
            }
            out.push_back(std::move(field));
        }
        return out;
    }

    sqlite3* db_;
    std::string url_;
    std::map<std::string, Prepared> statements_;
};

}  // namespace

std::unique_ptr<SqlEngine> openSqliteEngine(const std::string& path, const std::string& url,
                                            std::string& error, bool create) {
    sqlite3* db = nullptr;
    // NOFOLLOW: a link planted where the store should be is not written through. NOMUTEX: an
    // engine is used by one thread at a time (sql_engine.h), so SQLite need not lock the
    // connection around each of the thousands of binds of a batch.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::error_code ignored;
        if (!create && !std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
            error = "no results store at " + url +
                    ": check the path (import, sync or a station's run creates it)";
        } else {
            error = "results store " + url + ": " +
                    (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        }
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs());
    sqlite3_extended_result_codes(db, 1);
    auto engine = std::make_unique<SqliteEngine>(db, url);
    // WAL: readers do not block the writer. FULL sync: a commit is on disk before the spool
    // file it came from is removed. Foreign keys hold items to their run. A cache that holds a
    // whole import batch (500 runs of 112 items, about 5.5 MiB): with SQLite's 2 MiB, pages went
    // out to the WAL before the commit and were read and written again.
    if (!engine->run("PRAGMA journal_mode = WAL", error) ||
        !engine->run("PRAGMA synchronous = FULL", error) ||
        !engine->run("PRAGMA foreign_keys = ON", error) ||
        !engine->run("PRAGMA cache_size = -16384", error)) {
        return nullptr;
    }
    return engine;
}
