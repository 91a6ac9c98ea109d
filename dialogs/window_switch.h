// Switching between the connection window and the test window, which each window asks for.
#pragma once

#include <cstdint>

constexpr std::int16_t kQuitTarget = -1;
constexpr std::int16_t kConnectionWindowTarget = 0;
constexpr std::int16_t kTestWindowTarget = 1;

// Moves to the connection window (0) or the test window (1), or asks to quit (-1). A failed
// opening shows "Can't open window!" and quits.
void switchWindow(std::int16_t target);
