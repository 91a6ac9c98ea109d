// Claimed files: a name held in any form is never written, writes go through the claim whatever
// happens to the name afterwards, and a named file is replaced whole by a rename, never through
// a link.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "monitor/production/claimed_file.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own randomly named folder. Claims are made in "shared", while "outside" holds
// a file whose text "precious" must come through every test unchanged.
class ClaimedFileTest : public ::testing::Test {
  protected:
    ClaimedFileTest() {
        std::random_device random;
        // A random suffix keeps concurrent test runs in separate folders.
        dir = fs::temp_directory_path() / ("zr8-claimed-file-" + std::to_string(random()));
        fs::create_directories(dir / "shared");
        fs::create_directories(dir / "outside");
        outside = dir / "outside" / "victim";
        std::ofstream(outside, std::ios::binary) << "precious";
    }
    ~ClaimedFileTest() override {
        std::error_code ignored;
        // The error_code overload keeps teardown from throwing.
        fs::remove_all(dir, ignored);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string shared(const std::string& name) const { return (dir / "shared" / name).string(); }
    // Nothing in the shared folder but what is named.
    std::size_t entries() const {
        // Counting entries shows whether a temporary file was left behind.
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()));
    }
    fs::path dir;
    fs::path outside;
};

// create reports Taken for a name that exists as a file, a folder, a link or a dangling link, and
// leaves the claim closed. It writes through none of them.
TEST_F(ClaimedFileTest, ANameHeldInAnyFormIsTakenAndLeftAlone) {
    std::ofstream(shared("file"), std::ios::binary) << "earlier";
    fs::create_directories(shared("folder"));
#ifndef _WIN32
    fs::create_symlink(outside, shared("link"));
    fs::create_symlink(dir / "outside" / "not-yet", shared("dangling"));
#endif
    for (const char* name : {"file", "folder", "link", "dangling"}) {
        // symlink_status makes a dangling link count as existing. Where links are not made, those
        // names are skipped.
        if (!fs::exists(fs::symlink_status(shared(name)))) {
            continue;  // no links here
        }
        ClaimedFile claim;
        std::string error;
        EXPECT_EQ(claim.create(shared(name), "report file", error), ClaimedFile::Claim::Taken)
            << name;
        EXPECT_FALSE(claim.isOpen());
    }
    EXPECT_EQ(read(shared("file")), "earlier");
    EXPECT_EQ(read(outside), "precious");
    // The dangling link's target was not created, so create did not follow the link.
    EXPECT_FALSE(fs::exists(dir / "outside" / "not-yet"));
}

TEST_F(ClaimedFileTest, WritesGoThroughTheClaimWhateverHappensToTheName) {
    ClaimedFile claim;
    std::string error;
    ASSERT_EQ(claim.create(shared("r.json"), "report file", error), ClaimedFile::Claim::Made)
        << error;
    // Two writes in a row: the second replaces the first, longer text entirely.
    ASSERT_TRUE(claim.write("a first, longer text", error)) << error;
    ASSERT_TRUE(claim.write("final", error)) << error;
    EXPECT_EQ(read(shared("r.json")), "final");  // the whole file, nothing of the first text
#ifndef _WIN32
    // Someone sharing the folder swaps the claimed file for a link to a file of the user's.
    fs::rename(shared("r.json"), shared("moved"));
    fs::create_symlink(outside, shared("r.json"));
    // This write lands in the moved file, not the link now at the name, so writes go to what the
    // claim opened and not to the path.
    ASSERT_TRUE(claim.write("report", error)) << error;
    EXPECT_TRUE(claim.close(error)) << error;
    EXPECT_EQ(read(outside), "precious");
    EXPECT_EQ(read(shared("moved")), "report");
#endif
}

// A claim destroyed without close removes its file. A closed claim keeps its file.
TEST_F(ClaimedFileTest, AClaimNotKeptIsRemovedAndAClosedOneStays) {
    std::string error;
    {
        ClaimedFile dropped;
        ASSERT_EQ(dropped.create(shared("dropped"), "report file", error),
                  ClaimedFile::Claim::Made);
        ClaimedFile closed;
        ASSERT_EQ(closed.create(shared("closed"), "report file", error), ClaimedFile::Claim::Made);
        ASSERT_TRUE(closed.write("x", error));
        ASSERT_TRUE(closed.close(error)) << error;
    }
    EXPECT_FALSE(fs::exists(shared("dropped")));
    EXPECT_EQ(read(shared("closed")), "x");
}

// ReplacedFile writes to a temporary in the target's own folder. The target keeps its old text
// until commit.
TEST_F(ClaimedFileTest, ANamedFileIsReplacedWholeOnlyAtCommit) {
    std::ofstream(shared("run.xml"), std::ios::binary) << "the last run's result";
    std::string error;
    {
        ReplacedFile junit;
        ASSERT_TRUE(junit.claim(shared("run.xml"), "JUnit file", error)) << error;
        EXPECT_EQ(fs::path(junit.temporaryPath()).parent_path(), dir / "shared");
        ASSERT_TRUE(junit.write("<testsuites/>", error)) << error;
        EXPECT_EQ(read(shared("run.xml")), "the last run's result");
        ASSERT_TRUE(junit.commit(error)) << error;
    }
    EXPECT_EQ(read(shared("run.xml")), "<testsuites/>");
    EXPECT_EQ(entries(), 1u) << "no temporary file is left";
    {
        ReplacedFile unfinished;  // a run that ends before its result
        ASSERT_TRUE(unfinished.claim(shared("run.xml"), "JUnit file", error)) << error;
        // The temporary exists as soon as the claim is made: two entries while it is held.
        EXPECT_EQ(entries(), 2u);
    }
    // Destroying the claim without a commit removes the temporary and leaves the old result in
    // place.
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(read(shared("run.xml")), "<testsuites/>");
    // A stream onto the claim, as a capture is written as it goes.
    ReplacedFile capture;
    ASSERT_TRUE(capture.claim(shared("cap"), "capture file", error)) << error;
    // The stream writes to the temporary. The test closes it with fclose itself before commit.
    std::FILE* stream = capture.stream(error);
    ASSERT_NE(stream, nullptr) << error;
    std::fputs("chunks", stream);
    std::fclose(stream);
    ASSERT_TRUE(capture.commit(error)) << error;
    EXPECT_EQ(read(shared("cap")), "chunks");
}

// Each refusal names what the file is for and its path, then the reason, on one line.
TEST_F(ClaimedFileTest, ANamedFileThatCannotBeClaimedIsRefusedWithThePathAndTheReason) {
    const struct {
        std::string target;
        const char* says;
    } cases[] = {
#ifdef _WIN32
        // The system's words for it differ between Windows and Wine.
        {shared("no-such-folder/run.xml"), "run.xml: "},
#else
        {shared("no-such-folder/run.xml"), ": No such file or directory"},
#endif
#ifndef _WIN32
        {shared("link.xml"), " is a symbolic link"},
        {shared("dangling.xml"), " is a symbolic link"},
        {"/dev/null", " is not a regular file"},
        {"/dev/null/run.xml", ": Not a directory"},
#endif
        {shared("folder.xml"), " is not a regular file"},
    };
#ifndef _WIN32
    fs::create_symlink(outside, shared("link.xml"));
    fs::create_symlink(dir / "outside" / "not-yet", shared("dangling.xml"));
#endif
    fs::create_directories(shared("folder.xml"));
    for (const auto& c : cases) {
        ReplacedFile file;
        std::string error;
        EXPECT_FALSE(file.claim(c.target, "JUnit file", error)) << c.target;
        EXPECT_NE(error.find("JUnit file " + c.target), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The error must not end in a space, so the reason actually follows the path.
        EXPECT_NE(error.back(), ' ') << "a reason follows: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    EXPECT_EQ(read(outside), "precious");
    EXPECT_FALSE(fs::exists(dir / "outside" / "not-yet"));
}

#ifndef _WIN32
// A link planted at the name after the claim is replaced by the commit. The name becomes a regular
// file, and the file the link pointed to is untouched.
TEST_F(ClaimedFileTest, ALinkPlantedAtANamedFileDuringTheRunIsReplacedNotFollowed) {
    std::string error;
    ReplacedFile report;
    ASSERT_TRUE(report.claim(shared("eol.json"), "report file", error)) << error;
    fs::create_symlink(outside, shared("eol.json"));
    ASSERT_TRUE(report.write("{}", error)) << error;
    ASSERT_TRUE(report.commit(error)) << error;
    EXPECT_FALSE(fs::is_symlink(shared("eol.json")));
    EXPECT_EQ(read(shared("eol.json")), "{}");
    EXPECT_EQ(read(outside), "precious");
}
#endif

}  // namespace
