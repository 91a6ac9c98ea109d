// The import's reader thread: reports come in the order a plain loop reads them (folders as
// given, names sorted), damaged and unfinished ones in their places, however few may wait, and a
// folder that cannot be read ends the feed where a plain loop would stop.
#include "results/report_feed.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string finishedReport(const std::string& unit) {
    return R"({"startedAt":"2026-12-07T10:00:00Z","seconds":1.0,"connection":"COM5",)"
           R"("mainboard":"","passed":true,"unit":")" +
           unit +
           R"(","coverage":{"run":true,"required":1,"seen":1,"items":[{"slot":0,"module":18,)"
           R"("groupBox":"G","label":"L","value":"up","required":true,"seen":true,)"
           R"("firstSeenSeconds":0.5}]},"outputTest":[]})";
}

class ReportFeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string templ =
            (std::filesystem::temp_directory_path() / "zr8-report-feed-XXXXXX").string();
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        root_ = name.data();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string folder(const std::string& name) {
        const std::string path = root_ + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string root_;
};

struct Seen {
    std::string path;
    ReportReading reading;
    std::string unit;
};

std::vector<Seen> drain(ReportFeed& feed) {
    std::vector<Seen> seen;
    FedReport report;
    while (feed.next(report)) {
        EXPECT_EQ(report.kind, FedReport::Kind::Report) << report.path << ": " << report.reason;
        if (report.reading == ReportReading::Damaged) {
            EXPECT_FALSE(report.reason.empty()) << report.path;
        }
        seen.push_back({report.path, report.reading, report.record.unit});
    }
    return seen;
}

TEST_F(ReportFeedTest, ReportsComeInFolderAndNameOrderWithDamagedOnesInPlace) {
    const std::string a = folder("b-first");
    const std::string b = folder("a-second");
    // Written out of order; 40 reports in a, more than any queue below holds.
    std::vector<Seen> expected;
    for (int i = 39; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "r%02d.json", i);
        write(a + "/" + name,
              i == 7 ? std::string("{\"unit\":") : finishedReport("U" + std::to_string(i)));
    }
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "r%02d.json", i);
        expected.push_back({a + "/" + name, i == 7 ? ReportReading::Damaged : ReportReading::Run,
                            i == 7 ? "" : "U" + std::to_string(i)});
    }
    write(b + "/c.json", finishedReport("C"));
    write(b + "/a.json", R"({"unit":"ZR8-1","attempt":3,"retest":true,"result":"running"})");
    ASSERT_EQ(mkfifo((b + "/b.json").c_str(), 0600), 0);  // passed over, never waited on
    write(b + "/notes.txt", finishedReport("not a report"));
    folder("a-second/sub.json");
    expected.push_back({b + "/a.json", ReportReading::Running, ""});
    expected.push_back({b + "/c.json", ReportReading::Run, "C"});

    // Room for many, for two, and for one whatever its size (a byte limit below any report).
    const std::pair<std::size_t, std::size_t> limits[] = {
        {kFeedReports, kFeedBytes}, {2, kFeedBytes}, {64, 1}};
    for (const auto& limit : limits) {
        SCOPED_TRACE(std::to_string(limit.first) + " reports, " + std::to_string(limit.second) +
                     " bytes");
        ReportFeed feed({a, b}, limit.first, limit.second);
        const std::vector<Seen> seen = drain(feed);
        ASSERT_EQ(seen.size(), expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].path, expected[i].path);
            EXPECT_EQ(seen[i].reading, expected[i].reading) << seen[i].path;
            EXPECT_EQ(seen[i].unit, expected[i].unit) << seen[i].path;
        }
    }
}

TEST_F(ReportFeedTest, AFolderThatCannotBeReadEndsTheFeedInItsPlace) {
    const std::string a = folder("a");
    const std::string c = folder("c");
    write(a + "/1.json", finishedReport("A1"));
    write(a + "/2.json", finishedReport("A2"));
    write(c + "/1.json", finishedReport("C1"));
    ReportFeed feed({a, root_ + "/missing", c}, 1, kFeedBytes);
    FedReport report;
    ASSERT_TRUE(feed.next(report));
    EXPECT_EQ(report.record.unit, "A1");
    ASSERT_TRUE(feed.next(report));
    EXPECT_EQ(report.record.unit, "A2");
    ASSERT_TRUE(feed.next(report));
    EXPECT_EQ(report.kind, FedReport::Kind::FolderError);
    EXPECT_EQ(report.path, root_ + "/missing");
    EXPECT_NE(report.reason.find("cannot read the folder " + root_ + "/missing"), std::string::npos)
        << report.reason;
    EXPECT_FALSE(feed.next(report));
}

// An import that stops early (the store lost) leaves a reader waiting for room: it must end.
TEST_F(ReportFeedTest, ACallerThatStopsEarlyEndsTheReader) {
    const std::string a = folder("a");
    for (int i = 0; i < 20; ++i) {
        write(a + "/" + std::to_string(i) + ".json", finishedReport(std::to_string(i)));
    }
    for (int taken = 0; taken < 3; ++taken) {
        ReportFeed feed({a}, 2, kFeedBytes);
        FedReport report;
        for (int i = 0; i < taken; ++i) {
            ASSERT_TRUE(feed.next(report));
        }
    }  // each feed's end waits for its reader; a reader that never ends hangs the test
}

}  // namespace
