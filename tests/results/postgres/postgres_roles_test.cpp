// The factory's three roles as docs/results.md sets them up: the owner creates the schema, a
// station stores runs (once) and cannot change them, the quality engineer's tools only read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "results/postgres_connection.h"
#include "results/results_store.h"
#include "tests/results/postgres/postgres_test_server.h"

namespace {

// The fixed run id makes the second store of this record a duplicate of the first.
RunRecord stationRun() {
    RunRecord record;
    record.runId = "0123456789abcdef0123456789abcdef";
    record.formatVersion = 2;
    record.unit = "ZR8-1001";
    record.attempt = 1;
    record.station = "Bench 1";
    record.startedAt = "2026-03-02T08:00:00Z";
    record.endedAt = "2026-03-02T08:10:00Z";
    record.verdict = "pass";
    RunItem item;
    item.kind = "value";
    item.group = "Single - Panel 1 / BATT MASTER";
    item.name = "up";
    item.required = true;
    item.seen = true;
    item.outcome = "pass";
    record.items = {item};
    return record;
}

TEST(PostgresRoles, EachRoleDoesWhatItNeedsAndNoMore) {
    ZR8_REQUIRE_TEST_POSTGRES();
    ScratchDatabase database;
    ASSERT_EQ(database.error(), "");
    // Roles belong to the whole server: names of this case's own.
    const std::string suffix = std::to_string(getpid());
    const std::string owner = "zr8_owner_" + suffix;
    const std::string station = "zr8_station_" + suffix;
    const std::string reader = "zr8_reader_" + suffix;
    std::string name;
    // The role is appended with '&', so the scratch URL is expected to carry a query part already.
    auto as = [&](const std::string& role) { return database.url() + "&user=" + role; };

    {
        PgConnection admin(database.url());
        ASSERT_TRUE(admin.ok()) << admin.error();
        auto current = admin.exec("SELECT current_database()");
        ASSERT_TRUE(current) << admin.error();
        name = current->text(0, 0);
        for (const std::string& role : {owner, station, reader}) {
            ASSERT_TRUE(admin.execScript("CREATE ROLE " + role + " LOGIN")) << admin.error();
        }
        // The owner gets the database. PUBLIC loses its default rights to connect and to create in
        // the public schema, and only the station and the reader may connect and use that schema.
        ASSERT_TRUE(admin.execScript(
            "ALTER DATABASE " + name + " OWNER TO " + owner + ";" + "REVOKE ALL ON DATABASE " +
            name + " FROM PUBLIC;" + "REVOKE CREATE ON SCHEMA public FROM PUBLIC;" +
            "GRANT CONNECT ON DATABASE " + name + " TO " + station + ", " + reader + ";" +
            "GRANT USAGE ON SCHEMA public TO " + station + ", " + reader))
            << admin.error();
    }
    std::string error;
    {
        // The owner's first run creates the schema, then grants the tables.
        auto store = openResultsStore(as(owner), error);
        ASSERT_NE(store, nullptr) << error;
        PgConnection connection(as(owner));
        // The station may read and insert everywhere and may update only these four tables.
        // Default privileges give the same rights on tables the owner creates later.
        ASSERT_TRUE(connection.execScript(
            "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO " + station + ";" +
            "GRANT UPDATE ON unit_summary, yield_rollup, failure_rollup, failure_days TO " +
            station + ";" + "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + reader + ";" +
            "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT ON TABLES TO " +
            station + ";" + "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO " +
            reader))
            << connection.error();
    }
    {
        auto store = openResultsStore(as(station), error);
        ASSERT_NE(store, nullptr) << error;
        // The first store lands and the identical second one reports AlreadyStored, under a role
        // that has no right to change a row it has stored.
        StoreResult stored = store->store(stationRun());
        EXPECT_EQ(stored.outcome, StoreOutcome::Stored) << stored.error;
        StoreResult again = store->store(stationRun());
        EXPECT_EQ(again.outcome, StoreOutcome::AlreadyStored) << again.error;
        PgConnection connection(as(station));
        // 42501 is the SQLSTATE for insufficient privilege.
        EXPECT_FALSE(connection.exec("DELETE FROM runs"));
        EXPECT_EQ(connection.sqlState(), "42501");  // insufficient privilege
        EXPECT_FALSE(connection.exec("UPDATE runs SET verdict = 'pass'"));
        EXPECT_FALSE(connection.execScript("CREATE TABLE mine (x int)"));
    }
    {
        auto store = openResultsStore(as(reader), error);
        ASSERT_NE(store, nullptr) << error;
        std::vector<HistoryRow> rows;
        ASSERT_TRUE(store->history("ZR8-1001", rows, error)) << error;
        EXPECT_EQ(rows.size(), 1u);
        std::vector<YieldRow> yield;
        ASSERT_TRUE(store->yield(YieldQuery{}, yield, error)) << error;
        ASSERT_EQ(yield.size(), 1u);
        EXPECT_EQ(yield[0].unitsTested, 1);
        RunRecord another = stationRun();
        // A new run id, so the refusal can only come from the reader's rights and not from a
        // duplicate.
        another.runId = "ffffffffffffffffffffffffffffffff";
        StoreResult refused = store->store(another);
        EXPECT_EQ(refused.outcome, StoreOutcome::Failed);
        EXPECT_NE(refused.error.find("permission denied"), std::string::npos) << refused.error;
    }
    // The database is dropped here, before the roles, because a role that still owns a database
    // cannot be dropped. These cleanup results are not checked.
    PgConnection admin(testPostgresUrl());
    admin.execScript("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    for (const std::string& role : {owner, station, reader}) {
        admin.execScript("DROP ROLE IF EXISTS " + role);
    }
}

}  // namespace
