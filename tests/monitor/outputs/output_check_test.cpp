// The guided output check against a scripted technician: the questions and the answers kept, and
// what the panel shows at each question, worked out from the frames sent, byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "monitor/outputs/output_check.h"
#include "tests/support/fake_device_link.h"

namespace {

using Frame = std::vector<std::uint8_t>;
using Panel = std::array<Frame, 3>;  // the last frame of each kind that reached the panel

// 34 steps: three gear lights with four looks each (12), twenty trim steps (12 + 20 = 32), then
// hobbs meter on and hobbs meter off.
constexpr int kStepCount = 34;
// The trim step left over from earlier commands. The twelve gear-light steps keep the indicator at
// this step, and the fixture's starting state uses it too.
constexpr int kStartTrimStep = 5;

// Published frames.
const Frame kGearAllOff = {0x78, 0x09, 0x63, 0x00, 0x2F, 0x20, 0x00, 0x00, 0x00, 0x00, 0xFC};
const Frame kHobbsOff = {0x78, 0x09, 0x61, 0x00, 0x37, 0x02, 0x00, 0x00, 0x00, 0x00, 0x2D};
const Frame kHobbsOn = {0x78, 0x09, 0x61, 0x00, 0x37, 0x02, 0x00, 0x00, 0x00, 0x01, 0x23};
const Frame kTrimOnAtStep20 = {0x78, 0x09, 0x18, 0x00, 0x18, 0x59, 0x01, 0xFF, 0x00, 0x00, 0x96};

// buildOutputFrame takes no state, so the wanted state is put into outputState() for the build.
// The saved state is then restored, so a running check's state is left as it was.
Frame frameFor(const OutputState& state, OutputFrameKind kind) {
    const OutputState saved = outputState();
    outputState() = state;
    std::uint8_t bytes[kOutputFrameSize] = {};
    buildOutputFrame(kind, bytes);
    outputState() = saved;
    return Frame(bytes, bytes + kOutputFrameSize);
}

// The order must match OutputFrameKind's values, because io.send stores each frame at index
// static_cast<std::size_t>(kind).
Panel panelFor(const OutputState& state) {
    return {frameFor(state, OutputFrameKind::TrimIndicator),
            frameFor(state, OutputFrameKind::GearLights),
            frameFor(state, OutputFrameKind::HobbsMeter)};
}

// allOff ignores trimIndicatorStep, so a state with only a step position set still counts as
// everything off.
OutputState everythingOff(std::int16_t trimStep) {
    OutputState off;
    off.trimIndicatorStep = trimStep;
    return off;
}

// What the panel should show at each step: the gear lights one at a time, the trim indicator
// over its twenty steps, the hobbs meter; all else off.
std::vector<OutputState> expectedStates() {
    // Indices of the resulting list: 0–3 are the left gear light, 4–7 the nose, 8–11 the right,
    // 12–31 trim steps 1–20, 32 hobbs on and 33 all off. So steps[7] is the nose light, look 3
    // (green, dimmed), and steps[18] is trim step 18 − 12 + 1 = 7.
    std::vector<OutputState> states;
    // A pointer to a member picks which light the inner loop sets, so the three lights share one
    // loop.
    for (std::int16_t OutputState::*light :
         {&OutputState::leftGearLight, &OutputState::noseGearLight, &OutputState::rightGearLight}) {
        // off, red, green, green dimmed
        for (std::pair<int, int> look : {std::pair{0, 0}, {1, 0}, {2, 0}, {2, 1}}) {
            OutputState state = everythingOff(kStartTrimStep);
            state.*light = static_cast<std::int16_t>(look.first);
            state.lightsDimmed = static_cast<std::int16_t>(look.second);
            states.push_back(state);
        }
    }
    for (std::int16_t step = 1; step <= 20; ++step) {
        OutputState state = everythingOff(step);
        state.trimIndicatorOn = 1;
        states.push_back(state);
    }
    // After the trim steps the indicator stays at step 20 through both hobbs steps.
    OutputState hobbs = everythingOff(20);
    hobbs.hobbsOn = 1;
    states.push_back(hobbs);
    states.push_back(everythingOff(20));
    return states;
}

// trimIndicatorStep is left out on purpose: a position alone shows nothing.
bool allOff(const OutputState& s) {
    return s.trimIndicatorOn == 0 && s.leftGearLight == 0 && s.noseGearLight == 0 &&
           s.rightGearLight == 0 && s.lightsDimmed == 0 && s.hobbsOn == 0;
}

// The fixture plays the technician and the link. Each printed text starting with "Step " is kept
// with the panel as it stood at that moment, so each question can be compared with what the
// technician would see.
class OutputCheckRun : public ::testing::Test {
  protected:
    struct Question {
        std::string text;
        Panel panel;
    };

    OutputCheckRun() {
        // Left on by earlier commands: the test must not show any of it.
        start = everythingOff(kStartTrimStep);
        start.trimIndicatorOn = 1;
        start.leftGearLight = 2;
        start.lightsDimmed = 1;
        start.hobbsOn = 1;

        // Returning false once the script is used up acts as end of input. In the tests below,
        // every step from there on ends with '?'.
        io.readLine = [this](std::string& line) {
            if (nextAnswer >= answers.size()) {
                return false;
            }
            line = answers[nextAnswer++];
            return true;
        };
        io.print = [this](const std::string& text) {
            transcript += text;
            // rfind at position 0 is a prefix test. Hints and other text go only to the transcript
            // and are not counted as questions.
            if (text.rfind("Step ", 0) == 0) {
                questions.push_back({text, panel});
            }
        };
        // The program's send over the scripted link, recording the frame as buildOutputFrame
        // makes it from the state at that moment.
        resetFakeDeviceLink();
        // Every attempt is recorded in sent, including one the link refuses. The panel changes
        // only when sendOutputFrame reports a non-zero result, so after a failed send the panel
        // keeps showing the older frame.
        io.send = [this](OutputFrameKind kind) {
            std::uint8_t bytes[kOutputFrameSize] = {};
            // A zero size is treated as an unknown kind. The test fails and nothing is sent.
            if (buildOutputFrame(kind, bytes) == 0) {
                ADD_FAILURE() << "unknown kind " << static_cast<int>(kind);
                return 0;
            }
            sent.emplace_back(bytes, bytes + kOutputFrameSize);
            const int issued = sendOutputFrame(kind);
            if (issued != 0) {
                panel[static_cast<std::size_t>(kind)] = sent.back();
            }
            return issued;
        };
    }

    // Each run starts from the fixture's leftover state with fresh recorders, so calling run twice
    // in one test gives two independent runs.
    std::vector<OutputCheckStep> run(std::vector<std::string> script) {
        outputState() = start;
        answers = std::move(script);
        nextAnswer = 0;
        transcript.clear();
        questions.clear();
        sent.clear();
        return runOutputCheck(io);
    }

    static std::vector<std::string> repeated(const std::string& answer, int count) {
        return std::vector<std::string>(static_cast<std::size_t>(count), answer);
    }

    // The three frames sent after the last question, and the state: everything off.
    void expectSwitchedOffAtTheEnd(std::int16_t trimStep) {
        // The last three frames sent must be trim, gear and hobbs, in that order, each switched
        // off.
        ASSERT_GE(sent.size(), 3u);
        const Frame trimOff = frameFor(everythingOff(trimStep), OutputFrameKind::TrimIndicator);
        EXPECT_EQ(trimOff[6], 0);
        EXPECT_EQ(sent[sent.size() - 3], trimOff);
        EXPECT_EQ(sent[sent.size() - 2], kGearAllOff);
        EXPECT_EQ(sent[sent.size() - 1], kHobbsOff);
        EXPECT_TRUE(allOff(outputState()));
    }

    OutputState start;
    OutputCheckIo io;
    std::vector<std::string> answers;
    // Index into answers of the next line readLine hands out.
    std::size_t nextAnswer = 0;
    std::string transcript;
    std::vector<Question> questions;
    std::vector<Frame> sent;
    // The last frame of each kind that sendOutputFrame actually issued.
    Panel panel;
};

// With "y" for every step, each question is asked once, and the panel it shows holds exactly that
// step's output.
TEST_F(OutputCheckRun, EachStepShowsItsOutputAloneAndTheRunEndsWithEverythingOff) {
    const std::vector<OutputCheckStep> steps = run(repeated("y", kStepCount));

    ASSERT_EQ(steps.size(), static_cast<std::size_t>(kStepCount));
    ASSERT_EQ(questions.size(), steps.size()) << transcript;
    const std::vector<OutputState> expected = expectedStates();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].answer, 'y') << i;
        // Steps are numbered from 1, so the question for index i reads "Step i+1 of 34".
        EXPECT_EQ(questions[i].text,
                  "Step " + std::to_string(i + 1) + " of 34: " + steps[i].description + "? [y/n] ");
        EXPECT_EQ(questions[i].panel, panelFor(expected[i])) << questions[i].text;
    }
    // Index 1 is the left light, look 1 (red). Index 8 is the right light, look 0 (off). Index 32
    // is the hobbs step that follows the 20 trim steps.
    EXPECT_EQ(steps[1].description, "left gear light red");
    EXPECT_EQ(steps[7].description, "nose gear light green, dimmed");
    EXPECT_EQ(steps[8].description, "right gear light off");
    EXPECT_EQ(steps[18].description, "trim indicator at step 7");
    EXPECT_EQ(steps[32].description, "hobbs meter on");
    EXPECT_EQ(steps[33].description, "hobbs meter off");
    // Anchored to published bytes, not only to what buildOutputFrame makes of a state.
    EXPECT_EQ(questions[0].panel[1], kGearAllOff);
    // Index 31 = 12 gear steps + 19, which is trim step 20.
    EXPECT_EQ(questions[31].panel[0], kTrimOnAtStep20);
    EXPECT_EQ(questions[32].panel[2], kHobbsOn);
    EXPECT_EQ(questions[33].panel[2], kHobbsOff);

    // 20 because the last trim step left the indicator there.
    expectSwitchedOffAtTheEnd(20);
}

// The expected answers show that answers are read regardless of case, with spaces and "\r" around
// them ignored and "no"/"yes" taken as words. Each failure is listed by its step number from 1 and
// its description.
TEST_F(OutputCheckRun, AnswersAreKeptPerStepAndTheFailuresListed) {
    std::vector<std::string> script = repeated("y", kStepCount);
    script[1] = "n";
    script[5] = "N";
    script[19] = " no\r";
    script[20] = "YES";
    const std::vector<OutputCheckStep> steps = run(script);

    ASSERT_EQ(steps.size(), static_cast<std::size_t>(kStepCount));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool failed = i == 1 || i == 5 || i == 19;
        EXPECT_EQ(steps[i].answer, failed ? 'n' : 'y') << i;
    }
    EXPECT_NE(transcript.find("step 2, left gear light red"), std::string::npos) << transcript;
    // script[19] is step 20, which is trim step 19 − 12 + 1 = 8.
    EXPECT_NE(transcript.find("step 20, trim indicator at step 8"), std::string::npos);
    EXPECT_EQ(questions.size(), steps.size()) << "each question asked once";
    expectSwitchedOffAtTheEnd(20);
}

TEST_F(OutputCheckRun, AnyOtherAnswerRepeatsTheQuestionWithAHint) {
    // "maybe", "" and "yn" each repeat step 1, and "y" answers it. "?" repeats step 2, and "n"
    // answers it. The remaining 32 "y" answers cover steps 3–34, giving 34 + 4 = 38 questions and
    // four hints.
    std::vector<std::string> script = {"maybe", "", "yn", "y", "?", "n"};
    const std::vector<std::string> rest = repeated("y", kStepCount - 2);
    script.insert(script.end(), rest.begin(), rest.end());
    const std::vector<OutputCheckStep> steps = run(script);

    ASSERT_EQ(steps.size(), static_cast<std::size_t>(kStepCount));
    EXPECT_EQ(steps[0].answer, 'y');
    EXPECT_EQ(steps[1].answer, 'n');
    EXPECT_EQ(steps[2].answer, 'y');
    ASSERT_EQ(questions.size(), static_cast<std::size_t>(kStepCount + 4));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(questions[i].text.rfind("Step 1 of 34: ", 0), 0u) << questions[i].text;
    }
    EXPECT_EQ(questions[4].text.rfind("Step 2 of 34: ", 0), 0u);
    EXPECT_EQ(questions[5].text.rfind("Step 2 of 34: ", 0), 0u);
    EXPECT_EQ(questions[6].text.rfind("Step 3 of 34: ", 0), 0u);
    std::size_t hints = 0;
    for (std::size_t at = transcript.find("Please answer"); at != std::string::npos;
         at = transcript.find("Please answer", at + 1)) {
        ++hints;
    }
    EXPECT_EQ(hints, 4u) << transcript;
}

// With `answered` lines in the script, step index `answered` is asked and meets end of input. For
// 3, steps 0–2 are answered and step 3 is asked (four questions), and steps 3–33 end with '?'.
TEST_F(OutputCheckRun, EndOfInputLeavesTheRestUnansweredAndStillSwitchesEverythingOff) {
    const std::vector<OutputState> expected = expectedStates();
    for (int answered : {0, 3, 20, kStepCount - 1}) {
        SCOPED_TRACE(answered);
        std::vector<std::string> script = repeated("y", answered);
        if (answered > 1) {
            script[1] = "n";
        }
        const std::vector<OutputCheckStep> steps = run(script);

        ASSERT_EQ(steps.size(), static_cast<std::size_t>(kStepCount));
        for (int i = 0; i < kStepCount; ++i) {
            // Step 1 is answered "n" whenever the script reaches it.
            const char wanted = i >= answered ? '?' : (i == 1 ? 'n' : 'y');
            EXPECT_EQ(steps[static_cast<std::size_t>(i)].answer, wanted) << i;
        }
        // The step that met the end of input was asked; none after it.
        ASSERT_EQ(questions.size(), static_cast<std::size_t>(answered + 1));
        EXPECT_EQ(questions.back().panel, panelFor(expected[static_cast<std::size_t>(answered)]));
        // The run stops at the step that met end of input, so the indicator is switched off at
        // that step's position. For 20, expected[20] is trim step 9.
        expectSwitchedOffAtTheEnd(expected[static_cast<std::size_t>(answered)].trimIndicatorStep);
        // Once the run is over, what reached the panel is the switched-off state.
        EXPECT_EQ(panel, panelFor(everythingOff(outputState().trimIndicatorStep)));
    }
}

// With the link closed, every send fails and the panel never changes.
TEST_F(OutputCheckRun, UnsentFramesAreReportedAndTriedAgain) {
    fakeDeviceLink().open = false;
    const std::vector<OutputCheckStep> steps = run({"y", "y"});
    EXPECT_EQ(steps[0].answer, 'y');
    EXPECT_EQ(steps[1].answer, 'y');
    // Two answers mean three steps are asked, the third meeting end of input. Each step retries
    // all three frames (9), plus the three switch-off frames, for 12 sends in all.
    EXPECT_NE(transcript.find("Could not send the gear lights frame"), std::string::npos);
    EXPECT_NE(transcript.find("Not every output could be switched off"), std::string::npos);
    // Nothing reached the panel, so every step tries every frame again.
    ASSERT_EQ(sent.size(), 3u * 3u + 3u);
    // sent[3] is the first frame of the second step's round, built from that step's state.
    EXPECT_EQ(sent[3], frameFor(expectedStates()[1], OutputFrameKind::TrimIndicator));
    EXPECT_TRUE(allOff(outputState()));
}

// A default OutputCheckIo has no callbacks. The check then behaves as if input had ended at once,
// yet still switches off the hobbs meter set beforehand.
TEST(OutputCheckWithoutIo, MissingCallbacksEndLikeEndOfInput) {
    outputState() = OutputState{};
    outputState().hobbsOn = 1;
    OutputCheckIo io;
    const std::vector<OutputCheckStep> steps = runOutputCheck(io);
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(kStepCount));
    for (const OutputCheckStep& step : steps) {
        EXPECT_EQ(step.answer, '?');
    }
    EXPECT_TRUE(allOff(outputState()));
}

}  // namespace
