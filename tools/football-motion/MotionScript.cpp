/*
 * Turns a motion script's text into a list of statements and stops at the first line it cannot
 * read. Each line loses its comment, is split at white space and goes through a chain of tests on
 * its first word and its number of words. The branch that matches fills a statement, which joins
 * the list only if its values pass. Names are not looked up here, so a misspelt character gets
 * through.
 */
#include "tools/football-motion/MotionScript.h"

#include <cstdlib>
#include <sstream>

namespace sandbox {

namespace {

// The word counts only if strtof uses it to the end: "1.5" passes, "1.5s" does not. out is
// overwritten on failure too.
bool Number(const std::string& word, float& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return end != nullptr && *end == '\0';
}

}  // namespace

// Appends to out without clearing it. On failure the statements from before the bad line stay
// there, so the result must be checked first.
bool ParseScript(const std::string& text, std::vector<Statement>& out, std::string& error) {
    std::istringstream lines(text);
    std::string raw;
    int32_t lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        const size_t hash = raw.find('#');
        // Cutting before the split lets a comment touch a word: "run 2#fast" reads as "run 2". A
        // line left empty is skipped but still counted.
        if (hash != std::string::npos) raw.resize(hash);
        std::istringstream in(raw);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.empty()) continue;
        Statement s;
        s.line = lineNo;
        bool ok = true;
        const std::string& op = w[0];
        float v = 0.0f;
        // The limits are part of the condition, so a value outside them falls through to the final
        // else. A fraction is dropped: 59.9 gives 59.
        if (op == "fps" && w.size() == 2 && Number(w[1], v) && v >= 10.0f && v <= 120.0f) {
            s.kind = Statement::kFps, s.value = static_cast<int32_t>(v);
        } else if (op == "print" && w.size() == 2 && (w[1] == "frames" || w[1] == "seconds")) {
            s.kind = Statement::kPrint, s.value = w[1] == "frames" ? 1 : 0;
        } else if (op == "character" && w.size() == 5) {
            s.kind = Statement::kCharacter, s.name = w[1];
            ok = Number(w[2], s.x) && Number(w[3], s.z) && Number(w[4], s.heading);
        } else if (op == "play" && w.size() >= 4 && (w[2] == "clip" || w[2] == "group")) {
            s.kind = Statement::kPlay, s.name = w[1], s.other = w[3];
            size_t i = 4;
            if (w[2] == "group") {
                // The outer test asks for only four words, so the fifth must be shown to exist
                // before it is read.
                ok = w.size() >= 5 && Number(w[4], v) && v >= 0.0f && v < 1000.0f;
                s.entry = static_cast<int32_t>(v);
                i = 5;
            }
            // Takes the options in any order; one with a value advances i past it. In "play A
            // group G 2 mirror for 3" the loop starts at word 5, reads mirror, then for with word
            // 7.
            for (; ok && i < w.size(); ++i) {
                if (w[i] == "mirror") {
                    s.mirror = true;
                } else if (w[i] == "for" && i + 1 < w.size()) {
                    // Zero is refused because a stored 0 means that the clip sets the duration.
                    ok = Number(w[++i], s.seconds) && (s.seconds > 0.0f || s.seconds == -1.0f);
                } else if (w[i] == "step" && i + 1 < w.size() && Number(w[i + 1], v) && v >= 0.0f && v <= 2.0f) {
                    s.stepMode = static_cast<int32_t>(v), ++i;
                } else if (w[i] == "facing" && i + 1 < w.size() && Number(w[i + 1], s.heading)) {
                    s.faced = true, ++i;
                } else {
                    ok = false;
                }
            }
        } else if (op == "steer" && (w.size() == 4 || (w.size() == 6 && w[4] == "cruise"))) {
            s.kind = Statement::kSteer, s.name = w[1];
            ok = Number(w[2], s.x) && Number(w[3], s.z) &&
                 (w.size() == 4 || (Number(w[5], s.cruise) && s.cruise > 0.0f && s.cruise <= 12.0f));
        } else if (op == "strike" && w.size() == 6 && w[4] == "at") {
            s.kind = Statement::kStrike, s.name = w[1];
            ok = Number(w[2], s.x) && Number(w[3], s.z) && Number(w[5], s.seconds) && s.seconds > 0.0f &&
                 s.seconds <= 60.0f;
        } else if (op == "catch" && w.size() == 7 && w[5] == "at") {
            s.kind = Statement::kCatch, s.name = w[1];
            ok = Number(w[2], s.x) && Number(w[3], s.y) && Number(w[4], s.z) && s.y >= 0.0f &&
                 Number(w[6], s.seconds) && s.seconds > 0.0f && s.seconds <= 60.0f;
        } else if (op == "throw" && w.size() == 6 && w[4] == "at") {
            s.kind = Statement::kThrow, s.name = w[1];
            ok = Number(w[2], s.x) && Number(w[3], s.z) && Number(w[5], s.seconds) && s.seconds > 0.0f &&
                 s.seconds <= 60.0f;
        } else if (op == "contact" && w.size() == 3) {
            s.kind = Statement::kContact, s.name = w[1], s.other = w[2];
        } else if (op == "run" && w.size() == 2 && Number(w[1], v) && v > 0.0f && v <= 600.0f) {
            s.kind = Statement::kRun, s.seconds = v;
        } else if (op == "groups" && w.size() == 2) {
            s.kind = Statement::kGroups, s.other = w[1];
        } else if (op == "plan" && w.size() >= 3 && Number(w[2], v) && v >= 0.0f && v <= 27.0f &&
                   v == static_cast<float>(static_cast<int32_t>(v))) {
            // The type was compared with its own truncation, so 5 is accepted and 5.5 refused.
            s.kind = Statement::kPlan, s.name = w[1], s.value = static_cast<int32_t>(v);
            s.words.assign(w.begin() + 3, w.end());
        } else {
            ok = false;
        }
        if (!ok) {
            // raw has already lost its comment, so the message quotes only what was read.
            error = "line " + std::to_string(lineNo) + ": cannot read \"" + raw + "\"";
            return false;
        }
        out.push_back(s);
    }
    return true;
}

}  // namespace sandbox
