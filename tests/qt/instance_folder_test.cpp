// The single-instance guard's folder over a scratch root: the runtime folder only when it is the
// user's alone, else a private folder of the tool's own, and no folder at all (an unguarded
// start) rather than one that someone else made or can write.
#include "app/qt/instance_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A uid other than the tester's, given to planted folders by chown; the expected notes quote it.
constexpr uid_t kOtherUser = 65534;

class InstanceFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's and creates the folder, so each test gets a fresh scratch root,
        // removed whole in TearDown.
        char pattern[] = "/tmp/zr8-instance-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string root_;
};

void makeFolder(const std::string& path, mode_t mode) {
    // mkdir's mode is masked by the umask, so chmod then sets the exact mode a case needs, 0777
    // included.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;  // past the umask
}

TEST_F(InstanceFolderTest, TakesOnlyAFolderOfThisUsersAloneAndSaysWhatItPassesOver) {
    const uid_t uid = ::getuid();
    // The tool's own folder is named after the uid and lies in the temporary folder; the path is
    // kept relative so each case can place it under its own root.
    const std::string own = "/tmp-root/zr8-test-tool-" + std::to_string(uid);
    struct Case {
        const char* what;
        const char* runtimeDir;  // under the scratch root unless absolute or null
        std::function<void(const std::string& root)> plant;
        const char* chosen;  // under the scratch root; "" for none (unguarded)
        std::string note;    // a part of the notes; "" for none at all
        bool needsRoot;      // to give a folder to another user
    };
    const auto run = [](const std::string& root) { return root + "/run"; };
    const auto tmp = [](const std::string& root) { return root + "/tmp-root"; };
    // ownOf puts that folder under a case's root.
    const auto ownOf = [&](const std::string& root) { return root + own; };
    const Case cases[] = {
        {"runtime folder private", "/run", [&](auto& r) { makeFolder(run(r), 0700); }, "/run", "",
         false},
        {"runtime folder unset", nullptr, [](auto&) {}, own.c_str(), "", false},
        {"runtime folder empty", "", [](auto&) {}, own.c_str(), "", false},
        {"runtime folder open to all", "/run", [&](auto& r) { makeFolder(run(r), 0777); },
         own.c_str(), "is passed over: others may use it (mode 0777, not 0700)", false},
        {"runtime folder of another user", "/run",
         [&](auto& r) {
             makeFolder(run(r), 0700);
             ASSERT_EQ(::chown(run(r).c_str(), kOtherUser, kOtherUser), 0);
         },
         own.c_str(), "is passed over: it belongs to user 65534", true},
        {"runtime folder a link to a private one", "/run",
         [&](auto& r) {
             makeFolder(r + "/real", 0700);
             fs::create_directory_symlink(r + "/real", run(r));
         },
         own.c_str(), "is passed over: it is a symbolic link", false},
        {"runtime folder relative", "run", [](auto&) {}, own.c_str(),
         "XDG_RUNTIME_DIR run is passed over: it is not an absolute path", false},
        {"own folder from an earlier start", nullptr, [&](auto& r) { makeFolder(ownOf(r), 0700); },
         own.c_str(), "", false},
        {"own folder planted by another user", nullptr,
         [&](auto& r) {
             makeFolder(ownOf(r), 0700);
             ASSERT_EQ(::chown(ownOf(r).c_str(), kOtherUser, kOtherUser), 0);
         },
         "", "cannot hold the single-copy guard: it belongs to user 65534; starting without it",
         true},
        {"own folder planted as a link", nullptr,
         [&](auto& r) {
             makeFolder(r + "/real", 0700);
             fs::create_directory_symlink(r + "/real", ownOf(r));
         },
         "", "cannot hold the single-copy guard: it is a symbolic link", false},
        {"own folder open to all", nullptr, [&](auto& r) { makeFolder(ownOf(r), 0777); }, "",
         "others may use it (mode 0777, not 0700)", false},
        {"own name taken by a file", nullptr,
         [&](auto& r) { std::fclose(std::fopen(ownOf(r).c_str(), "w")); }, "", "it is not a folder",
         false},
        {"no temporary folder", nullptr, [&](auto& r) { fs::remove(tmp(r)); }, "",
         "No such file or directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root may chown a folder to another user; otherwise these cases are printed as
        // skipped rather than failed.
        if (c.needsRoot && uid != 0) {
            std::printf("skipped \"%s\": only root can give a folder to another user\n", c.what);
            continue;
        }
        // Each case works under its own subfolder named by its index in cases, so what one case
        // plants cannot affect another.
        const std::string root = root_ + "/" + std::to_string(&c - cases);
        fs::create_directories(tmp(root));
        ::chmod(tmp(root).c_str(), 01777);  // as the shared temporary folder is
        c.plant(root);
        std::string runtime;
        if (c.runtimeDir != nullptr) {
            // An absolute runtime folder is moved under the case root, a relative one goes as it
            // is and must be refused, and a null one stays null, meaning unset.
            runtime = c.runtimeDir[0] == '/' ? root + c.runtimeDir : c.runtimeDir;
        }
        // The temporary folder and uid are the same for every case; only the runtime folder and
        // what was planted differ.
        const InstanceFolder folder = chooseInstanceFolder(
            c.runtimeDir != nullptr ? runtime.c_str() : nullptr, tmp(root), uid);
        // An empty chosen string expects no folder at all, the unguarded start.
        EXPECT_EQ(folder.path, c.chosen[0] != '\0' ? root + c.chosen : std::string());
        if (c.note.empty()) {
            EXPECT_EQ(folder.notes, "");
        } else {
            // Notes are matched by substring, so only the expected reason has to appear.
            EXPECT_NE(folder.notes.find(c.note), std::string::npos) << folder.notes;
        }
        if (!folder.path.empty()) {
            // Whatever folder is chosen must itself pass the privacy check for this uid.
            EXPECT_EQ(whyNotPrivate(folder.path, uid), "");
        }
    }
}

}  // namespace
