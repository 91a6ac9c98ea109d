// SHA-256 (FIPS 180-4), for the id of a report that carries no run id of its own: the same
// file gives the same id on every bench, so importing it twice stores it once.
#pragma once

#include <string>

// The digest of data as 64 lower-case hex digits.
std::string sha256Hex(const std::string& data);
