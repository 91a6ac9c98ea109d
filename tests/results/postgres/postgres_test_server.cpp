/*
 * Test helpers for the PostgreSQL fixture. They read the server's URL from the environment and
 * rewrite a URL to name another database. ScratchDatabase creates a uniquely named database
 * through an admin connection to that URL, and drops it in its destructor only if creation
 * succeeded.
 */
#include "tests/results/postgres/postgres_test_server.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "results/postgres_connection.h"

const char* testPostgresUrl() {
    return std::getenv("ZR8_TEST_POSTGRES_URL");
}

std::string postgresUrlWithDatabase(const std::string& url, const std::string& database) {
    std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return url + " dbname=" + database;
    }
    std::size_t pathStart = url.find_first_of("/?", scheme + 3);
    if (pathStart == std::string::npos) {
        return url + "/" + database;
    }
    if (url[pathStart] == '?') {
        return url.substr(0, pathStart) + "/" + database + url.substr(pathStart);
    }
    std::size_t pathEnd = url.find('?', pathStart);
    return url.substr(0, pathStart + 1) + database +
           (pathEnd == std::string::npos ? "" : url.substr(pathEnd));
}

ScratchDatabase::ScratchDatabase() {
    static std::atomic<int> counter{0};
    std::random_device random;
    // The process id, a per-process counter and a random number keep names apart within and across
    // test processes.
    name_ = "zr8_case_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(random() % 1000000);
    const char* base = testPostgresUrl();
    PgConnection admin(base ? base : "");
    if (!admin.ok() || !admin.execScript("CREATE DATABASE " + name_)) {
        error_ = admin.error();
        return;
    }
    // url_ is set only on success; the destructor relies on that to skip the drop.
    url_ = postgresUrlWithDatabase(base, name_);
}

ScratchDatabase::~ScratchDatabase() {
    if (url_.empty()) {
        return;
    }
    PgConnection admin(testPostgresUrl());
    // WITH (FORCE) drops the database even while connections are still open.
    admin.execScript("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}
