// One connection to a PostgreSQL server through libpq: opened from the store's URL (libpq's own
// URIs and key=value strings, its PG* environment variables), statements with their values
// passed apart from the text (PQexecParams), and failures as one line a person reads.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

// How long a connection attempt waits for a server that does not answer, in seconds, unless the
// URL or PGCONNECT_TIMEOUT says otherwise: a station whose server is down goes on to spool.
constexpr int kPostgresConnectTimeoutSeconds = 5;

// A statement's value: absent is SQL NULL.
using PgValue = std::optional<std::string>;

class PgResult {
  public:
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&&) = delete;
    PgResult(const PgResult&) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    std::string text(int row, int column) const;
    long long integer(int row, int column) const;
    double real(int row, int column) const;
    // How many rows an INSERT, UPDATE or DELETE touched.
    long long affectedRows() const;
    // The command's tag: "COMMIT", or "ROLLBACK" when a COMMIT found the transaction failed.
    std::string commandTag() const;

  private:
    pg_result* result_;
};

class PgConnection {
  public:
    // Connects; on failure error() holds the reason (the server's or libpq's words, no password)
    // and ok() is false.
    explicit PgConnection(const std::string& url);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The five-character SQLSTATE of the last failed statement ("40001": a serialisation failure,
    // "23505": a unique key taken), empty when there was none.
    const std::string& sqlState() const { return sqlState_; }

    // Runs a statement with $1..$n bound to the values as text. On failure returns nothing and
    // error() / sqlState() say why; the next successful statement clears them.
    // types: each value's type OID (0: the server infers it), or empty for all inferred.
    std::optional<PgResult> exec(const std::string& sql, const std::vector<PgValue>& values = {},
                                 const std::vector<unsigned>& types = {});
    // As exec(), the statement prepared on the server the first time this connection runs it
    // and only its values sent after: for the few statements run again and again (a run's
    // inserts), whose parsing would otherwise cost the server on every run. The values' types
    // are the server's to infer (from the columns they go in).
    std::optional<PgResult> execPrepared(const std::string& sql,
                                         const std::vector<PgValue>& values);
    // Runs a statement without values (DDL, BEGIN, COMMIT); may hold several statements.
    bool execScript(const std::string& sql);

    // Whether the link to the server is still up (a server that went away breaks it).
    bool connected() const;
    // Connects again after the link broke (a server restarted); false with error() set.
    bool reconnect();
    // Whether a transaction is open (and not yet ended by COMMIT or ROLLBACK).
    bool inTransaction() const;

  private:
    bool failed(pg_result* result);

    // The statements prepared on this connection's session, by text; a new session has none.
    std::map<std::string, std::string> prepared_;
    pg_conn* connection_ = nullptr;
    std::string error_;
    std::string sqlState_;
};
