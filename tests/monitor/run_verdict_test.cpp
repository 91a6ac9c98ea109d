// What a coverage PASS needs beyond its items, over whole streams as the monitor decodes them:
// the simulator's demo, the demo over a line that garbles one byte in 10 000, random bytes,
// silence, and the demo without the mainboard's identification.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/start_state.h"
#include "monitor/coverage/run_verdict.h"
#include "monitor/coverage/verdict_text.h"
#include "monitor/program/check_verdict.h"
#include "monitor/program/monitor_session.h"
#include "tools/panel-sim/scenario.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes demoBytes(bool withIdentification = true) {
    Bytes bytes;
    for (const panelsim::ScenarioRecord& record : panelsim::demoScenario().records) {
        const bool identification =
            !record.bytes.empty() &&
            (record.bytes[0] == 115 || record.bytes[0] == 116 || record.bytes[0] == 120);
        if (withIdentification || !identification) {
            bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
        }
    }
    return bytes;
}

// The demo played again and again up to 30 000 bytes, every 10 000th byte with its framing bit
// turned over: a data byte becomes a command that cuts its record off, or the other way round.
Bytes demoOverANoisyLine() {
    const Bytes demo = demoBytes();
    Bytes bytes;
    while (bytes.size() < 30000) {
        bytes.insert(bytes.end(), demo.begin(), demo.end());
    }
    for (std::size_t at = 9999; at < bytes.size(); at += 10000) {
        bytes[at] ^= 0x80;
    }
    return bytes;
}

// Random bytes; this seed's 15 200 bytes happen to announce modules, show every value they owe
// and name a mainboard, as the noise that passed the check before did.
Bytes noise(std::size_t count) {
    std::mt19937 random(12);
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random() & 0xFF);
    }
    return bytes;
}

struct Stream {
    const char* name;
    Bytes bytes;
    std::vector<std::string> problemKinds;
    bool itemsComplete;  // the items alone: what passed before identification and health counted
};

class RunVerdictTest : public ::testing::Test {
  protected:
    RunVerdictTest() { resetToStartState(); }
    ~RunVerdictTest() override { std::fclose(out); }
    std::FILE* out = std::tmpfile();
};

TEST_F(RunVerdictTest, NoiseSilenceAndAMuteMainboardFailWhereTheDemoPassesEvenOverANoisyLine) {
    const std::vector<Stream> streams = {
        {"demo", demoBytes(), {}, true},
        {"one bad byte in 10 000", demoOverANoisyLine(), {}, true},
        {"noise", noise(15200), {"link unhealthy"}, true},
        {"silence", {}, {"nothing received"}, false},
        {"no identification", demoBytes(false), {"not identified"}, true},
    };
    for (const Stream& stream : streams) {
        SCOPED_TRACE(stream.name);
        resetToStartState();
        MonitorSessionSettings settings;
        settings.coverage = true;
        MonitorSession session(settings, out);
        session.feed(stream.bytes.data(), stream.bytes.size(), 60.0);
        const LinkReport link = session.linkReport(60.0);
        const std::vector<RunProblem> problems =
            runProblems(link, MonitorSession::identified(), "COMM - COM5", 60.0);
        std::vector<std::string> kinds;
        for (const RunProblem& problem : problems) {
            kinds.push_back(problem.kind);
        }
        EXPECT_EQ(kinds, stream.problemKinds);
        EXPECT_EQ(checkComplete(session), stream.itemsComplete);
        if (std::string(stream.name) == "one bad byte in 10 000") {
            EXPECT_GT(link.dropped + link.cutOff, 0u);  // the line errors did reach the framing
        }
        if (std::string(stream.name) == "noise") {
            EXPECT_EQ(problems[0].text.rfind("link unhealthy: " + std::to_string(link.dropped) +
                                                 " of 15200 bytes dropped",
                                             0),
                      0u)
                << problems[0].text;
        }
        if (std::string(stream.name) == "silence") {
            EXPECT_EQ(problems[0].text,
                      "nothing received from COM5 in 60 s: check the cable and the port");
        }
    }
}

TEST(RunVerdictLimit, AtMostOnePercentDropped) {
    LinkReport link;
    link.bytes = 10000;
    link.dropped = 100;
    EXPECT_TRUE(runProblems(link, true, "USB - ZR8 Mainboard", 5.0).empty());
    link.dropped = 101;
    const std::vector<RunProblem> problems = runProblems(link, true, "USB - ZR8 Mainboard", 5.0);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, "link unhealthy");
    link.bytes = 0;
    link.dropped = 0;
    EXPECT_EQ(runProblems(link, false, "USB - ZR8 Mainboard", 2.5)[0].text,
              "nothing received from USB - ZR8 Mainboard in 2.5 s: check the cable and the port");
}

TEST(RunVerdictLines, TheProblemLeadsAndSilenceNeedsNoItemList) {
    const std::vector<std::string> passed = {"PASS: all 22 items seen in 0.0 s"};
    const std::vector<std::string> failed = {
        "FAIL: 2 of 14 items not seen after 30.0 s:", "  Single - Panel 1 / FUEL PUMP: up",
        "  Single - Panel 1 / STARTER: up"};
    EXPECT_EQ(verdictLines({}, passed), passed);
    const RunProblem unhealthy{"link unhealthy", "link unhealthy: 7160 of 15200 bytes dropped"};
    const RunProblem mute{"not identified", "the mainboard did not identify itself"};
    EXPECT_EQ(verdictLines({unhealthy, mute}, passed),
              (std::vector<std::string>{"FAIL: link unhealthy: 7160 of 15200 bytes dropped",
                                        "  the mainboard did not identify itself",
                                        "  items: all 22 items seen in 0.0 s"}));
    EXPECT_EQ(verdictLines({mute}, failed).front(), "FAIL: the mainboard did not identify itself");
    EXPECT_EQ(verdictLines({mute}, failed).size(), 4u);
    const RunProblem silence{"nothing received", "nothing received from COM5 in 60 s"};
    EXPECT_EQ(verdictLines({silence}, failed),
              std::vector<std::string>{"FAIL: nothing received from COM5 in 60 s"});
}

}  // namespace
