// The seam between the results store and a database engine: an engine opens its store, runs
// parameterised statements inside transactions and hands back rows. Everything above (schema,
// storing, queries) is shared, so a new engine is small.
//
// Statements are written once for every engine (query_sql.h) with parameters numbered $1, $2,
// ... (PostgreSQL's form; the SQLite engine binds them by those names). Where the engines'
// SQL differs, the statement is asked for by dialect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class SqlDialect { Sqlite, Postgres };

// A parameter or a field: NULL, a whole number, a decimal number or text (UTF-8, no NUL).
struct SqlValue {
    enum class Type { Null, Integer, Real, Text };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
    // Text bound without a copy (SqlValue::borrow): the caller keeps it alive and unchanged
    // until execute() returns. Engines read text through textValue().
    const std::string* borrowed = nullptr;

    const std::string& textValue() const { return borrowed != nullptr ? *borrowed : text; }

    static SqlValue null() { return SqlValue(); }
    static SqlValue of(std::int64_t value) {
        SqlValue v;
        v.type = Type::Integer;
        v.integer = value;
        return v;
    }
    static SqlValue of(double value) {
        SqlValue v;
        v.type = Type::Real;
        v.real = value;
        return v;
    }
    static SqlValue of(const std::string& value) {
        SqlValue v;
        v.type = Type::Text;
        v.text = value;
        return v;
    }
    // A run's rows carry its id and other long text thousands of times over: borrowing saves
    // a copy (and an allocation) of each.
    static SqlValue borrow(const std::string& value) {
        SqlValue v;
        v.type = Type::Text;
        v.borrowed = &value;
        return v;
    }
};

// A result's rows; a field is its text form (numbers in C locale form) or absent for NULL.
struct SqlField {
    bool null = true;
    std::string text;
};
using SqlRow = std::vector<SqlField>;

enum class TransactionKind {
    Read,    // a consistent read
    Write,   // storing a run
    Schema,  // creating or upgrading the schema: one writer at a time across all clients
};

// An engine is used by one thread at a time (the SQLite engine's connection does no locking of
// its own).
class SqlEngine {
  public:
    virtual ~SqlEngine() = default;

    virtual SqlDialect dialect() const = 0;
    // The store as the user named it, for messages: without a password (urlForMessages()).
    virtual const std::string& url() const = 0;

    virtual bool begin(TransactionKind kind, std::string& error) = 0;
    virtual bool commit(std::string& error) = 0;
    // Never fails in a way the caller can act on; leaves no transaction open.
    virtual void rollback() = 0;

    // Runs one statement with params bound to $1, $2, ...; rows (when not null) receives the
    // result rows, changed (when not null) the number of rows the statement inserted, updated
    // or deleted. false with a one-line error.
    virtual bool execute(const std::string& sql, const std::vector<SqlValue>& params,
                         std::vector<SqlRow>* rows, std::int64_t* changed, std::string& error) = 0;

    // The most parameters one statement may carry (SQLite's build limit; PostgreSQL's 65535).
    virtual std::size_t parameterLimit() const = 0;

    // Whether a table of this name exists (schema checks; each engine has its own catalog).
    virtual bool hasTable(const std::string& name, bool& exists, std::string& error) = 0;
};

// The engines. Each returns nullptr with a one-line error when it cannot open the store.
// path: a file, made when missing unless create is false (then a missing file is "no results
// store at URL: check the path ...").
std::unique_ptr<SqlEngine> openSqliteEngine(const std::string& path, const std::string& url,
                                            std::string& error, bool create = true);
// url: "postgresql://..." or "postgres://..." as libpq reads it. In a build without libpq
// (ZR8_RESULTS_POSTGRES off) it says so.
std::unique_ptr<SqlEngine> openPostgresEngine(const std::string& url, std::string& error);
