// Module registry: names, order by type, when the list box is rebuilt, and reset.
#include <gtest/gtest.h>

#include "protocol/module_registry.h"
#include "tests/support/protocol_fixture.h"
#include "ui/identity_display.h"
#include "ui/identity_text.h"

namespace {

// Data bytes carry the top bit, so d(24) is 0x98 (152), while command bytes such as 112 stay below
// 0x80; a payload therefore holds 0 to 127.
constexpr std::uint8_t d(int payload) {
    return static_cast<std::uint8_t>(0x80 | payload);
}

class ModuleRegistryTest : public ProtocolTest {
  protected:
    // One poll delivers a whole identity record: command 112, then the module type, then its
    // version, each as a data byte.
    void announce(int type, int version) { poll({112, d(type), d(version)}); }
};

// The logged screen calls show when the list is touched: a first report adds one line, an
// identical report touches nothing, and a new version of the same type rebuilds it.
TEST_F(ModuleRegistryTest, ListIsRebuiltOnlyWhenAModuleIsNewOrChangesVersion) {
    announce(24, 3);
    EXPECT_EQ(
        screen.log(),
        (std::vector<std::string>{"listAddString(#1, 1003, \"v3  -  ORVAN ZR8 Trim Modul\")"}));
    screen.clearLog();
    announce(24, 3);
    EXPECT_TRUE(screen.log().empty()) << "an identical report leaves the list alone";

    // Version 4 for the known type 24 first deletes the single existing line at index 0 and then
    // adds the new text, so the box still holds one line.
    announce(24, 4);
    EXPECT_EQ(screen.log(), (std::vector<std::string>{
                                "listDeleteString(#1, 1003, 0)",
                                "listAddString(#1, 1003, \"v4  -  ORVAN ZR8 Trim Modul\")"}));
    EXPECT_EQ(identityDisplay().listLines, 1);
}

// Reports arrive as types 99, 16, 24, 50, 127, 0, yet the lines follow ascending type 0, 16, 24,
// 50, 99, 127; types 0, 50 and 127 have no entry in the name table and take the fallback name.
TEST_F(ModuleRegistryTest, LinesStandInOrderOfModuleTypeWithTheirNames) {
    announce(99, 1);
    announce(16, 2);
    announce(24, 3);
    announce(50, 1);
    announce(127, 0);
    announce(0, 12);
    EXPECT_EQ(moduleLines(), (std::vector<std::string>{
                                 "v12  -  Unknown I2C Device",
                                 "v2  -  ORVAN ZR8 Kestrel Modul 1",
                                 "v3  -  ORVAN ZR8 Trim Modul",
                                 "v1  -  Unknown I2C Device",
                                 "v1  -  ORVAN ZR8 LDG Gear Modul",
                                 "v0  -  Unknown I2C Device",
                             }));
    EXPECT_EQ(identityDisplay().listLines, 6);
    // The same lines from the registry itself, without a window.
    std::vector<std::string> fromRegistry;
    char line[kModuleListLineSize];
    // moduleListLine fills line for the index-th present module in the same order and returns 0
    // once the index passes the last one, which ends the loop at 6.
    for (int index = 0; moduleListLine(moduleRegistry(), index, line) != 0; ++index) {
        fromRegistry.emplace_back(line);
    }
    EXPECT_EQ(fromRegistry, moduleLines());
    EXPECT_EQ(moduleListLine(moduleRegistry(), 6, line), 0);
}

TEST_F(ModuleRegistryTest, NameTable) {
    // The pairs probe each named type and the types just outside the named runs (9, 15, 25, 96,
    // 100), which take the fallback name.
    const std::pair<int, const char*> names[] = {
        {10, "ORVAN APX Autopilot"},
        {11, "ORVAN DFD20 Pilot"},
        {12, "ORVAN DFD20 Copilot"},
        {13, "ORVAN RH210 Mask Buttons"},
        {14, "ORVAN NX900NG Mask"},
        {15, "Unknown I2C Device"},
        {16, "ORVAN ZR8 Kestrel Modul 1"},
        {17, "ORVAN ZR8 Kestrel Modul 2"},
        {18, "ORVAN ZR8 Swift Modul 1"},
        {19, "ORVAN ZR8 Swift Modul 2"},
        {20, "ORVAN ZR8 Condor Modul 1"},
        {21, "ORVAN ZR8 Condor Modul 2"},
        {22, "ORVAN ZR8 Heron Modul 1"},
        {23, "ORVAN ZR8 Heron Modul 2"},
        {24, "ORVAN ZR8 Trim Modul"},
        {25, "Unknown I2C Device"},
        {96, "Unknown I2C Device"},
        {97, "ORVAN ZR8 HOBBS Modul"},
        {98, "ORVAN ZR8 PowerQuadrant Modul"},
        {99, "ORVAN ZR8 LDG Gear Modul"},
        {100, "Unknown I2C Device"},
        {9, "Unknown I2C Device"},
    };
    for (auto [type, name] : names) {
        EXPECT_STREQ(moduleTypeName(type), name) << type;
    }
}

TEST_F(ModuleRegistryTest, ResetEmptiesTheRegistryAndShowingItEmptiesTheList) {
    announce(24, 3);
    announce(99, 1);
    // Reset clears each entry to not present, version -1 and an empty name, but writes nothing to
    // the screen; neither it nor the following updateIdentity changes the two lines, and only
    // showModuleList rebuilds the box from the emptied registry.
    resetModuleRegistry();
    EXPECT_EQ(moduleRegistry().entries[24].present, 0);
    EXPECT_EQ(moduleRegistry().entries[24].version, -1);
    EXPECT_STREQ(moduleRegistry().entries[24].name, "");
    EXPECT_EQ(moduleLines().size(), 2u) << "reset alone leaves the list box as it was";
    updateIdentity(window);
    EXPECT_EQ(moduleLines().size(), 2u) << "a reset is no change a poll shows";
    showModuleList(window);
    EXPECT_TRUE(moduleLines().empty());
    EXPECT_EQ(identityDisplay().listLines, 0);

    // After the box was emptied, the same report counts as new again and adds its line.
    announce(24, 3);
    EXPECT_EQ(moduleLines(), std::vector<std::string>{"v3  -  ORVAN ZR8 Trim Modul"});
}

TEST_F(ModuleRegistryTest, VersionWithoutATypeIsIgnored) {
    // Clear pressed between the two data bytes of an identity record.
    poll({112, d(24)});
    // The reset falls between the type byte and the version byte, so the lone version that follows
    // finds no pending type and registers nothing.
    resetModuleRegistry();
    poll({d(3)});
    EXPECT_EQ(moduleRegistry().entries[24].present, 0);
    EXPECT_TRUE(moduleLines().empty());

    // listChangedAt is kept to show that a refused version does not count as a list change.
    const std::uint32_t changedAt = moduleRegistry().listChangedAt;
    // Types outside the 0 to 127 a data byte can carry are refused: recordModuleVersion returns 0
    // for each.
    for (int type : {-1, 128, 300}) {
        moduleRegistry().currentModuleType = static_cast<std::int16_t>(type);
        EXPECT_EQ(recordModuleVersion(1), 0) << type;
    }
    EXPECT_EQ(moduleRegistry().listChangedAt, changedAt);
}

}  // namespace
