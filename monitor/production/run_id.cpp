/*
 * Turns 16 bytes into 32 lower-case hex digits, the high nibble of each byte first.
 */
#include "monitor/production/run_id.h"

std::string runIdHex(const unsigned char (&bytes)[16]) {
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char byte : bytes) {
        id += kHex[byte >> 4];
        id += kHex[byte & 0xF];
    }
    return id;
}
