// The id of a run, unique across benches: 128 random bits from the system's random source as
// 32 lower-case hex digits. It keys the run in the results store, so a record forwarded twice
// (a retry, a spool and an import of the same report) is stored once.
#pragma once

#include <string>

// false with the system's reason when its random source cannot be read.
bool newRunId(std::string& id, std::string& error);

// The 16 bytes as 32 lower-case hex digits.
std::string runIdHex(const unsigned char (&bytes)[16]);
