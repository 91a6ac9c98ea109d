// The USB adapters the Linux FTDI layer looks for: FTDI's vendor id with its chips' own product
// ids (FT232R/FT245R, FT2232, FT4232, FT232H, FT-X), the set libftdi1 means by vendor and product
// 0. The udev rules beside this file grant access to exactly these, and a test holds the two
// alike: an adapter the tool does not open gets nothing from the rule.
#pragma once

#include <cstdint>

struct FtdiProduct {
    std::uint16_t vendor;
    std::uint16_t product;
};

constexpr FtdiProduct kFtdiProducts[] = {
    {0x0403, 0x6001}, {0x0403, 0x6010}, {0x0403, 0x6011}, {0x0403, 0x6014}, {0x0403, 0x6015},
};
