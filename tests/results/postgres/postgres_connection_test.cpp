// The libpq connection under the results store: passwords never reach a message, a server that
// does not answer gives up after the connect timeout, a statement's values never become SQL.
#include "results/postgres_connection.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "tests/results/postgres/postgres_test_server.h"

namespace {

TEST(PostgresConnection, ServerNotThereGivesLibpqsReasonWithoutThePassword) {
    // A socket folder where no server listens.
    char folder[] = "/tmp/zr8-nopg.XXXXXX";
    // The folder is made and then removed after the connection attempt, so the socket path named
    // in the URL exists at no point with a server behind it.
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string url = std::string("postgresql://station:s3cret@/results?host=") + folder;
    PgConnection connection(url);
    rmdir(folder);
    EXPECT_FALSE(connection.ok());
    // The error must name where the connection was tried, must leave out the URL's password, and
    // must fit on one line.
    EXPECT_NE(connection.error().find(folder), std::string::npos) << connection.error();
    EXPECT_EQ(connection.error().find("s3cret"), std::string::npos) << connection.error();
    EXPECT_EQ(connection.error().find('\n'), std::string::npos) << connection.error();
}

TEST(PostgresConnection, ServerThatNeverAnswersTimesOut) {
    // A port that takes the connection (the kernel's backlog) but never says a word, as a hung
    // server or a half-open link does.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket
    // listens but never accepts, so the kernel completes the handshake and then nothing follows.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::string url = "postgresql://station@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                      "/results?sslmode=disable";

    // A thread of its own, so a connection that hangs fails the case instead of the run.
    auto outcome = std::make_shared<std::promise<std::string>>();
    std::future<std::string> error = outcome->get_future();
    auto started = std::chrono::steady_clock::now();
    std::thread([url, outcome] {
        PgConnection connection(url);
        outcome->set_value(connection.ok() ? "connected" : connection.error());
    }).detach();
    // The connection gets up to six times its timeout. If the thread is still hanging after that,
    // the case fails and the thread is left detached.
    ASSERT_EQ(error.wait_for(std::chrono::seconds(kPostgresConnectTimeoutSeconds * 6)),
              std::future_status::ready)
        << "still waiting for a server that never answers";
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_NE(error.get().find("timeout"), std::string::npos);
    // The connection must give up on its own timeout, not early: with a 10-second timeout it must
    // take at least 9 seconds.
    EXPECT_GE(took, std::chrono::seconds(kPostgresConnectTimeoutSeconds - 1));
    close(listener);
}

TEST(PostgresConnection, ValuesTravelApartFromTheStatement) {
    ZR8_REQUIRE_TEST_POSTGRES();
    ScratchDatabase database;
    ASSERT_EQ(database.error(), "");
    PgConnection connection(database.url());
    ASSERT_TRUE(connection.ok()) << connection.error();
    ASSERT_TRUE(connection.execScript("CREATE TABLE t (v text)"));
    // Spliced into the SQL text, this string would close the literal and drop the table. Sent as
    // the value of $1, it must come back as ordinary text.
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(connection.exec("INSERT INTO t VALUES ($1)", {hostile})) << connection.error();
    // std::nullopt is sent as SQL NULL.
    ASSERT_TRUE(connection.exec("INSERT INTO t VALUES ($1)", {std::nullopt}));
    // NULLS LAST puts the hostile text in row 0 and the NULL in row 1.
    auto rows = connection.exec("SELECT v FROM t ORDER BY v NULLS LAST");
    ASSERT_TRUE(rows) << connection.error();
    ASSERT_EQ(rows->rows(), 2);
    EXPECT_EQ(rows->text(0, 0), hostile);
    EXPECT_TRUE(rows->isNull(1, 0));
}

TEST(PostgresConnection, FailedStatementSaysWhyAndTheNextOneClearsIt) {
    ZR8_REQUIRE_TEST_POSTGRES();
    ScratchDatabase database;
    ASSERT_EQ(database.error(), "");
    PgConnection connection(database.url());
    ASSERT_TRUE(connection.ok()) << connection.error();
    ASSERT_TRUE(connection.execScript("CREATE TABLE t (k text PRIMARY KEY)"));
    ASSERT_TRUE(connection.exec("INSERT INTO t VALUES ($1)", {"a"}));
    EXPECT_FALSE(connection.exec("INSERT INTO t VALUES ($1)", {"a"}));
    // 23505 is PostgreSQL's SQLSTATE for a unique violation.
    EXPECT_EQ(connection.sqlState(), "23505");
    EXPECT_NE(connection.error().find("duplicate key"), std::string::npos) << connection.error();
    // A later successful statement must clear both the SQLSTATE and the message left by the failed
    // one.
    EXPECT_TRUE(connection.exec("SELECT 1"));
    EXPECT_EQ(connection.sqlState(), "");
    EXPECT_EQ(connection.error(), "");
}

TEST(PostgresConnection, LibpqsEnvironmentFillsWhatTheUrlLeavesOut) {
    ZR8_REQUIRE_TEST_POSTGRES();
    ScratchDatabase database;
    ASSERT_EQ(database.error(), "");
    std::string socketFolder, user, name;
    {
        PgConnection connection(database.url());
        ASSERT_TRUE(connection.ok()) << connection.error();
        auto where = connection.exec(
            "SELECT current_setting('unix_socket_directories'), current_user, "
            "current_database()");
        ASSERT_TRUE(where) << connection.error();
        // The server's socket folder, user and database name are read from a working connection,
        // so that the environment alone can name them.
        socketFolder = where->text(0, 0);
        user = where->text(0, 1);
        name = where->text(0, 2);
    }
    setenv("PGHOST", socketFolder.c_str(), 1);
    setenv("PGUSER", user.c_str(), 1);
    setenv("PGDATABASE", name.c_str(), 1);
    PgConnection connection("postgresql://");
    unsetenv("PGHOST");
    unsetenv("PGUSER");
    unsetenv("PGDATABASE");
    ASSERT_TRUE(connection.ok()) << connection.error();
    auto where = connection.exec("SELECT current_database()");
    ASSERT_TRUE(where) << connection.error();
    EXPECT_EQ(where->text(0, 0), name);
}

}  // namespace
