// The expected panel profile: its file format (every error names file and line), and what the
// announced modules and the coverage items owe under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "monitor/catalog/slot_catalog.h"
#include "monitor/coverage/profile_verdict.h"
#include "monitor/profile/panel_profile.h"
#include "tests/monitor/coverage/coverage_fixture.h"

namespace {

// Parses under the fixed name p.profile. A parse failure is reported with its message but does not
// stop the test, so the caller still gets the profile back.
PanelProfile parsed(const std::string& text) {
    PanelProfile profile;
    std::string error;
    EXPECT_TRUE(parsePanelProfile(text, "p.profile", profile, error)) << error;
    return profile;
}

// The text mixes CRLF and LF endings, a blank line, an indented line, tabs used as separators,
// padding after the name and a last line without a newline. All of these must parse the same as
// plain lines.
TEST(PanelProfile, ReadsNameModulesAndOptionalOnes) {
    const PanelProfile profile = parsed(
        "\xEF\xBB\xBF# Twin cockpit, panel set B\r\n"
        "name   Twin cockpit B  \r\n"
        "\r\n"
        "  module 16 min-version 3\r\n"
        "module\t98\tmin-version 5\n"
        "optional 50\n"
        "optional 99 min-version 2");
    // The name loses the padding at its ends but keeps its inner spaces.
    EXPECT_EQ(profile.name, "Twin cockpit B");
    ASSERT_EQ(profile.modules.size(), 4u);
    // Modules keep file order, and an optional line without min-version gets 0. Only the last two
    // entries, written with optional, are flagged optional.
    const std::vector<std::pair<int, int>> versions = {{16, 3}, {98, 5}, {50, 0}, {99, 2}};
    for (std::size_t i = 0; i < versions.size(); ++i) {
        EXPECT_EQ(profile.modules[i].type, versions[i].first);
        EXPECT_EQ(profile.modules[i].minVersion, versions[i].second);
        EXPECT_EQ(profile.modules[i].optional, i >= 2);
    }
    // find returns the address of the matching entry inside modules, and nullptr for a type the
    // profile does not name.
    EXPECT_EQ(profile.find(98), &profile.modules[1]);
    EXPECT_EQ(profile.find(17), nullptr);
}

// The loop adds three-byte characters until the name holds kProfileLineLimit - 5 of them, so with
// the five characters of "name " the line sits exactly at the limit and parses. With a limit of
// 200 that is 195 characters in 585 bytes. Adding the x makes 201 characters, and the line fails.
TEST(PanelProfile, TheNameIsTheUtf8TypedAndTheLineLimitCountsCharacters) {
    std::string name;
    while (name.size() < 3 * (kProfileLineLimit - 5)) {
        name += "\xE6\xB5\x8B";  // three bytes, one character
    }
    EXPECT_EQ(parsed("name " + name + "\nmodule 16\n").name, name);
    PanelProfile profile;
    std::string error;
    EXPECT_FALSE(parsePanelProfile("name " + name + "x\nmodule 16\n", "p.profile", profile, error));
    EXPECT_NE(error.find("longer than 200 characters"), std::string::npos) << error;
    // A trailing byte that does not complete a character is not an error; it comes back as the
    // replacement sequence.
    EXPECT_EQ(parsed("name Bench \xC3\nmodule 16\n").name, "Bench \xEF\xBF\xBD");
}

// Each case gives the text, the prefix every message must start with (file, line and colon), and a
// fragment the message must contain. No message may span two lines.
TEST(PanelProfile, EachErrorIsOneLineNamingFileAndLine) {
    const std::string longLine = "name " + std::string(kProfileLineLimit, 'x');
    const std::string longFile = std::string(kProfileSizeLimit, '#') + "\nmodule 16\n";
    const struct {
        std::string text;
        const char* where;
        const char* says;
    } cases[] = {
        {"module 16\nmodul 17\n", "p.profile:2: ", "unknown keyword \"modul\""},
        {"module 1x\n", "p.profile:1: ", "not a number 0..127"},
        {"module -1\n", "p.profile:1: ", "not a number"},
        {"module 128\n", "p.profile:1: ", "0..127"},
        {"module 0016\n", "p.profile:1: ", "not a number"},
        {"module 16 min-version 128\n", "p.profile:1: ", "version \"128\""},
        {"module 16 min-version\n", "p.profile:1: ", "takes a module type"},
        {"module 16 max-version 3\n", "p.profile:1: ", "expected min-version"},
        {"module\n", "p.profile:1: ", "takes a module type"},
        {"# x\nmodule 16\noptional 16\n", "p.profile:3: ", "module 16 is named twice"},
        {"name A\nmodule 16\nname B\n", "p.profile:3: ", "on line 1"},
        {"name\nmodule 16\n", "p.profile:1: ", "name without a text"},
        {"module 16\nname a\x01"
         "b\n",
         "p.profile:2: ", "control character"},
        {"module 16\n" + longLine + "\n", "p.profile:2: ", "longer than 200"},
        {longFile, "p.profile:1: ", "longer than 64 KiB"},
        {"# nothing\nname X\n", "p.profile:2: ", "names no module"},
        {"", "p.profile:1: ", "names no module"},
    };
    for (const auto& c : cases) {
        PanelProfile profile;
        std::string error;
        EXPECT_FALSE(parsePanelProfile(c.text, "p.profile", profile, error)) << c.text;
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with the file and line.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The path lies in a folder under the temporary directory. The message must start with the path
// that was tried, followed by ": " and a reason.
TEST(PanelProfile, AnUnreadableFileIsNamed) {
    PanelProfile profile;
    std::string error;
    const std::string path =
        (std::filesystem::temp_directory_path() / "zr8-no-such-folder" / "x.profile").string();
    EXPECT_FALSE(loadPanelProfile(path, profile, error));
    EXPECT_EQ(error.rfind("cannot read the profile " + path + ": ", 0), 0u) << error;
}

class ProfileRulesTest : public CoverageTest {
  protected:
    // Builds the record with leading byte 112 that carries a module type and a version, passing
    // the payload bytes through d like the other records.
    static Bytes announceVersion(std::uint8_t type, unsigned version) {
        return {112, d(type), d(version)};
    }
    // How many items of the module's slots the check requires.
    int requiredOf(int type) const {
        int count = 0;
        for (const CoverageItem& item : tracker.items()) {
            count += slotInfo(item.slot).moduleType == type && tracker.required(item) ? 1 : 0;
        }
        return count;
    }
    // itemsOf counts every item of the module's slots. requiredOf equal to itemsOf means the
    // module owes every value, and 0 means it owes none.
    int itemsOf(int type) const {
        int count = 0;
        for (const CoverageItem& item : tracker.items()) {
            count += slotInfo(item.slot).moduleType == type ? 1 : 0;
        }
        return count;
    }
};

using Outcomes = std::vector<std::pair<int, ProfileOutcome>>;

TEST_F(ProfileRulesTest, MissingOutdatedUnexpectedAndOptionalModules) {
    using O = ProfileOutcome;
    // announced lists the announcements in the order they are sent. outcomes lists the profile's
    // modules first, then the unexpected ones.
    const struct {
        const char* profile;
        std::vector<std::pair<std::uint8_t, unsigned>> announced;  // type, version
        Outcomes outcomes;
        std::vector<int> owing;  // modules whose items are all required; the others' none
    } cases[] = {
        // A required module owes its switches before it announces itself.
        {"module 18", {}, {{18, O::Missing}}, {18}},
        {"module 18 min-version 3", {{18, 2}}, {{18, O::Outdated}}, {18}},
        {"module 18 min-version 2", {{18, 2}}, {{18, O::Present}}, {18}},
        {"module 18 min-version 2", {{18, 1}, {18, 4}}, {{18, O::Present}}, {18}},
        // An optional module owes nothing until it announces itself.
        {"module 18\noptional 99", {{18, 1}}, {{18, O::Present}, {99, O::OptionalAbsent}}, {18}},
        {"module 18\noptional 99", {{99, 1}}, {{18, O::Missing}, {99, O::Present}}, {18, 99}},
        {"optional 99 min-version 3", {{99, 2}}, {{99, O::Outdated}}, {99}},
        // Any other module is unexpected, and its switches are not checked.
        {"module 18",
         {{19, 2}, {18, 1}, {50, 1}},
         {{18, O::Present}, {19, O::Unexpected}, {50, O::Unexpected}},
         {18}},
    };
    // Each case gets fresh protocol state and a fresh tracker, with the profile applied before any
    // announcement, so the requirement rules hold from the start.
    for (const auto& c : cases) {
        resetProtocolState();
        tracker = CoverageTracker();
        applyProfile(tracker, parsed(c.profile));
        run({});
        for (const auto& [type, version] : c.announced) {
            run(announceVersion(type, version));
        }
        run(panel(18, 0, 0));  // a report, so the tracker observes the registry
        // The profile is parsed again here; it names the same modules as the one applied.
        const std::vector<ProfileItem> items = checkProfile(parsed(c.profile), moduleRegistry());
        Outcomes outcomes;
        bool passed = true;
        for (const ProfileItem& item : items) {
            outcomes.emplace_back(item.type, item.outcome);
            // A case passes only if every item is Present or OptionalAbsent, and profilePassed
            // must reach the same result.
            passed = passed && (item.outcome == O::Present || item.outcome == O::OptionalAbsent);
        }
        EXPECT_EQ(outcomes, c.outcomes) << c.profile;
        EXPECT_EQ(profilePassed(items), passed) << c.profile;
        // For modules 18, 19 and 99, a listed module owes all its items and any other module owes
        // none. An announced but unexpected 19 owes nothing, and an optional 99 owes its items
        // only once it announces itself.
        for (int type : {18, 19, 99}) {
            const bool owes = std::find(c.owing.begin(), c.owing.end(), type) != c.owing.end();
            EXPECT_EQ(requiredOf(type), owes ? itemsOf(type) : 0)
                << c.profile << " module " << type;
        }
        // Only module 18's down values were driven, so no case sees all owed values and the check
        // never completes.
        EXPECT_FALSE(profileCheckComplete(tracker, items)) << c.profile;
    }
}

// A required module owes its values before it announces itself, so the required count already
// equals all of module 18's items.
TEST_F(ProfileRulesTest, AValueSeenBeforeTheAnnouncementCountsAndTheVerdictNamesTheModules) {
    const PanelProfile profile = parsed("name Bench <B>\nmodule 18 min-version 3\n");
    applyProfile(tracker, profile);
    EXPECT_EQ(tracker.requiredCount(), itemsOf(18));
    // Every switch of single panel 1 up and down, before the module announces itself.
    run(panel(18, 0x7F, 0));
    run(panel(18, 0x00, 0));
    // Up then down covers every value of module 18, yet the check stays open because the module
    // itself has not announced itself.
    EXPECT_EQ(tracker.seenRequiredCount(), tracker.requiredCount());
    EXPECT_FALSE(profileCheckComplete(tracker, checkProfile(profile, moduleRegistry())));

    // Version 2 is below min-version 3, so the module is the one unmet item. The total counts the
    // module as one item on top of its values.
    run(announceVersion(18, 2));
    std::vector<ProfileItem> items = checkProfile(profile, moduleRegistry());
    EXPECT_FALSE(profileCheckComplete(tracker, items));
    const std::vector<std::string> failed = {
        "FAIL: 1 of " + std::to_string(itemsOf(18) + 1) + " items not met after 4.0 s:",
        "  module 18 ORVAN ZR8 Swift Modul 1, version 3 or later: announced version 2"};
    EXPECT_EQ(verdictText(record(4.0, profile.name, items)), failed);

    // A later announcement at version 3 replaces the earlier one, and the module is met. The pass
    // line counts the one module and the values separately, and shows the profile name as typed,
    // without escaping.
    run(announceVersion(18, 3));
    items = checkProfile(profile, moduleRegistry());
    EXPECT_TRUE(profileCheckComplete(tracker, items));
    const std::vector<std::string> passed = {
        "PASS: all " + std::to_string(itemsOf(18) + 1) +
        " items met in 4.0 s (1 modules of profile \"Bench <B>\", " + std::to_string(itemsOf(18)) +
        " values)"};
    EXPECT_EQ(verdictText(record(4.0, profile.name, items)), passed);
}

// The progress counter, run as the monitor runs it (its items judged again after each byte), and
// the verdict count the same items: values seen before their module announced itself, a module
// that announces itself outdated and later at its version, an optional module that comes, and an
// unexpected one that is never met.
TEST_F(ProfileRulesTest, TheProgressCounterCountsWhatTheVerdictCounts) {
    // Every case sends module 18's switches up and then down, followed by the first modulesSent
    // announcements: 18 at versions 2 and 3, then 99, then 50.
    const Bytes switches[] = {panel(18, 0x7F, 0), panel(18, 0, 0)};
    const Bytes modules[] = {announceVersion(18, 2), announceVersion(18, 3), announceVersion(99, 2),
                             announceVersion(50, 1)};
    // Without a profile, two announcements leave only module 18 owed, and all its values were
    // seen, so the case passes. Four announcements add module 99's values, which were never
    // driven, so the case fails. With a profile, the optional 99 and the unexpected 50 fail the
    // last case.
    const struct {
        const char* profile;  // "" for none
        int modulesSent;      // how many of modules[] the panel sends
        bool passes;
    } cases[] = {
        {"", 2, true},
        {"", 4, false},
        {"name Bench\nmodule 18 min-version 3\n", 2, true},
        {"name Bench\nmodule 18 min-version 3\noptional 99\n", 4, false},
    };
    for (const auto& c : cases) {
        resetProtocolState();
        tracker = CoverageTracker();
        // An empty profile text means the run has no profile at all.
        const bool withProfile = *c.profile != '\0';
        const PanelProfile profile = withProfile ? parsed(c.profile) : PanelProfile();
        if (withProfile) {
            applyProfile(tracker, profile);
        }
        std::vector<Bytes> stream(std::begin(switches), std::end(switches));
        stream.insert(stream.end(), modules, modules + c.modulesSent);
        std::vector<ProfileItem> items;
        std::vector<ProgressItem> progress;
        for (const Bytes& part : stream) {
            for (std::uint8_t byte : part) {
                // Each byte advances the clock by a millisecond. The tracker observes, and the
                // items are judged again, only on bytes for which decodeByte returns 1.
                seconds += 0.001;
                if (decodeByte(byte) != 1) {
                    continue;
                }
                tracker.observe(reportState(), moduleRegistry(), seconds, newlySeen);
                const std::vector<ProfileItem> now =
                    withProfile ? checkProfile(profile, moduleRegistry()) : items;
                const std::vector<ProgressItem> lines =
                    checkProgress(tracker, items, now, newlySeen, seconds);
                items = now;
                if (!lines.empty()) {
                    const CheckCount count = checkCount(tracker, items);
                    EXPECT_EQ(lines.back().met, count.met) << c.profile;
                    EXPECT_EQ(lines.back().required, count.required) << c.profile;
                }
                progress.insert(progress.end(), lines.begin(), lines.end());
            }
        }
        // The final count is taken from the last items judged.
        const CheckCount count = checkCount(tracker, items);
        ASSERT_FALSE(progress.empty()) << c.profile;
        // Counted up by one per line, never twice for one item.
        for (std::size_t i = 0; i < progress.size(); ++i) {
            EXPECT_EQ(progress[i].met, static_cast<int>(i) + 1) << c.profile << progress[i].name;
        }
        EXPECT_EQ(progress.back().met, count.met) << c.profile;
        const std::vector<std::string> verdict =
            verdictText(withProfile ? record(1.0, profile.name, items) : record(1.0));
        // Both verdict forms name the total of required items. A passing verdict starts with
        // "PASS: all" followed by that total.
        const std::string total = std::to_string(count.required) + " items";
        EXPECT_EQ(verdict[0].rfind(c.passes ? "PASS: all " + total : "FAIL: ", 0), 0u)
            << c.profile << verdict[0];
        EXPECT_NE(verdict[0].find(total), std::string::npos) << c.profile << verdict[0];
        // Only on a pass must the last progress line already show the final required count.
        if (c.passes) {
            EXPECT_EQ(progress.back().required, count.required) << c.profile;
        }
        // A failing verdict has a header plus one line per unmet item, so its length minus one is
        // the number still owed. A pass has only the header and owes nothing.
        EXPECT_EQ(count.required - count.met, static_cast<int>(verdict.size()) - 1) << c.profile;
        const auto named = [&](const std::string& name) {
            return std::any_of(progress.begin(), progress.end(),
                               [&](const ProgressItem& entry) { return entry.name == name; });
        };
        // The module that meets its version becomes a progress line only when there is a profile.
        // The unexpected module 50 never becomes one.
        EXPECT_EQ(named("module 18 ORVAN ZR8 Swift Modul 1, version 3 or later"), withProfile);
        EXPECT_FALSE(named("module 50 Unknown I2C Device, not in the profile"));
    }
}

}  // namespace
