// The action-chooser module of the computer-controlled sides. Each side's
// knowledge file chooses how its controller plays:
//   "mode idle"      the controller exists but does not act: the side's own
//                    ball play decides;
//   "mode scripted"  it acts, handing out the file's actions by frame, for
//                    tests and demonstrations of the program's side;
//   "mode heuristic" it acts, choosing from the executable's ball-play
//                    evaluation (AcHeuristic.h) with the file's weights.
// Format of a knowledge file (text; '#' starts a comment):
//   mode idle|scripted|heuristic
//   at FRAME kind K [dir X Y Z] [target INDEX X Z] [speed N] [strength N]
//                   [option N] [word OFFSET N]
//   weight NAME VALUE                  (heuristic; names in AcHeuristic.h)
// FRAME counts the side's frame starts since Init; an action is handed out
// from that frame on, in file order, one at a time. Directions and strength
// are in 1/4096, target x and z in eighths of a metre (-8192..8191), INDEX
// 0..15 in the side's player list; "word" sets any other word of the record
// by its byte offset. Every call the module receives is logged at --log steps.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/ballplay/BallPlayEvaluation.h"
#include "ai/framework/AcKnowledge.h"
#include "ai/framework/AcModule.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/modules/ac/AcHeuristic.h"
#include "platform/Trace.h"

namespace {

using Info = ZELACHighLevelActionInfo;

struct ScriptedAction {
    int32_t frame = 0;
    std::vector<std::pair<int, int32_t>> words;  // (byte offset, value)
};

ZELAC2Config gConfig;
ZELAC2SprintSmoother gSmoothers[2];
ZELAC2ControlZv* gControls[2] = {nullptr, nullptr};

bool ValidSide(int side) { return side == 0 || side == 1; }

}  // namespace

struct ZELAC2ControlZv::Knowledge {
    std::string name;
    bool scripted = false;
    std::vector<ScriptedAction> actions;
    size_t next = 0;         // the first action not yet popped
    bool handedOut = false;  // GetAction filled in actions[next]

    bool heuristic = false;
    ac::Weights weights;
    ac::State state;
    // The last decision: for whom, when, its words and how many times in a
    // row it went out to him.
    int32_t lastUser = -1;  // user index * 2 + possessor
    int32_t lastFrame = 0;
    Info lastInfo;
    int32_t handOuts = 0;

    bool Acting() const { return scripted || heuristic; }
    const char* ModeName() const { return heuristic ? "heuristic" : (scripted ? "scripted" : "drive nothing"); }
};

namespace {

// Parses a knowledge file into `knowledge`; on an error logs it, naming the
// file and line, and leaves the side driving nothing.
class KnowledgeParser {
public:
    explicit KnowledgeParser(ZELAC2ControlZv::Knowledge& knowledge) : m_k(knowledge) {}

    bool Parse(const char* text, int size) {
        bool haveMode = false;
        int line = 0;
        for (int at = 0; at < size;) {
            int end = at;
            while (end < size && text[end] != '\n') ++end;
            ++line;
            std::string content(text + at, text + end);
            at = end + 1;
            if (size_t hash = content.find('#'); hash != std::string::npos) content.resize(hash);
            m_tokens.clear();
            m_next = 0;
            Split(content);
            if (m_tokens.empty()) continue;
            const std::string& word = m_tokens[m_next++];
            if (word == "mode") {
                std::string mode = Next();
                if (mode != "idle" && mode != "scripted" && mode != "heuristic")
                    return Fail(line, "mode is idle, scripted or heuristic");
                m_k.scripted = mode == "scripted";
                m_k.heuristic = mode == "heuristic";
                haveMode = true;
            } else if (word == "weight") {
                const std::string name = Next();
                const std::string value = Next();
                char* end = nullptr;
                const double v = value.empty() ? 0.0 : std::strtod(value.c_str(), &end);
                if (value.empty() || *end != '\0' || !std::isfinite(v) || !ac::SetWeight(m_k.weights, name, v))
                    return Fail(line, "weight NAME VALUE: a weight's name and a number");
            } else if (word == "at") {
                if (!haveMode) return Fail(line, "an action before the mode");
                ScriptedAction action;
                if (!Number(action.frame, 0, 0x7FFFFFFF)) return Fail(line, "at FRAME: a frame count");
                if (!ParseWords(action)) return Fail(line, m_error.c_str());
                if (!m_k.actions.empty() && m_k.actions.back().frame > action.frame)
                    return Fail(line, "actions go in frame order");
                m_k.actions.push_back(std::move(action));
            } else {
                return Fail(line, ("unknown word \"" + word + "\"").c_str());
            }
        }
        if (!haveMode) return Fail(line, "no mode line");
        return true;
    }

private:
    void Split(const std::string& s) {
        size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            size_t j = i;
            while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            if (j > i) m_tokens.push_back(s.substr(i, j - i));
            i = j;
        }
    }
    std::string Next() { return m_next < m_tokens.size() ? m_tokens[m_next++] : std::string(); }
    bool Number(int32_t& out, long long low, long long high) {
        std::string t = Next();
        if (t.empty()) return false;
        char* end = nullptr;
        long long v = std::strtoll(t.c_str(), &end, 0);
        if (*end != '\0' || v < low || v > high) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    bool Expect(ScriptedAction& a, int offset, const char* what, long long low, long long high) {
        int32_t v = 0;
        if (!Number(v, low, high)) {
            m_error = std::string(what) + ": a number from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        a.words.push_back({offset, v});
        return true;
    }
    bool ParseWords(ScriptedAction& a) {
        constexpr long long kMin = -2147483648LL, kMax = 2147483647LL;
        bool haveKind = false;
        while (m_next < m_tokens.size()) {
            const std::string key = Next();
            if (key == "kind") {
                if (!Expect(a, Info::kKind, "kind", 0, kMax)) return false;
                haveKind = true;
            } else if (key == "dir") {
                if (!Expect(a, Info::kDirectionX, "dir x", kMin, kMax) ||
                    !Expect(a, Info::kDirectionY, "dir y", kMin, kMax) ||
                    !Expect(a, Info::kDirectionZ, "dir z", kMin, kMax))
                    return false;
            } else if (key == "target") {
                int32_t index = 0, x = 0, z = 0;
                if (!Number(index, 0, 15) || !Number(x, -8192, 8191) || !Number(z, -8192, 8191)) {
                    m_error = "target INDEX X Z: index 0-15, x and z -8192 to 8191";
                    return false;
                }
                const uint32_t packed = static_cast<uint32_t>(index) | ((static_cast<uint32_t>(x) & 0x3FFF) << 4) |
                                        ((static_cast<uint32_t>(z) & 0x3FFF) << 18);
                a.words.push_back({Info::kTarget, static_cast<int32_t>(packed)});
            } else if (key == "speed") {
                if (!Expect(a, Info::kSpeed, "speed", kMin, kMax)) return false;
            } else if (key == "strength") {
                if (!Expect(a, Info::kStrength, "strength", kMin, kMax)) return false;
            } else if (key == "option") {
                if (!Expect(a, Info::kOption, "option", kMin, kMax)) return false;
            } else if (key == "word") {
                int32_t offset = 0;
                if (!Number(offset, 0, Info::kBytes - 4) || offset % 4 != 0) {
                    m_error = "word OFFSET N: a word's byte offset, 0 to 72";
                    return false;
                }
                if (!Expect(a, offset, "word", kMin, kMax)) return false;
            } else {
                m_error = "unknown word \"" + key + "\"";
                return false;
            }
        }
        if (!haveKind) m_error = "an action needs its kind";
        return haveKind;
    }
    bool Fail(int line, const char* why) {
        LogPrintf(kLogInfo, "ac: %s line %d: %s; the side drives nothing\n", m_k.name.c_str(), line, why);
        m_k.scripted = false;
        m_k.heuristic = false;
        m_k.actions.clear();
        return false;
    }

    ZELAC2ControlZv::Knowledge& m_k;
    std::vector<std::string> m_tokens;
    size_t m_next = 0;
    std::string m_error;
};

void DeleteControls() {
    for (ZELAC2ControlZv*& control : gControls) {
        if (control == nullptr) continue;
        delete control->m_knowledge;
        delete control;
        control = nullptr;
    }
}

// A match left without Done (the program ended in the middle) still gives
// its controllers back.
struct ModuleLife {
    ModuleLife() { LogPrintf(kLogInfo, "ac: loaded\n"); }
    ~ModuleLife() {
        DeleteControls();
        LogPrintf(kLogInfo, "ac: unloaded\n");
    }
} gLife;

int SideOf(const ZELAC2ControlZv* control) { return control->m_chooser.m_side; }

// A new decision for a new ball user at once, else at most every
// decideFrames frames; between, the last one again. A one-time action is
// asked for again as it starts (its start resets the record) and once more
// if it ends without the ball leaving him: a third time for the same ball
// user means he cannot carry it out, and it is not offered to him again.
int ChooseHeuristic(ZELAC2ControlZv::Knowledge& k, int side, int32_t frame, Info& info) {
    Ai::BallPlayEvaluation e;
    if (Ai::EvaluateBallPlay(side, e, 1) != 1) {
        // The side has lost the ball: whoever has it next starts afresh,
        // his exclusions and hand-outs forgotten.
        k.lastUser = -1;
        platform::Tracef(platform::kTraceChooser, "ac: side %d GetAction: no ball user\n", side);
        return 0;
    }
    const int32_t user = e.userIndex * 2 + e.possessor;
    const int32_t lastKind = k.lastInfo.Word(Info::kKind);
    const int32_t lastTarget = k.lastInfo.Word(Info::kTarget) & 0xF;
    bool failed = false;
    if (user != k.lastUser) {
        k.state.excludedCount = 0;
        k.handOuts = 0;
    } else if (ac::IsOneTime(lastKind) && k.handOuts >= 2) {
        k.state.Exclude(lastKind, lastTarget);
        k.handOuts = 0;
        failed = true;
    }
    if (!failed && user == k.lastUser && frame - k.lastFrame < ac::DecideFrames(k.weights)) {
        ++k.handOuts;
        for (int offset : {Info::kKind, Info::kDirectionX, Info::kDirectionY, Info::kDirectionZ, Info::kTarget,
                           Info::kSpeed, Info::kStrength})
            info.SetWord(offset, k.lastInfo.Word(offset));
        platform::Tracef(platform::kTraceChooser, "ac: side %d GetAction: kind %d again\n", side, info.Word(Info::kKind));
        return 1;
    }
    if (Ai::EvaluateBallPlay(side, e) != 1) return 0;
    const bool again = ac::Choose(e, k.weights, k.state, info);
    const bool same = user == k.lastUser && info.Word(Info::kKind) == lastKind &&
                      (info.Word(Info::kTarget) & 0xF) == lastTarget;
    k.handOuts = same ? k.handOuts + 1 : 1;
    k.lastUser = user;
    // Taking the ball on decides again at the next ask.
    k.lastFrame = again ? frame - ac::DecideFrames(k.weights) : frame;
    k.lastInfo = info;
    platform::Tracef(platform::kTraceChooser, "ac: side %d GetAction: kind %d for player %d at frame %d\n", side, info.Word(Info::kKind),
              e.userIndex, frame);
    return 1;
}

}  // namespace

FBPosition::FBPosition(short x_, short y_, short z_) : x(x_), y(y_), z(z_) {
    platform::Tracef(platform::kTraceChooser, "ac: FBPosition(%d, %d, %d)\n", x, y, z);
}

ZELAC2Config* ZELAC2Config::GetInstance() {
    platform::Tracef(platform::kTraceChooser, "ac: ZELAC2Config::GetInstance\n");
    return &gConfig;
}

void ZELAC2ControlZv::Init() {
    if (gControls[0] != nullptr || gControls[1] != nullptr) {
        LogPrintf(kLogInfo, "ac: Init again without Done: the last match's controllers go\n");
        DeleteControls();
    }
    for (int side = 0; side < 2; ++side) {
        ZELAC2ControlZv* control = new ZELAC2ControlZv();
        control->m_chooser.m_side = static_cast<signed char>(side);
        control->m_knowledge = new Knowledge();
        Knowledge& k = *control->m_knowledge;
        const char* name = gConfig.m_knowledgeFileName[side];
        k.name = name != nullptr ? name : "(no name)";
        void* data = nullptr;
        int size = 0;
        // The buffer is the program's and goes after Init: parse it now.
        if (Ai::AcKnowledge::GetCurrentAcKnowledge(side, data, size) == 1 && data != nullptr && size > 0) {
            KnowledgeParser(k).Parse(static_cast<const char*>(data), size);
            if (k.heuristic)
                LogPrintf(kLogInfo, "ac: Init: side %d knowledge %s (heuristic)\n", side, k.name.c_str());
            else
                LogPrintf(kLogInfo, "ac: Init: side %d knowledge %s (%s, %zu actions)\n", side, k.name.c_str(),
                          k.ModeName(), k.actions.size());
        } else {
            LogPrintf(kLogInfo, "ac: Init: side %d knowledge %s not loaded (drive nothing)\n", side, k.name.c_str());
        }
        gControls[side] = control;
    }
}

void ZELAC2ControlZv::Done() {
    LogPrintf(kLogInfo, "ac: Done\n");
    DeleteControls();
}

bool ZELAC2ControlZv::InstanceExists(signed char side) {
    const bool exists = ValidSide(side) && gControls[side] != nullptr;
    platform::Tracef(platform::kTraceChooser, "ac: InstanceExists(%d): %d\n", side, exists ? 1 : 0);
    return exists;
}

ZELAC2ControlZv* ZELAC2ControlZv::GetInstance(signed char side) {
    platform::Tracef(platform::kTraceChooser, "ac: ZELAC2ControlZv::GetInstance(%d)\n", side);
    return ValidSide(side) ? gControls[side] : nullptr;
}

int ZELAC2ControlZv::IsActing() const {
    const int acting = m_knowledge != nullptr && m_knowledge->Acting() ? 1 : 0;
    platform::Tracef(platform::kTraceChooser, "ac: side %d IsActing: %d\n", SideOf(this), acting);
    return acting;
}

void ZELAC2ControlZv::UpdateActorType(int side, bool noAction) {
    platform::Tracef(platform::kTraceChooser, "ac: side %d UpdateActorType(%d, no action %d)\n", SideOf(this), side, noAction ? 1 : 0);
}

void ZELAC2ControlZv::OnNewState() { platform::Tracef(platform::kTraceChooser, "ac: side %d OnNewState\n", SideOf(this)); }

int ZELAC2ControlZv::GetAction(ZELACHighLevelActionInfo& info) {
    Knowledge* k = m_knowledge;
    if (k != nullptr && k->heuristic) return ChooseHeuristic(*k, SideOf(this), m_chooser.m_frame, info);
    if (k == nullptr || !k->scripted || k->next >= k->actions.size() || k->actions[k->next].frame > m_chooser.m_frame) {
        if (k != nullptr) k->handedOut = false;
        platform::Tracef(platform::kTraceChooser, "ac: side %d GetAction: none\n", SideOf(this));
        return 0;
    }
    for (const auto& [offset, value] : k->actions[k->next].words) info.SetWord(offset, value);
    k->handedOut = true;
    platform::Tracef(platform::kTraceChooser, "ac: side %d GetAction: kind %d at frame %d\n", SideOf(this), info.Word(Info::kKind),
              m_chooser.m_frame);
    return 1;
}

void ZELAC2ControlZv::PopAction() {
    platform::Tracef(platform::kTraceChooser, "ac: side %d PopAction\n", SideOf(this));
    if (m_knowledge != nullptr && m_knowledge->handedOut) {
        ++m_knowledge->next;
        m_knowledge->handedOut = false;
    }
}

void ZELAC2ControlZv::PreprocessAction(ZELACHighLevelActionInfo&) const {
    platform::Tracef(platform::kTraceChooser, "ac: side %d PreprocessAction\n", SideOf(this));
}

void ZELAC2ActionChooser::OnFrameStart() {
    ++m_frame;
    platform::Tracef(platform::kTraceChooser, "ac: side %d frame start %d\n", m_side, m_frame);
}

void ZELAC2ActionChooser::OnFrameEnd() { platform::Tracef(platform::kTraceChooser, "ac: side %d frame end %d\n", m_side, m_frame); }

ZELAC2SprintSmoother* ZELAC2SprintSmoother::GetInstance(unsigned side) {
    platform::Tracef(platform::kTraceChooser, "ac: ZELAC2SprintSmoother::GetInstance(%u)\n", side);
    if (side >= 2) return nullptr;
    gSmoothers[side].m_side = side;
    return &gSmoothers[side];
}

void ZELAC2SprintSmoother::Process(ZELACHighLevelActionInfo&) {
    platform::Tracef(platform::kTraceChooser, "ac: side %u sprint smoother Process\n", m_side);
}
