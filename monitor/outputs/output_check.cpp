// The guided output check: one step per output state, each sent to the panel and confirmed by
// the technician.
#include "monitor/outputs/output_check.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// The order in which frames go out at each step and again at the end.
constexpr OutputFrameKind kKinds[3] = {OutputFrameKind::TrimIndicator, OutputFrameKind::GearLights,
                                       OutputFrameKind::HobbsMeter};

struct PlannedStep {
    std::string description;
    OutputState state;  // the whole state the panel shows during the step
    OutputFrameKind kind;
};

// Everything off; the trim step stays where it is (it travels even while the indicator is off).
OutputState allOff(const OutputState& from) {
    OutputState off = from;
    off.trimIndicatorOn = 0;
    off.leftGearLight = 0;
    off.noseGearLight = 0;
    off.rightGearLight = 0;
    off.lightsDimmed = 0;
    off.hobbsOn = 0;
    return off;
}

// Builds 34 steps: 4 for each of the 3 gear lights, 20 trim indicator steps and 2 hobbs steps.
std::vector<PlannedStep> planSteps(const OutputState& start) {
    std::vector<PlannedStep> plan;
    OutputState state = allOff(start);
    // Each step stores the state as it stands, then the state goes back to all off, so the next
    // step changes only the output it tests.
    const auto add = [&plan, &state](std::string description, OutputFrameKind kind) {
        plan.push_back(PlannedStep{std::move(description), state, kind});
        state = allOff(state);
    };

    const char* const lightNames[3] = {"left", "nose", "right"};
    const char* const colourNames[3] = {"off", "red", "green"};
    for (int light = 0; light < 3; ++light) {
        // A reference to the field of the light under test, so that one loop serves all three
        // lights.
        std::int16_t& choice = light == 0   ? state.leftGearLight
                               : light == 1 ? state.noseGearLight
                                            : state.rightGearLight;
        const std::string name = std::string(lightNames[light]) + " gear light ";
        for (std::int16_t colour = 0; colour < 3; ++colour) {
            choice = colour;
            add(name + colourNames[colour], OutputFrameKind::GearLights);
        }
        // Colour 2 is green ("green" in colourNames); the dimmed flag is cleared again by add().
        choice = 2;
        state.lightsDimmed = 1;
        add(name + "green, dimmed", OutputFrameKind::GearLights);
    }
    for (std::int16_t step = 1; step <= 20; ++step) {
        // Set again at every step because add() switched the indicator off; the step value itself
        // survives that.
        state.trimIndicatorOn = 1;
        state.trimIndicatorStep = step;
        add("trim indicator at step " + std::to_string(step), OutputFrameKind::TrimIndicator);
    }
    state.hobbsOn = 1;
    add("hobbs meter on", OutputFrameKind::HobbsMeter);
    // add() has cleared hobbsOn after the previous step, so this step is the all-off state.
    add("hobbs meter off", OutputFrameKind::HobbsMeter);
    return plan;
}

const char* frameName(OutputFrameKind kind) {
    switch (kind) {
        case OutputFrameKind::TrimIndicator:
            return "trim indicator";
        case OutputFrameKind::GearLights:
            return "gear lights";
        // Every kind other than the first two, which is the hobbs meter in kKinds.
        default:
            return "hobbs meter";
    }
}

using Frame = std::array<std::uint8_t, kOutputFrameSize>;

// Sends the frames the panel needs for the current outputState(): the one of kind always, the
// others when they differ from what was last sent successfully (everything, the first time).
class FrameSender {
  public:
    explicit FrameSender(OutputCheckIo& io) : io_(io) {}

    // true when the frame reached the link or did not need to be sent.
    bool send(OutputFrameKind kind, bool always) {
        const int index = static_cast<int>(kind);
        Frame frame{};
        std::uint8_t built[kOutputFrameSize] = {};
        buildOutputFrame(kind, built);
        // Copied into a std::array so that == can compare it with the last frame sent.
        std::memcpy(frame.data(), built, kOutputFrameSize);
        // Skipped only when not forced, the previous send of this kind succeeded, and the bytes
        // are the same.
        if (!always && known_[index] && lastSent_[index] == frame) {
            return true;
        }
        // A missing send function counts as a failure; known_ left false makes the next call send
        // this kind again whatever the bytes.
        known_[index] = io_.send && io_.send(kind) != 0;
        lastSent_[index] = frame;
        if (!known_[index]) {
            print(std::string("Could not send the ") + frameName(kind) + " frame.\n");
        }
        return known_[index];
    }

    void print(const std::string& text) {
        if (io_.print) {
            io_.print(text);
        }
    }

  private:
    OutputCheckIo& io_;
    bool known_[3] = {false, false, false};
    Frame lastSent_[3] = {};
};

// Strips spaces, tabs, CR and LF from both ends and lowercases ASCII letters only.
std::string trimmedLower(const std::string& line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(line[begin])) {
        ++begin;
    }
    while (end > begin && blank(line[end - 1])) {
        --end;
    }
    std::string word = line.substr(begin, end - begin);
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return word;
}

// 'y' or 'n' for an answer, 0 for anything else.
char answerOf(const std::string& line) {
    const std::string word = trimmedLower(line);
    if (word == "y" || word == "yes") {
        return 'y';
    }
    if (word == "n" || word == "no") {
        return 'n';
    }
    return 0;
}

// Asks until the answer is y or n; '?' at end of input.
char ask(OutputCheckIo& io, FrameSender& out, const std::string& question) {
    for (;;) {
        out.print(question);
        std::string line;
        // A missing readLine is treated the same as end of input.
        if (!io.readLine || !io.readLine(line)) {
            return '?';
        }
        const char answer = answerOf(line);
        if (answer != 0) {
            return answer;
        }
        // After the hint the loop prints the question again.
        out.print("Please answer y (the panel shows it) or n (it does not).\n");
    }
}

void printSummary(FrameSender& out, const std::vector<OutputCheckStep>& steps, bool switchedOff) {
    int seen = 0;
    int notSeen = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].answer == 'y') {
            ++seen;
        } else if (steps[i].answer == 'n') {
            ++notSeen;
            out.print("Not as described: step " + std::to_string(i + 1) + ", " +
                      steps[i].description + "\n");
        }
    }
    // Derived from the counts: 34 steps with 10 yes and 2 no leave 22 unanswered.
    const int unanswered = static_cast<int>(steps.size()) - seen - notSeen;
    out.print(std::string(switchedOff ? "Every output switched off."
                                      : "Not every output could be switched off.") +
              " As described: " + std::to_string(seen) + ", not as described: " +
              std::to_string(notSeen) + ", not answered: " + std::to_string(unanswered) + ".\n");
}

}  // namespace

std::vector<OutputCheckStep> runOutputCheck(OutputCheckIo& io) {
    const std::vector<PlannedStep> plan = planSteps(outputState());
    std::vector<OutputCheckStep> steps;
    for (const PlannedStep& planned : plan) {
        // Every step starts as '?', so steps after an early stop stay unanswered.
        steps.push_back(OutputCheckStep{planned.description, '?'});
    }

    FrameSender out(io);
    const std::string total = std::to_string(plan.size());
    out.print("Output test: " + total +
              " steps, one output at a time. Answer y when the panel shows what is described, n "
              "when it does not.\n");
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // The shared state is set first because the frames are built from outputState().
        outputState() = plan[i].state;
        for (OutputFrameKind kind : kKinds) {
            // Only the frame of the output under test is forced; the other two go out only if
            // their bytes changed.
            out.send(kind, kind == plan[i].kind);
        }
        const std::string question = "Step " + std::to_string(i + 1) + " of " + total + ": " +
                                     plan[i].description + "? [y/n] ";
        steps[i].answer = ask(io, out, question);
        if (steps[i].answer == '?') {
            const std::string left =
                i + 1 == plan.size() ? "step " + total + " is"
                                     : "steps " + std::to_string(i + 1) + " to " + total + " are";
            out.print("\nEnd of input: " + left + " not answered.\n");
            break;
        }
    }

    // Runs after a complete sequence and after an early stop alike, starting from whatever state
    // the last step left.
    outputState() = allOff(outputState());
    bool switchedOff = true;
    for (OutputFrameKind kind : kKinds) {
        // The send comes first in the && so every frame is still sent after an earlier failure;
        // one failure makes switchedOff false.
        switchedOff = out.send(kind, true) && switchedOff;
    }
    printSummary(out, steps, switchedOff);
    return steps;
}
