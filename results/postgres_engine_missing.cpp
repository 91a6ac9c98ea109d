// A build without libpq: a PostgreSQL store is refused with the reason.
#include "results/sql_engine.h"

std::unique_ptr<SqlEngine> openPostgresEngine(const std::string& url, std::string& error) {
    error = "results store " + url +
            ": PostgreSQL support is not built into this program (built without libpq)";
    return nullptr;
}
