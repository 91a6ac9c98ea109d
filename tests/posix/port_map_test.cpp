// The port map: default devices, the ports file's lines, the ZR8_COM<n> variables over the
// file, hidden ports, and where the file is looked for.
#include "link/posix/port_map.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "tests/posix/posix_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string defaultDevice(int port) {
    // COMn defaults to /dev/ttyS(n-1); COM1 is /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(port - 1);
}

// Every port's device, "" for a hidden one.
std::map<int, std::string> listing(const PortMap& map) {
    std::map<int, std::string> devices;
    for (int port = 1; port <= 8; ++port) {
        // Only ports 1..8 are listed. A null path is stored as "", so hidden ports compare equal
        // to "" entries from defaultsWith.
        const char* path = map.path(port);
        devices[port] = path != nullptr ? path : "";
    }
    return devices;
}

// The defaults with some ports changed.
std::map<int, std::string> defaultsWith(const std::map<int, std::string>& changes) {
    std::map<int, std::string> devices;
    for (int port = 1; port <= 8; ++port) {
        devices[port] = defaultDevice(port);
    }
    for (const auto& [port, path] : changes) {
        devices[port] = path;
    }
    return devices;
}

TEST(PortMap, ComNIsTtySNMinusOneByDefaultAndOnlyCom1ToCom8Exist) {
    const PortMap map;
    EXPECT_EQ(listing(map), defaultsWith({}));
    // path returns null for any port outside 1..8, including 0 and negative numbers.
    EXPECT_EQ(map.path(0), nullptr);
    EXPECT_EQ(map.path(9), nullptr);
    EXPECT_EQ(map.path(-1), nullptr);
}

struct FileCase {
    const char* name;
    std::string text;
    std::map<int, std::string> changes;  // from the defaults; "" = hidden
};

void PrintTo(const FileCase& tested, std::ostream* out) {
    *out << tested.name;
}

class PortsFileText : public ::testing::TestWithParam<FileCase> {};

TEST_P(PortsFileText, ChangesExactlyThePortsItMaps) {
    PortMap map;
    // applyFileText starts from the defaults here, so any port the case doesn't list must keep
    // /dev/ttyS(n-1).
    map.applyFileText(GetParam().text);
    EXPECT_EQ(listing(map), defaultsWith(GetParam().changes));
}

// In these cases a line the parser can't read leaves the map unchanged, but a path it can't keep
// hides the port. "/" plus 254 characters is kept and "/" plus 300 is not. The 17-byte string
// constructor keeps the NUL that a C-string constructor would cut off.
INSTANTIATE_TEST_SUITE_P(
    Lines, PortsFileText,
    ::testing::Values(
        FileCase{"one mapping", "COM3=/dev/ttyUSB0\n", {{3, "/dev/ttyUSB0"}}},
        FileCase{"comments and blank lines",
                 "# bench 2\n\n   \n\tCOM2=/dev/ttyACM0\n  # COM4=/dev/ttyUSB9\n#COM2=/dev/null\n",
                 {{2, "/dev/ttyACM0"}}},
        FileCase{"blanks around name, '=' and path; CRLF; any case",
                 "  com4 =\t/dev/pts/7  \r\nCoM1=/dev/ttyUSB1\r\n",
                 {{4, "/dev/pts/7"}, {1, "/dev/ttyUSB1"}}},
        FileCase{"blanks inside the path stay", "COM8=/tmp/panel link\n", {{8, "/tmp/panel link"}}},
        FileCase{"the later line wins, last line without newline",
                 "COM1=/dev/a\nCOM1=/dev/b",
                 {{1, "/dev/b"}}},
        FileCase{"an empty value hides the port", "COM6=\nCOM7=   \n", {{6, ""}, {7, ""}}},
        FileCase{"an empty value after a mapping hides it", "COM2=/dev/x\nCOM2=\n", {{2, ""}}},
        FileCase{"odd lines change nothing",
                 "COM5 /dev/x\nCOM5:/dev/x\nCOM5X=/dev/x\nPORT5=/dev/x\n=/dev/x\nCOM9=/dev/x\n"
                 "COM0=/dev/x\nCOM=/dev/x\nCOM-1=/dev/x\nCOM 5=/dev/x\nCOM12345=/dev/x\n\xff\xfe\n",
                 {}},
        FileCase{"a path too long to keep hides the port rather than keep the default",
                 "COM7=/" + std::string(300, 'a') + "\n",
                 {{7, ""}}},
        FileCase{"a path that just fits is kept",
                 "COM7=/" + std::string(254, 'a') + "\n",
                 {{7, "/" + std::string(254, 'a')}}},
        FileCase{"a NUL inside the path hides the port",
                 std::string("COM3=/dev/tty\0S9\n", 17),
                 {{3, ""}}},
        FileCase{"an empty file changes nothing", "", {}}));

// load() over a real ports file and real environment variables.
class PortMapLoad : public ::testing::Test {
  protected:
    // mkdtemp creates a unique folder that serves as HOME and as the parent of XDG_CONFIG_HOME, so
    // load sees only files the test writes. Clearing the port variables keeps the host's
    // ZR8_COM<n> settings out.
    void SetUp() override {
        char pattern[] = "/tmp/zr8-port-map-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        environment.clearPortVariables();
        environment.set("XDG_CONFIG_HOME", home + "/config");
        environment.set("HOME", home);
    }
    void TearDown() override { fs::remove_all(home); }

    void writePortsFile(const std::string& folder, const std::string& text) {
        fs::create_directories(folder + "/zr8-test-tool");
        // The ports file always sits at <folder>/zr8-test-tool/ports.
        std::ofstream(folder + "/zr8-test-tool/ports") << text;
    }

    std::string home;
    posix_test::Environment environment;
};

TEST_F(PortMapLoad, TheVariableWinsOverTheFileAndAnEmptyVariableHidesAPortTheFileMaps) {
    // COM1 comes from the file alone, and the ZR8_COM2 value replaces the file's COM2. An empty
    // ZR8_COM3 hides COM3 although the file maps it, and ZR8_COM5 maps a port the file leaves out.
    writePortsFile(home + "/config", "COM1=/dev/ttyUSB0\nCOM2=/dev/ttyUSB1\nCOM3=/dev/ttyACM0\n");
    environment.set("ZR8_COM2", "/dev/pts/3");
    environment.set("ZR8_COM3", "");
    environment.set("ZR8_COM5", "/dev/ttyUSB4");

    EXPECT_EQ(listing(PortMap::load()),
              defaultsWith({{1, "/dev/ttyUSB0"}, {2, "/dev/pts/3"}, {3, ""}, {5, "/dev/ttyUSB4"}}));
}

TEST_F(PortMapLoad, WithoutFileOrVariablesEveryPortKeepsItsDefault) {
    EXPECT_EQ(listing(PortMap::load()), defaultsWith({}));
}

TEST_F(PortMapLoad, TheFileIsUnderXdgConfigHomeOrElseUnderHomeDotConfig) {
    writePortsFile(home + "/config", "COM1=/dev/from-xdg\n");
    writePortsFile(home + "/.config", "COM1=/dev/from-home\n");
    // Both files exist, and the one under XDG_CONFIG_HOME is chosen.
    EXPECT_EQ(portMapFilePath(), home + "/config/zr8-test-tool/ports");
    EXPECT_STREQ(PortMap::load().path(1), "/dev/from-xdg");

    environment.unset("XDG_CONFIG_HOME");
    EXPECT_EQ(portMapFilePath(), home + "/.config/zr8-test-tool/ports");
    EXPECT_STREQ(PortMap::load().path(1), "/dev/from-home");

    // A relative XDG_CONFIG_HOME is not valid and is passed over.
    environment.set("XDG_CONFIG_HOME", "config");
    // Loading then falls back to the file under HOME/.config.
    EXPECT_STREQ(PortMap::load().path(1), "/dev/from-home");

    environment.unset("HOME");
    environment.unset("XDG_CONFIG_HOME");
    // With neither HOME nor XDG_CONFIG_HOME set there is no file path, and load keeps the
    // defaults.
    EXPECT_EQ(portMapFilePath(), "");
    EXPECT_STREQ(PortMap::load().path(1), "/dev/ttyS0");
}

// A ports file that is not a few lines of text is refused whole (the map keeps its defaults),
// without reading more than one byte past the limit and without waiting on a FIFO.
TEST_F(PortMapLoad, OnlyARegularFileOfAtMost64KiBIsRead) {
    const std::string folder = home + "/config/zr8-test-tool";
    const std::string file = folder + "/ports";
    const std::string lastLine = "COM1=/dev/late\n";
    // size bytes: a comment, then a mapping at the very end that applies only if all is read.
    const auto sized = [&](std::size_t size) {
        // Builds exactly size bytes: '#' characters, a newline, then lastLine (15 bytes). For
        // 65536 that is 65520 '#' + 1 + 15, so COM1 maps only if the file is read to its end.
        return std::string(size - lastLine.size() - 1, '#') + "\n" + lastLine;
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;  // empty: read
    };
    // /dev/zero never ends and a FIFO with no writer would block the read; both must be refused
    // without waiting. 64 KiB + 1 is one byte over the limit and 64 KiB exactly is read.
    const Case cases[] = {
        {"/dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "it is not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is not a regular file"},
        {"a folder", [&] { fs::create_directory(file); }, "it is a folder, not a file"},
        {"64 KiB + 1", [&] { std::ofstream(file) << sized(64 * 1024 + 1); },
         "it is longer than 64 KiB; a ports file is a few lines"},
        {"64 KiB", [&] { std::ofstream(file) << sized(64 * 1024); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so the previous case's symlink, FIFO, folder or
        // file is gone.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make();
        std::string text;
        std::string error;
        const bool read = readPortsFile(file, text, error);
        EXPECT_EQ(read, c.reason.empty()) << error;
        if (c.reason.empty()) {
            EXPECT_EQ(text.size(), 64u * 1024);
            EXPECT_STREQ(PortMap::load().path(1), "/dev/late");
        } else {
            EXPECT_EQ(error, "cannot read the ports file " + file + ": " + c.reason);
            EXPECT_EQ(text, "");
            // After a refusal, load keeps every default, so nothing from the file applies.
            EXPECT_EQ(listing(PortMap::load()), defaultsWith({}));
        }
    }
}

TEST_F(PortMapLoad, AMissingFileReadsAsEmpty) {
    std::string text = "left over";
    std::string error;
    // A missing file is not an error, and the text is cleared rather than left holding its old
    // content.
    EXPECT_TRUE(readPortsFile(home + "/config/zr8-test-tool/ports", text, error)) << error;
    EXPECT_EQ(text, "");
}

}  // namespace
