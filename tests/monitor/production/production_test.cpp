// The production record's files: the unit serial and its file form, report names in the report
// folder, and attempt numbers read from the reports already there (damaged ones included).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "monitor/production/report_fields.h"
#include "monitor/production/report_folder.h"
#include "monitor/production/unit_serial.h"

namespace {

namespace fs = std::filesystem;

// The serial is trimmed of surrounding whitespace. It is refused when empty, longer than 64
// characters, or holding a control byte or 0x7F; otherwise it is kept as typed. The file stem
// replaces each other byte with '_', one per byte. So "../../" becomes six underscores, and each
// two-byte é becomes "__".
TEST(UnitSerial, TrimmedAndCheckedThenMadeSafeForAFileName) {
    const struct {
        std::string typed;
        const char* unit;  // null: refused
        const char* stem;
    } cases[] = {
        {"ZR8-00412", "ZR8-00412", "ZR8-00412"},
        {"  ZR8_7\r\n", "ZR8_7", "ZR8_7"},
        {"../../etc/passwd", "../../etc/passwd", "______etc_passwd"},
        {"..", "..", "__"},
        {"C:\\units\\A 1", "C:\\units\\A 1", "C__units_A_1"},
        {"x.json", "x.json", "x_json"},
        {"a<b>|c?*\"", "a<b>|c?*\"", "a_b__c___"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "__t__"},
        {std::string(64, 'U'), "UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU",
         "UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU"},
        {std::string(65, 'U'), nullptr, nullptr},
        {"", nullptr, nullptr},
        {" \t\r\n", nullptr, nullptr},
        {"A\x01"
         "B",
         nullptr, nullptr},
        {"A\x7f", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // A refused serial must leave the output as it was.
        std::string unit = "unchanged";
        std::string error;
        const bool taken = checkUnitSerial(c.typed, unit, error);
        EXPECT_EQ(taken, c.unit != nullptr) << c.typed;
        if (c.unit == nullptr) {
            EXPECT_EQ(unit, "unchanged");
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(unit, c.unit);
        // The stem is made from the kept serial, not from the text as typed.
        EXPECT_EQ(unitFileStem(unit), c.stem) << c.typed;
    }
}

TEST(ReportFields, OnlyAWholeWellFormedObjectIsRead) {
    ReportFields fields;
    ASSERT_TRUE(readReportFields(
        " {\"a\":[1,{\"b\":null}],\"unit\":\"Z\\u0041\\\"1\",\"x\":-1.5e3,\"attempt\":3}\n",
        fields));
    EXPECT_TRUE(fields.hasUnit);
    EXPECT_EQ(fields.unit, "ZA\"1");
    EXPECT_TRUE(fields.hasAttempt);
    EXPECT_EQ(fields.attempt, 3.0);
    // 100000 unclosed brackets, a nesting depth the reader must refuse.
    const std::string deep = "{\"unit\":\"Z\",\"n\":" + std::string(100000, '[');
    for (const std::string& damaged :
         {std::string("{\"unit\":\"Z\",\"attempt\":3"), std::string("{\"unit\":\"Z\"} x"),
          std::string("{\"unit\":\"Z\",\"attempt\":03}"), std::string("{\"unit\":\"Z\x01\"}"),
          std::string("[1]"), std::string(""), std::string("{\"unit\":\"\\u00G1\"}"),
          std::string("{\"unit\":\"Z\",}"), deep, std::string("\0\0\0", 3),
          std::string("{\"unit\":\"Z\",\"unit\":\"Y\",\"attempt\":1}"),
          std::string("{\"unit\":\"Z\",\"n\":{\"a\":1,\"a\":2}}"),
          std::string("{\"unit\":\"Z\",\"attempt\":1e999}")}) {
        EXPECT_FALSE(readReportFields(damaged, fields)) << damaged.substr(0, 40);
    }
}

// A report name is the stem, a dash, eight digits, a dash, six digits, an optional dash with
// digits, then ".json".
TEST(ReportFolder, ReportNamesOfAUnit) {
    EXPECT_TRUE(isReportFileName("A-1-20240502-140312.json", "A-1"));
    EXPECT_TRUE(isReportFileName("A-1-20240502-140312-12.json", "A-1"));
    EXPECT_FALSE(isReportFileName("A-1-20240502-140312.html", "A-1"));
    // The rest after A-1 must be digits, so a report of unit A-1-B is not taken as one of A-1's.
    EXPECT_FALSE(isReportFileName("A-1-B-20240502-140312.json", "A-1"));  // unit A-1-B
    // The digit groups must be exactly eight and six long. Here they are seven and seven.
    EXPECT_FALSE(isReportFileName("A-1-2024050-1403120.json", "A-1"));
    EXPECT_FALSE(isReportFileName("A-1-20240502-140312-.json", "A-1"));
    EXPECT_FALSE(isReportFileName("A-1-20240502-140312-x.json", "A-1"));
    EXPECT_FALSE(isReportFileName("A-1.json", "A-1"));
}

class ReportFolderTest : public ::testing::Test {
  protected:
    // The folder is not created, so the first lookup meets a missing folder.
    ReportFolderTest() {
        std::random_device random;
        dir = fs::temp_directory_path() / ("zr8-report-folder-" + std::to_string(random()));
    }
    ~ReportFolderTest() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void file(const std::string& name, const std::string& content) {
        fs::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    // The attempt is pasted in as raw text, so malformed numbers can be written too.
    static std::string report(const std::string& unit, const std::string& attempt) {
        return "{\"startedAt\":\"x\",\"unit\":\"" + unit + "\",\"attempt\":" + attempt +
               ",\"coverage\":{\"items\":[]}}\n";
    }
    // -1 shows through if nextAttempt leaves the number unset.
    int attempt(const std::string& unit) {
        int number = -1;
        std::string error;
        EXPECT_TRUE(nextAttempt(dir.string(), unit, number, error)) << error;
        return number;
    }
    fs::path dir;
};

// The counts here work out as the larger of the number of the unit's report names and its highest
// attempt, plus one. For ZR8-1, two reports with attempts 1 and 2 give 3. For ZR8-2, one report
// with attempt 7 gives 8.
TEST_F(ReportFolderTest, AttemptsCountTheUnitsOwnReportsOnly) {
    EXPECT_EQ(attempt("ZR8-1"), 1);  // no folder yet
    fs::create_directories(dir);
    EXPECT_EQ(attempt("ZR8-1"), 1);
    file("ZR8-1-20240502-140312.json", report("ZR8-1", "1"));
    file("ZR8-1-20240502-150000.json", report("ZR8-1", "2"));
    file("ZR8-2-20240502-150000.json", report("ZR8-2", "7"));  // another unit
    // The name's stem is ZR8_1, but the content says ZR8.1, whose stem is also ZR8_1. That unit's
    // attempt 9 gives 10.
    file("ZR8_1-20240502-150000.json", report("ZR8.1", "9"));  // another unit, same file form
    file("ZR8-1-20240502-150000.html", "<html>");
    file("notes.txt", "attempt 40");
    EXPECT_EQ(attempt("ZR8-1"), 3);
    EXPECT_EQ(attempt("ZR8-2"), 8);
    EXPECT_EQ(attempt("ZR8.1"), 10);
    EXPECT_EQ(attempt("ZR8-3"), 1);
}

// The folder keeps the reports of older tool versions: each format counts as an attempt.
TEST_F(ReportFolderTest, ReportsOfEveryFormatCount) {
    file("U-20240502-140312.json",
         "{\"startedAt\":\"x\",\"passed\":false,\"unit\":\"U\",\"attempt\":1,\"coverage\":{\"run\":"
         "true,"
         "\"required\":103,\"seen\":101,\"items\":[{\"slot\":0,\"required\":true,\"seen\":true}]}}"
         "\n");
    EXPECT_EQ(attempt("U"), 2);
    file("U-20240502-140313.json",
         "{\"formatVersion\":2,\"startedAt\":\"x\",\"unit\":\"U\",\"attempt\":2,\"coverage\":{"
         "\"run\":true,\"requiredCount\":103,\"seenCount\":103,\"items\":[{\"slot\":0,"
         "\"required\":true,\"seen\":true}]}}\n");
    EXPECT_EQ(attempt("U"), 3);
}

TEST_F(ReportFolderTest, ADamagedReportNeverLowersTheNumber) {
    file("U-20240502-140312.json", report("U", "1"));
    file("U-20240502-140313.json", report("U", "2"));
    file("U-20240502-140314.json", report("U", "3").substr(0, 30));  // cut short
    // Three report names, with attempt 2 the highest believable one: max(3, 2) + 1 = 4.
    EXPECT_EQ(attempt("U"), 4);
    file("U-20240502-140315.json", "");                    // claimed, never written
    // 1e300, -4 and 2.5 each parse but are not believed, so only the file counts.
    file("U-20240502-140316.json", report("U", "1e300"));  // not believed
    file("U-20240502-140317.json", report("U", "-4"));
    file("U-20240502-140318.json", report("U", "2.5"));
    file("U-20240502-140319.json", std::string(5000, '['));
    fs::create_directories(dir / "U-20240502-140320.json");  // a folder of that name
    // Nine report names, including the folder, against a highest believable attempt of 2: 9 + 1 =
    // 10.
    EXPECT_EQ(attempt("U"), 10);
    // A report with a high but believable attempt sets the number.
    file("U-20240502-140321.json", report("U", "40"));
    // max(10, 40) + 1 = 41.
    EXPECT_EQ(attempt("U"), 41);
}

#ifndef _WIN32
// Links and the FIFO count by their names only. Had the link to a file saying 40 been read, the
// result would be 41; four names give 5.
TEST_F(ReportFolderTest, WhatIsNotARegularFileUnderAReportNameCountsWithoutBeingRead) {
    file("U-20240502-140312.json", report("U", "1"));
    file("elsewhere.txt", report("U", "40"));
    fs::create_symlink(dir / "elsewhere.txt", dir / "U-20240502-140313.json");
    fs::create_symlink("/dev/zero", dir / "U-20240502-140314.json");
    // A FIFO would hold a reader that waits for a writer until someone writes.
    ASSERT_EQ(mkfifo((dir / "U-20240502-140315.json").c_str(), 0600), 0);
    EXPECT_EQ(attempt("U"), 5);
}
#endif

// Claims made with the same start time must still get distinct names. The unit A/1 has the stem
// A_1.
TEST_F(ReportFolderTest, TwoReportsInTheSameSecondGetTwoNames) {
    const std::time_t start = std::time(nullptr);
    const std::string folder = (dir / "new" / "folder").string();
    ReportFolderClaim first;
    ReportFolderClaim second;
    ReportFolderClaim third;
    std::string error;
    ASSERT_TRUE(claimReportFiles(folder, "A/1", start, first, error)) << error;
    ASSERT_TRUE(claimReportFiles(folder, "A/1", start, second, error)) << error;
    EXPECT_NE(first.json.path(), second.json.path());
    EXPECT_EQ(fs::path(first.json.path()).parent_path(), dir / "new" / "folder");
    EXPECT_TRUE(isReportFileName(fs::path(first.json.path()).filename().string(), "A_1"));
    EXPECT_TRUE(isReportFileName(fs::path(second.json.path()).filename().string(), "A_1"));
    // substr(19) skips "A_1", a dash, eight digits, a dash and six digits: 3 + 1 + 8 + 1 + 6 = 19.
    EXPECT_EQ(fs::path(second.json.path()).filename().string().substr(19), "-2.json");
    EXPECT_EQ(fs::path(second.html.path()).filename().string().substr(19), "-2.html");
    // An HTML page left alone also holds its name.
    std::ofstream(fs::path(first.json.path())
                      .replace_filename(fs::path(first.json.path()).stem().string() + "-3.html"))
        << "x";
    // -3 is held by the HTML page, so the third claim takes -4. Its attempt is still 3, so
    // attempts do not follow the name's suffix.
    ASSERT_TRUE(claimReportFiles(folder, "A/1", start, third, error)) << error;
    EXPECT_EQ(fs::path(third.json.path()).filename().string().substr(19), "-4.json");
    EXPECT_FALSE(
        fs::exists(fs::path(folder) / (fs::path(first.json.path()).stem().string() + "-3.json")))
        << "the JSON claimed beside a taken page is let go";
    // Each claim holds a report that counts as an attempt while its run goes on.
    EXPECT_EQ((std::vector<int>{first.attempt, second.attempt, third.attempt}),
              (std::vector<int>{1, 2, 3}));

    // A plain file where the folder should be makes the claim fail, and the error names its path.
    file("blocker", "a file, not a folder");
    ReportFolderClaim none;
    EXPECT_FALSE(claimReportFiles((dir / "blocker").string(), "A", start, none, error));
    EXPECT_NE(error.find("blocker"), std::string::npos) << error;
}

// A claim writes a running report at once. While the claim is held, nextAttempt sees attempt 1 and
// gives 2. Once the claim is destroyed, the report is removed and the count falls back to 1.
TEST_F(ReportFolderTest, AClaimedReportIsARunningReportAndIsGoneUnlessKept) {
    const std::time_t start = std::time(nullptr);
    // A unit typed in UTF-8 must read back as typed, or a concurrent run would not count it.
    for (const std::string unit : {"Z\"9", "J\xc3\xbcrgen-\xe5\x8f\xb7"}) {
        SCOPED_TRACE(unit);
        std::string error;
        std::string path;
        {
            ReportFolderClaim claim;
            ASSERT_TRUE(claimReportFiles(dir.string(), unit, start, claim, error)) << error;
            path = claim.json.path();
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            EXPECT_EQ(text, runningReportJson(unit, 1));
            ReportFields fields;
            ASSERT_TRUE(readReportFields(text, fields)) << text;
            EXPECT_EQ(fields.unit, unit);
            EXPECT_EQ(fields.attempt, 1.0);
            EXPECT_EQ(attempt(unit), 2);
            EXPECT_TRUE(fs::exists(claim.html.path()));
        }
        // A run that ended without a verdict leaves nothing behind.
        EXPECT_FALSE(fs::exists(path));
        // The unit's count is back to 1, so the removed report no longer counts.
        EXPECT_EQ(attempt(unit), 1);
    }
}

// Eight threads wait on `go` and then claim together. Every claim must succeed, with attempts
// exactly 1 to 8 and eight distinct paths.
TEST_F(ReportFolderTest, ConcurrentClaimsOfOneUnitGetDistinctAttempts) {
    // Eight runs of one unit at once, in a few rounds (one folder each): a race between reading
    // the folder and claiming a name seldom shows in a single round.
    const std::time_t start = std::time(nullptr);
    constexpr int kRuns = 8;
    for (int round = 0; round < 10; ++round) {
        // Each round uses a fresh folder, so attempts start again at 1.
        const std::string folder = (dir / std::to_string(round)).string();
        std::vector<ReportFolderClaim> claims(kRuns);
        std::vector<std::string> errors(kRuns);
        std::vector<int> made(kRuns, 0);
        std::vector<std::thread> runs;
        std::atomic<bool> go{false};
        for (int i = 0; i < kRuns; ++i) {
            runs.emplace_back([&, i] {
                // Spinning until `go` lines the threads up so their claims overlap as closely as
                // possible.
                while (!go) {
                    std::this_thread::yield();
                }
                made[i] = claimReportFiles(folder, "U", start, claims[i], errors[i]) ? 1 : 0;
            });
        }
        go = true;
        for (std::thread& run : runs) {
            run.join();
        }
        std::set<int> attempts;
        std::set<std::string> names;
        for (int i = 0; i < kRuns; ++i) {
            EXPECT_EQ(made[i], 1) << errors[i];
            attempts.insert(claims[i].attempt);
            names.insert(claims[i].json.path());
        }
        // A repeated or skipped attempt would show here as a set other than 1 to 8.
        ASSERT_EQ(attempts, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "round " << round;
        EXPECT_EQ(names.size(), 8u);
    }
}

}  // namespace
