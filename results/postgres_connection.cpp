/*
 * Wraps libpq with a thin layer. PgConnection opens one connection with a connect timeout and the
 * UTF8 client encoding. It runs SQL through PQexecParams, through cached prepared statements, or
 * through PQexec, and every result passes through failed(). That call turns an error into one line
 * in error_ with its SQLSTATE in sqlState_, and clears both on success. PgResult owns a pg_result,
 * frees it with PQclear, and reads values as the text the server sent. reconnect resets the link
 * and forgets the prepared names, since they belong to the old session.
 */
#include "results/postgres_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

// The types vector is handed straight to PQexecParams as its Oid array, which only works if the
// two types match.
static_assert(std::is_same<Oid, unsigned>::value, "type OIDs are passed as unsigned");

namespace {

// libpq's messages end in a newline and may run over several lines (a hint, each address it
// tried): one line, the parts joined.
std::string oneLine(const char* message) {
    std::string out;
    bool pendingBreak = false;
    // A null message reads as empty. Each run of CR and LF becomes one "; ", and only between
    // pieces of text. For example, "could not connect\nHINT: x\n" becomes "could not connect;
    // HINT: x".
    for (const char* p = message ? message : ""; *p; ++p) {
        if (*p == '\n' || *p == '\r') {
            pendingBreak = !out.empty();
            continue;
        }
        if (pendingBreak) {
            out += "; ";
            pendingBreak = false;
        }
        out += *p;
    }
    return out.empty() ? "unknown error" : out;
}

}  // namespace

PgResult::PgResult(pg_result* result) : result_(result) {}
PgResult::~PgResult() {
    PQclear(result_);
}
// The moved-from object keeps nullptr, and PQclear does nothing on null, so its destructor is
// harmless.
PgResult::PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

int PgResult::rows() const {
    return PQntuples(result_);
}
int PgResult::columns() const {
    return PQnfields(result_);
}
bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

// The length comes from PQgetlength rather than a NUL search. A NULL field reads as "", so callers
// that care check isNull.
std::string PgResult::text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

// Both NULL and text that strtoll cannot read give 0.
long long PgResult::integer(int row, int column) const {
    return isNull(row, column) ? 0 : std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

double PgResult::real(int row, int column) const {
    return isNull(row, column) ? 0.0 : std::strtod(PQgetvalue(result_, row, column), nullptr);
}

// PQcmdTuples gives an empty string for commands that report no count, which becomes 0 here.
long long PgResult::affectedRows() const {
    const char* count = PQcmdTuples(result_);
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

std::string PgResult::commandTag() const {
    const char* tag = PQcmdStatus(result_);
    return tag ? tag : "";
}

PgConnection::PgConnection(const std::string& url) {
    // The URL's own connect_timeout, then PGCONNECT_TIMEOUT, then ours: entries before the
    // expanded dbname give way to the URL's, and libpq reads the environment only for what no
    // entry sets.
    const char* envTimeout = std::getenv("PGCONNECT_TIMEOUT");
    const std::string timeout = std::to_string(kPostgresConnectTimeoutSeconds);
    // Text round-trips byte for byte: the client speaks UTF-8 whatever the server's locale or
    // PGCLIENTENCODING say (after the URL, so it wins).
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname",
                              "client_encoding", nullptr};
    const char* values[] = {envTimeout && *envTimeout ? envTimeout : timeout.c_str(), "zr8-results",
                            url.c_str(), "UTF8", nullptr};
    connection_ = PQconnectdbParams(keywords, values, 1);
    if (!connection_) {
        error_ = "out of memory";
        return;
    }
    // On failure, connection_ is kept so that the destructor's PQfinish frees it and reconnect can
    // try PQreset on it.
    if (PQstatus(connection_) != CONNECTION_OK) {
        error_ = oneLine(PQerrorMessage(connection_));
        return;
    }
    // Keeps the server's notices below warning level from reaching the client. Its outcome only
    // shows in error_.
    execScript("SET client_min_messages = warning");
}

PgConnection::~PgConnection() {
    PQfinish(connection_);
}

bool PgConnection::connected() const {
    return connection_ && PQstatus(connection_) == CONNECTION_OK;
}

bool PgConnection::reconnect() {
    if (!connection_) {
        return false;
    }
    PQreset(connection_);
    // Prepared statements die with the old session. Clearing the cache makes execPrepared prepare
    // each one again on the new session.
    prepared_.clear();
    if (PQstatus(connection_) != CONNECTION_OK) {
        error_ = oneLine(PQerrorMessage(connection_));
        return false;
    }
    error_.clear();
    sqlState_.clear();
    return execScript("SET client_min_messages = warning");
}

bool PgConnection::inTransaction() const {
    if (!connection_) {
        return false;
    }
    PGTransactionStatusType status = PQtransactionStatus(connection_);
    // ACTIVE means a command is still running inside the session. INERROR is a failed transaction
    // that still waits for its ROLLBACK. Both count as inside a transaction.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool PgConnection::failed(pg_result* result) {
    // A null result (no memory, or a lost link) is treated as a fatal error. The message then
    // falls back to the connection's own.
    ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        error_.clear();
        sqlState_.clear();
        return false;
    }
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    sqlState_ = state ? state : "";
    const char* message = result ? PQresultErrorMessage(result) : nullptr;
    error_ = oneLine(message && *message ? message : PQerrorMessage(connection_));
    return true;
}

std::optional<PgResult> PgConnection::exec(const std::string& sql,
                                           const std::vector<PgValue>& values,
                                           const std::vector<unsigned>& types) {
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const PgValue& value : values) {
        texts.push_back(value ? value->c_str() : nullptr);
    }
    // Types go along only when there is one per value; otherwise the server infers each
    // parameter's type. Null lengths and formats mean text parameters, and the final 0 asks for
    // text results.
    pg_result* result =
        PQexecParams(connection_, sql.c_str(), static_cast<int>(texts.size()),
                     types.size() == texts.size() && !types.empty() ? types.data() : nullptr,
                     texts.empty() ? nullptr : texts.data(), nullptr, nullptr, 0);
    if (failed(result)) {
        PQclear(result);
        return std::nullopt;
    }
    return PgResult(result);
}

std::optional<PgResult> PgConnection::execPrepared(const std::string& sql,
                                                   const std::vector<PgValue>& values) {
    // The cache is keyed by the SQL text. Names are numbered by the cache's size, so they stay
    // unique within a session: the first statement gets suffix 0, the next gets 1.
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        const std::string name = "zr8_" + std::to_string(prepared_.size());
        pg_result* made = PQprepare(connection_, name.c_str(), sql.c_str(), 0, nullptr);
        const bool bad = failed(made);
        PQclear(made);
        // A failed prepare is not cached, so the next call with the same SQL tries again.
        if (bad) {
            return std::nullopt;
        }
        found = prepared_.emplace(sql, name).first;
    }
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const PgValue& value : values) {
        texts.push_back(value ? value->c_str() : nullptr);
    }
    pg_result* result =
        PQexecPrepared(connection_, found->second.c_str(), static_cast<int>(texts.size()),
                       texts.empty() ? nullptr : texts.data(), nullptr, nullptr, 0);
    if (failed(result)) {
        PQclear(result);
        return std::nullopt;
    }
    return PgResult(result);
}

// PQexec takes a script of several statements and no parameters. Only success or failure comes
// back; the rows are freed here.
bool PgConnection::execScript(const std::string& sql) {
    pg_result* result = PQexec(connection_, sql.c_str());
    bool bad = failed(result);
    PQclear(result);
    return !bad;
}
