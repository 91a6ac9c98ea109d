// The tests' PostgreSQL server (tests/results/pg_server.sh, started by a CTest fixture; its URL
// in ZR8_TEST_POSTGRES_URL) and a database of its own for each case.
#pragma once

#include <string>

// The server's URL: nothing when the program runs outside CTest (the variable unset: the case
// skips), an empty text when the fixture failed to start (the case fails).
const char* testPostgresUrl();

// The same URL naming another database on that server.
std::string postgresUrlWithDatabase(const std::string& url, const std::string& database);

// Skips the case outside CTest, fails it when the fixture did not start.
#define ZR8_REQUIRE_TEST_POSTGRES()                                                        \
    do {                                                                                   \
        if (!testPostgresUrl()) {                                                          \
            GTEST_SKIP() << "ZR8_TEST_POSTGRES_URL is not set: run through ctest, which "  \
                            "starts the server";                                           \
        }                                                                                  \
        ASSERT_STRNE(testPostgresUrl(), "") << "the PostgreSQL fixture (zr8_postgres_up) " \
                                               "did not start";                            \
    } while (false)

// A fresh, empty database for one case, dropped at its end (with whatever still connects).
class ScratchDatabase {
  public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // Empty when the database could not be made; error() says why.
    const std::string& url() const { return url_; }
    const std::string& error() const { return error_; }

  private:
    std::string name_;
    std::string url_;
    std::string error_;
};
