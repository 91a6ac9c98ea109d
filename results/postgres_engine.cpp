// The PostgreSQL engine: a factory's store on a server that every station writes to at once.
// Each run is one transaction; two stations storing the same run id at once store it once (the
// shared INSERT's ON CONFLICT DO NOTHING waits for the other's commit, then skips). Creating or
// upgrading the schema holds a lock across all clients, so two programs meeting an empty
// database do not both create it.
#include <cstdio>
#include <cstring>

#include "results/postgres_connection.h"
#include "results/sql_engine.h"
#include "results/url_for_messages.h"

namespace {

// The advisory lock key of schema changes: any number the store's clients agree on ("ZR8R").
constexpr long long kSchemaLockKey = 0x5a523852;

// The types the values are sent as, so a statement never depends on the server guessing one:
// int8, float8, text; NULL as "unknown".
constexpr unsigned kInt8Oid = 20;
constexpr unsigned kFloat8Oid = 701;
constexpr unsigned kTextOid = 25;

class PostgresEngine : public SqlEngine {
  public:
    PostgresEngine(std::unique_ptr<PgConnection> connection, std::string url)
        : connection_(std::move(connection)), url_(std::move(url)) {}

    SqlDialect dialect() const override { return SqlDialect::Postgres; }
    const std::string& url() const override { return url_; }

    bool begin(TransactionKind kind, std::string& error) override {
        // A server restarted since the last statement broke the link: one new attempt, as a
        // station that ran for an hour would otherwise spool its record for nothing.
        if (!connection_->connected() && !connection_->reconnect()) {
            return fail(error);
        }
        switch (kind) {
            case TransactionKind::Read:
                // One snapshot for every statement of a query (totals and rows agree).
                return run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", error);
            case TransactionKind::Write:
                return run("BEGIN", error);
            case TransactionKind::Schema:
                return run("BEGIN", error) &&
                       run("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")",
                           error);
        }
        return false;
    }

    bool commit(std::string& error) override {
        auto result = connection_->exec("COMMIT");
        if (!result) {
            fail(error);
            rollback();
            return false;
        }
        // COMMIT of a transaction a statement broke ends it as a ROLLBACK, without an error.
        if (result->commandTag() != "COMMIT") {
            error = "results store " + url_ + ": the transaction was rolled back";
            return false;
        }
        return true;
    }

    void rollback() override {
        if (connection_->inTransaction()) {
            connection_->execScript("ROLLBACK");
        }
    }

    bool execute(const std::string& sql, const std::vector<SqlValue>& params,
                 std::vector<SqlRow>* rows, std::int64_t* changed, std::string& error) override {
        std::vector<PgValue> values;
        std::vector<unsigned> types;
        values.reserve(params.size());
        types.reserve(params.size());
        for (const SqlValue& param : params) {
            switch (param.type) {
                case SqlValue::Type::Null:
                    values.emplace_back(std::nullopt);
                    types.push_back(0);
                    break;
                case SqlValue::Type::Integer:
                    values.emplace_back(std::to_string(param.integer));
                    types.push_back(kInt8Oid);
                    break;
                case SqlValue::Type::Real:
                    values.emplace_back(realText(param.real));
                    types.push_back(kFloat8Oid);
                    break;
                case SqlValue::Type::Text:
                    values.emplace_back(param.textValue());
                    types.push_back(kTextOid);
                    break;
            }
        }
        // Inserts are prepared once per connection (one plan whatever the values); queries are
        // planned for their values each time, as a plan for one period may not suit another.
        auto result = sql.rfind("INSERT ", 0) == 0 ? connection_->execPrepared(sql, values)
                                                   : connection_->exec(sql, values, types);
        if (!result) {
            return fail(error);
        }
        if (rows != nullptr) {
            for (int row = 0; row < result->rows(); ++row) {
                SqlRow out;
                out.reserve(static_cast<std::size_t>(result->columns()));
                for (int column = 0; column < result->columns(); ++column) {
                    SqlField field;
                    field.null = result->isNull(row, column);
                    if (!field.null) {
                        field.text = result->text(row, column);
                    }
                    out.push_back(std::move(field));
                }
                rows->push_back(std::move(out));
            }
        }
        if (changed != nullptr) {
            *changed = result->affectedRows();
        }
        return true;
    }

    // The protocol counts a statement's parameters in 16 bits.
    std::size_t parameterLimit() const override { return 65535; }

    bool hasTable(const std::string& name, bool& exists, std::string& error) override {
        std::vector<SqlRow> rows;
        // The schema the store's statements land in (the first of search_path that exists).
        if (!execute("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                     "AND tablename = $1",
                     {SqlValue::of(name)}, &rows, nullptr, error)) {
            return false;
        }
        exists = !rows.empty();
        return true;
    }

  private:
    // As many digits as the value needs to come back the same.
    static std::string realText(double value) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        return buffer;
    }

    bool run(const std::string& sql, std::string& error) {
        return connection_->execScript(sql) || fail(error);
    }

    bool fail(std::string& error) const {
        error = "results store " + url_ + ": " + connection_->error();
        return false;
    }

    std::unique_ptr<PgConnection> connection_;
    std::string url_;
};

}  // namespace

std::unique_ptr<SqlEngine> openPostgresEngine(const std::string& url, std::string& error) {
    // Messages name the store as the user gave it, its password taken out.
    const std::string shown = urlForMessages(url);
    auto connection = std::make_unique<PgConnection>(url);
    if (!connection->ok()) {
        error = "results store " + shown + ": " + connection->error();
        return nullptr;
    }
    return std::make_unique<PostgresEngine>(std::move(connection), shown);
}
