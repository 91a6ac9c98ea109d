// The texts of the "Mainboard:" read-out and of the "Modules:" list, made from the decoder's and
// the registry's state: the test window shows them, the monitor and zr8-decode print them.
#pragma once

#include "protocol/module_registry.h"
#include "protocol/stream_decoder.h"

constexpr int kMainboardTextSize = 32;  // "127c-127c-127" at most
// "-" until a number or an identification has come; a number in decimal; an identification's
// five parts b1..b5 as "b1[b2]-b4[b5]-b3": numbers in decimal, b2 and b5 as characters that are
// left out when 0.
void mainboardText(const MainboardIdentity& mainboard, char (&text)[kMainboardTextSize]);

constexpr int kModuleListLineSize = 256;
// One module's line: "v3  -  ORVAN ZR8 Trim Modul".
void moduleListLine(const ModuleEntry& entry, char (&line)[kModuleListLineSize]);
// Line `index` of the list as the registry holds it now (present modules in ascending order of
// type); 0 past the last line.
int moduleListLine(const ModuleRegistry& registry, int index, char (&line)[kModuleListLineSize]);
