// Module registry: which module types announced themselves, with their versions and names.
#include "protocol/module_registry.h"

#include <cstdio>

namespace {

// One row of the type-to-name table that moduleTypeName searches.
struct ModuleName {
    int type;
    const char* name;
};

constexpr ModuleName kModuleNames[] = {
    {10, "ORVAN APX Autopilot"},       {11, "ORVAN DFD20 Pilot"},
    {12, "ORVAN DFD20 Copilot"},       {13, "ORVAN RH210 Mask Buttons"},
    {14, "ORVAN NX900NG Mask"},        {16, "ORVAN ZR8 Kestrel Modul 1"},
    {17, "ORVAN ZR8 Kestrel Modul 2"}, {18, "ORVAN ZR8 Swift Modul 1"},
    {19, "ORVAN ZR8 Swift Modul 2"},   {20, "ORVAN ZR8 Condor Modul 1"},
    {21, "ORVAN ZR8 Condor Modul 2"},  {22, "ORVAN ZR8 Heron Modul 1"},
    {23, "ORVAN ZR8 Heron Modul 2"},   {24, "ORVAN ZR8 Trim Modul"},
    {97, "ORVAN ZR8 HOBBS Modul"},     {98, "ORVAN ZR8 PowerQuadrant Modul"},
    {99, "ORVAN ZR8 LDG Gear Modul"},
};

}  // namespace

// A function-local static: the one registry is created on first use and shared by every caller.
ModuleRegistry& moduleRegistry() {
    static ModuleRegistry registry;
    return registry;
}

// Linear search of the table; a type with no row gets the fallback name.
const char* moduleTypeName(int moduleType) {
    for (const ModuleName& row : kModuleNames) {
        if (row.type == moduleType) {
            return row.name;
        }
    }
    return "Unknown I2C Device";
}

// version -1 and present 0 mark an empty entry. A currentModuleType of -1 makes
// recordModuleVersion ignore version bytes until a new identity record sets the type.
void resetModuleRegistry() {
    ModuleRegistry& registry = moduleRegistry();
    for (ModuleEntry& entry : registry.entries) {
        entry.version = -1;
        entry.name[0] = '\0';
        entry.present = 0;
    }
    registry.currentModuleType = -1;
}

int recordModuleVersion(std::uint8_t version) {
    ModuleRegistry& registry = moduleRegistry();
    const int type = registry.currentModuleType;
    // Also guards the entries index, which holds types 0..127.
    if (type < 0 || type >= kModuleTypeCount) {
        return 0;  // no identity record in progress (Clear came between its two bytes)
    }
    ModuleEntry& entry = registry.entries[type];
    // A module already known keeps its name; only its version is updated. For example, versions 3
    // and then 3 return 0, and a later 4 returns 1.
    if (entry.present != 0) {
        const int changed = entry.version != version ? 1 : 0;
        entry.version = version;
        return changed;
    }
    entry.version = version;
    entry.present = 1;
    // The name is copied once, on the first announcement; snprintf cuts it to 255 characters plus
    // the terminator.
    std::snprintf(entry.name, sizeof entry.name, "%s", moduleTypeName(type));
    return 1;
}
