#include "results/postgres_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

static_assert(std::is_same<Oid, unsigned>::value, "type OIDs are passed as unsigned");

namespace {

// libpq's messages end in a newline and may run over several lines (a hint, each address it
// tried): one line, the parts joined.
std::string oneLine(const char* message) {
    std::string out;
    bool pendingBreak = false;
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

std::string withoutKeyValuePassword(std::string text, std::size_t from, char separator) {
    const std::string key = "password=";
    std::size_t at = from;
    while ((at = text.find(key, at)) != std::string::npos) {
        bool startsWord = at == from || text[at - 1] == separator || text[at - 1] == ' ' ||
                          text[at - 1] == '?' || text[at - 1] == '&';
        std::size_t valueStart = at + key.size();
        if (!startsWord) {
            at = valueStart;
            continue;
        }
        std::size_t valueEnd = valueStart;
        if (separator == ' ' && valueEnd < text.size() && text[valueEnd] == '\'') {
            // A quoted value: up to the closing quote, \' and \\ escaped inside.
            ++valueEnd;
            while (valueEnd < text.size() && text[valueEnd] != '\'') {
                valueEnd += text[valueEnd] == '\\' ? 2 : 1;
            }
            valueEnd = valueEnd < text.size() ? valueEnd + 1 : text.size();
        } else {
            while (valueEnd < text.size() && text[valueEnd] != separator && text[valueEnd] != ' ') {
                ++valueEnd;
            }
        }
        text.replace(valueStart, valueEnd - valueStart, "***");
        at = valueStart + 3;
    }
    return text;
}

}  // namespace

std::string redactedPostgresUrl(const std::string& url) {
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        std::string prefix = scheme;
        if (url.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string out = url;
        std::size_t authorityEnd = out.find_first_of("/?", prefix.size());
        if (authorityEnd == std::string::npos) {
            authorityEnd = out.size();
        }
        // The last @ of the authority ends the user part (a password may hold an escaped @,
        // never a raw one, but a careless one is hidden all the same).
        std::size_t at = out.rfind('@', authorityEnd);
        if (at != std::string::npos && at >= prefix.size()) {
            std::size_t colon = out.find(':', prefix.size());
            if (colon != std::string::npos && colon < at) {
                out.replace(colon + 1, at - colon - 1, "***");
            }
        }
        std::size_t query = out.find('?');
        return query == std::string::npos ? out : withoutKeyValuePassword(out, query + 1, '&');
    }
    return withoutKeyValuePassword(url, 0, ' ');
}

PgResult::PgResult(pg_result* result) : result_(result) {}
PgResult::~PgResult() {
    PQclear(result_);
}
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

std::string PgResult::text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

long long PgResult::integer(int row, int column) const {
    return isNull(row, column) ? 0 : std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

double PgResult::real(int row, int column) const {
    return isNull(row, column) ? 0.0 : std::strtod(PQgetvalue(result_, row, column), nullptr);
}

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
    if (PQstatus(connection_) != CONNECTION_OK) {
        error_ = oneLine(PQerrorMessage(connection_));
        return;
    }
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
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool PgConnection::failed(pg_result* result) {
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

bool PgConnection::execScript(const std::string& sql) {
    pg_result* result = PQexec(connection_, sql.c_str());
    bool bad = failed(result);
    PQclear(result);
    return !bad;
}
