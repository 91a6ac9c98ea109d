// What Windows and its user read from the three programs' files, under Wine: the version record
// (Explorer's file properties, Task Manager) with the project's version, and the application
// manifest (themed controls, no elevation, the Windows versions known, DPI awareness).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zr8_version.h"

namespace {

// One entry per built program: where the build puts it, and the file name and description its
// version record must carry.
struct Program {
    const char* path;
    const char* fileName;
    const char* description;
};

// Both tests walk these three entries and run each check under SCOPED_TRACE, so a failure names
// the file it came from.
const Program kPrograms[] = {
    {ZR8_PROGRAM_TEST_TOOL, "zr8-test-tool.exe", "ORVAN ZR8 Test Tool"},
    {ZR8_PROGRAM_MONITOR, "zr8-monitor.exe", "ORVAN ZR8 Monitor and end-of-line station"},
    {ZR8_PROGRAM_DECODE, "zr8-decode.exe", "ORVAN ZR8 stream decoder"},
};

// Widens each char to one wchar_t with no code-page conversion, so only ASCII text comes through
// unchanged; the paths and value names passed here go this way.
std::wstring wide(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// Narrows for comparison with plain strings: any character at or above 0x80, for example U+00E9,
// becomes '?', so such a value only equals an expected string that has '?' at that place.
std::string narrow(const wchar_t* text) {
    std::string out;
    for (; *text != L'\0'; ++text) {
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return out;
}

// The copyright line of the licence, read here rather than taken from the build.
std::string licenceCopyright() {
    // A missing licence gives a marker string instead of failing here, so the LegalCopyright
    // expectation fails and shows the marker.
    std::FILE* file = std::fopen(ZR8_LICENCE_FILE, "r");
    if (file == nullptr) {
        return "<no " ZR8_LICENCE_FILE ">";
    }
    char line[512];
    std::string found = "<no copyright line>";
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string text(line);
        if (text.rfind("Copyright ", 0) == 0) {
            found = text.substr(0, text.find_last_not_of("\r\n") + 1);
            break;
        }
    }
    std::fclose(file);
    return found;
}

// Reads a value from the US English (0409), UTF-16 (04B0) string table; a missing table or name
// yields "<no name>" so the failed expectation says which value is absent.
std::string stringValue(const std::vector<char>& record, const char* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + wide(name);
    if (!VerQueryValueW(record.data(), key.c_str(), &value, &length) || value == nullptr) {
        return std::string("<no ") + name + ">";
    }
    return narrow(static_cast<const wchar_t*>(value));
}

TEST(ProgramRecords, EveryProgramCarriesTheProjectsVersionAndItsNames) {
    const std::string copyright = licenceCopyright();
    // The fixed record holds major and minor in the high word and patch then 0 in the low word:
    // version 1.2.3 gives 0x00010002 and 0x00030000.
    const DWORD versionHigh = (DWORD{ZR8_VERSION_MAJOR} << 16) | DWORD{ZR8_VERSION_MINOR};
    const DWORD versionLow = DWORD{ZR8_VERSION_PATCH} << 16;
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.fileName);
        const std::wstring path = wide(program.path);
        DWORD ignored = 0;
        // A size of 0 means the file has no version record or could not be read; GetLastError
        // tells which.
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << "no version record (error " << GetLastError() << ")";
        std::vector<char> record(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, record.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedLength = 0;
        ASSERT_TRUE(
            VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength));
        // Checked before fixed is read, so a short block fails the test instead of being read past
        // its end.
        ASSERT_GE(fixedLength, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(fixed->dwFileVersionMS, versionHigh);
        EXPECT_EQ(fixed->dwFileVersionLS, versionLow);
        EXPECT_EQ(fixed->dwProductVersionMS, versionHigh);
        EXPECT_EQ(fixed->dwProductVersionLS, versionLow);
        EXPECT_EQ(fixed->dwFileType, DWORD{VFT_APP});

        EXPECT_EQ(stringValue(record, "FileVersion"), ZR8_VERSION);
        EXPECT_EQ(stringValue(record, "ProductVersion"), ZR8_VERSION);
        // The product name is the same for all three programs; only the description and file name
        // differ.
        EXPECT_EQ(stringValue(record, "ProductName"), "ORVAN ZR8 Test Tool");
        EXPECT_EQ(stringValue(record, "CompanyName"), "ORVAN");
        EXPECT_EQ(stringValue(record, "FileDescription"), program.description);
        EXPECT_EQ(stringValue(record, "OriginalFilename"), program.fileName);
        EXPECT_EQ(stringValue(record, "LegalCopyright"), copyright);
    }
}

std::string manifestOf(const char* programPath) {
    // Loading as a data file and image resource maps the file for its resources only, without
    // running any of its code.
    HMODULE image = LoadLibraryExW(wide(programPath).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) {
        return "<cannot open the file>";
    }
    std::string text = "<no manifest>";
    // Resource 1: the manifest the loader reads when the program starts.
    if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        if (HGLOBAL loaded = LoadResource(image, found)) {
            // The resource is not null-terminated, so SizeofResource gives the length; the bytes
            // are copied before FreeLibrary unmaps them.
            text.assign(static_cast<const char*>(LockResource(loaded)),
                        SizeofResource(image, found));
        }
    }
    FreeLibrary(image);
    return text;
}

TEST(ProgramRecords, EveryProgramHasTheApplicationManifest) {
    // Each entry is a plain substring of the manifest text, so the manifest must use exactly this
    // spacing, quoting and attribute order.
    const char* const required[] = {
        // Common controls 6: the system's themed buttons and lists.
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "publicKeyToken=\"6595b64144ccf1df\"",
        "level=\"asInvoker\"",
        // Windows 7, 8, 8.1, 10 and 11: without an id, newer Windows treat the program as
        // written for Vista.
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        // System DPI aware: dialogs grow with the screen's DPI instead of being stretched.
        ">true</dpiAware>",
    };
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.fileName);
        const std::string manifest = manifestOf(program.path);
        for (const char* text : required) {
            EXPECT_NE(manifest.find(text), std::string::npos) << text << " not in:\n" << manifest;
        }
    }
}

}  // namespace
