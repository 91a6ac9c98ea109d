// Isolated rudder-trim changes: their times, their records, and their match with the screen.
#include "bench/program/isolated_changes.h"

#include <random>

#include "protocol/wire_format.h"

namespace isolated {

// Returns cumulative due times: each is the previous one plus a uniform random gap from minGap to
// maxGap inclusive, in whole nanoseconds, and the same seed gives the same list. Example: gaps of
// 30, 45 and 38 ms give 30, 75 and 113 ms.
std::vector<Clock::duration> dueTimes(std::size_t count, std::uint32_t seed, Clock::duration minGap,
                                      Clock::duration maxGap) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> gap(
        std::chrono::duration_cast<std::chrono::nanoseconds>(minGap).count(),
        std::chrono::duration_cast<std::chrono::nanoseconds>(maxGap).count());
    std::vector<Clock::duration> result;
    result.reserve(count);
    Clock::duration due{};
    for (std::size_t k = 0; k < count; ++k) {
        due += std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(gap(random)));
        result.push_back(due);
    }
    return result;
}

// Each value is one above the last, wrapping 127 to 0, and starts after shownValue, so the first
// change always differs from what the read-out shows; shownValue -1 makes the first value 0.
Records trimRecords(const std::vector<Clock::duration>& due, int shownValue) {
    Records result;
    int value = shownValue;
    for (const Clock::duration& when : due) {
        value = (value + 1) % 128;
        result.bytes.insert(result.bytes.end(),
                            {wire::kTrimReport, wire::dataByte(wire::kRudderTrimSubCode),
                             wire::dataByte(static_cast<unsigned>(value))});
        // One burst per record, all 3 bytes, due at its time.
        result.bursts.push_back({when, 3});
        result.values.push_back(value);
    }
    return result;
}

// Walks the lists once in time order, taking for each record the first stamp at or after its last
// byte. A matching value gives a latency and consumes the stamp; any other value counts as missed
// and leaves the stamp for the next record.
Matched match(const ValueStamps& shown, const std::vector<Clock::time_point>& lastByteSent,
              const std::vector<int>& values) {
    Matched result;
    std::size_t next = 0;
    for (std::size_t k = 0; k < lastByteSent.size() && k < values.size(); ++k) {
        while (next < shown.size() && shown[next].first < lastByteSent[k]) {
            ++next;
        }
        if (next < shown.size() && shown[next].second == values[k]) {
            result.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(shown[next].first - lastByteSent[k])
                    .count());
            ++next;
        } else {
            ++result.missed;
        }
    }
    return result;
}

}  // namespace isolated
