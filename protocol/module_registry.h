// The modules that announced themselves (identity records), in ascending order of module type:
// what the "Modules:" list box shows.
#pragma once

#include <cstdint>

constexpr int kModuleTypeCount = 128;
constexpr int kModuleNameSize = 256;

struct ModuleEntry {
    std::uint8_t present = 0;
    std::int16_t version = -1;
    char name[kModuleNameSize] = {};
};

struct ModuleRegistry {
    ModuleEntry entries[kModuleTypeCount];
    std::int16_t currentModuleType = -1;  // set by the identity record's first data byte
    // The decoder's change count when a module was added or changed its version: a reader that
    // keeps the count it last showed knows when to show the list again.
    std::uint32_t listChangedAt = 0;
};

ModuleRegistry& moduleRegistry();

// Display name of a module type; "Unknown I2C Device" for types without a name.
const char* moduleTypeName(int moduleType);

// Forgets every module (start-up and the Clear button). The change count is left alone: whoever
// forgets the modules shows the empty list then.
void resetModuleRegistry();

// Second data byte of an identity record: the version of the current module type. 1 when the
// list changed (a module that was not there, or a new version), else 0.
int recordModuleVersion(std::uint8_t version);
