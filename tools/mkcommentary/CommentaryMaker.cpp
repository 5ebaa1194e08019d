#include "tools/mkcommentary/CommentaryMaker.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "platform/SoundBank.h"
#include "tools/soundbank/Synthesis.h"

extern char** environ;

namespace mkcommentary {
namespace {

// Changes whenever the same text and voice would give other bytes.
constexpr const char* kToolVersion = "mkcommentary 3";

// The synthesiser's settings: one of its own formant voices (never an
// add-on voice with a licence of its own), a steady commentator's pace.
const char* const kSynthesiser = "espeak-ng";
const char* const kSynthSpeed = "170";
const char* const kSynthPitch = "40";
const char* const kSynthAmplitude = "120";

bool ParseWhole(const std::string& text, long low, long high, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && *out >= low && *out <= high;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The line after its first `k` words, trimmed.
std::string RestAfterWords(const std::string& line, int k) {
    size_t at = 0;
    for (int i = 0; i < k; ++i) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return std::string();
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return std::string();
    }
    return Trim(line.substr(at));
}

std::string EnglishWords(int n) {
    static const char* const kSmall[] = {"nought",  "one",     "two",       "three",    "four",
                                         "five",    "six",     "seven",     "eight",    "nine",
                                         "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                         "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty",
                                        "ninety"};
    if (n < 0) return "minus " + EnglishWords(-n);
    if (n < 20) return kSmall[n];
    if (n < 100) return std::string(kTens[n / 10]) + (n % 10 ? std::string(" ") + kSmall[n % 10] : "");
    return std::to_string(n);
}

std::string Words(const Sayings& say, int n) {
    if (say.words.empty()) return EnglishWords(n);
    if (n >= 0 && static_cast<size_t>(n) < say.words.size()) return say.words[static_cast<size_t>(n)];
    return std::to_string(n);
}

// `pattern` with every `mark` replaced by `with`.
std::string Fill(std::string pattern, const std::string& mark, const std::string& with) {
    for (size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark, at + with.size()))
        pattern.replace(at, mark.size(), with);
    return pattern;
}

std::string Goals(const Sayings& say, int n) { return n == 0 ? say.nil : Words(say, n); }

std::string Scoreline(const Sayings& say, int h, int a) {
    return Fill(Fill(say.score, "{h}", Goals(say, h)), "{a}", Goals(say, a));
}

// The goals said after a team's name: list 522 the home side's (index the
// goals), list 523 the away side's at full time (index the goals) and at
// half time (index 80 less the goals). The unused places between say nil,
// one shared recording.
void AddNamedScores(PhraseText* out) {
    constexpr int kMost = 10, kHalfTime = 80;
    const Sayings& say = out->sayings;
    List home{522, 3, {}}, away{523, 3, {}};
    for (int n = 0; n <= kMost; ++n) home.phrases.push_back({0, Goals(say, n)});
    for (int i = 0; i <= kHalfTime; ++i) {
        const int goals = i <= kMost ? i : i >= kHalfTime - kMost ? kHalfTime - i : 0;
        away.phrases.push_back({0, Goals(say, goals) + "."});
    }
    out->lists.push_back(home);
    out->lists.push_back(away);
}

void AddScores(bool large, PhraseText* out) {
    const Sayings& say = out->sayings;
    const int most = large ? 10 : 5;
    for (int n = 0; n <= most; ++n) {
        List draw{large ? 602 + 12 * n : 566 + n, 1, {}};
        draw.phrases.push_back({0, n == 0 ? say.nilDraw : Fill(say.draw, "{n}", Words(say, n))});
        out->lists.push_back(draw);
    }
    List table{large ? 603 : 572, 3, {}};
    for (int h = 0; h <= most; ++h)
        for (int a = 0; a <= most; ++a)
            if (h != a) table.phrases.push_back({large ? 2521 + 11 * h + a : 2463 + 6 * h + a, Scoreline(say, h, a)});
    out->lists.push_back(table);
    if (!large) out->lists.push_back({583, 1, {{0, Scoreline(say, 3, 1)}}});
}

// A voice name goes to the synthesiser as one argument: letters, digits and
// dashes, never an option of its own.
bool IsVoiceName(const std::string& name) {
    if (name.empty() || name[0] == '-') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// A `voice`, `namevoice`, `words` or `say` statement into `say`; false with
// the reason.
// Other statements are left to the second pass (true, `*mine` false).
bool ParseSaying(const std::vector<std::string>& w, const std::string& line, Sayings* say, bool* mine,
                 std::string* error) {
    *mine = w[0] == "voice" || w[0] == "namevoice" || w[0] == "words" || w[0] == "say";
    if (!*mine) return true;
    if (w[0] == "voice" || w[0] == "namevoice") {
        if (w.size() != 2 || !IsVoiceName(w[1])) {
            *error = "want " + w[0] + " NAME (letters, digits and dashes)";
            return false;
        }
        (w[0] == "voice" ? say->voice : say->nameVoice) = w[1];
        return true;
    }
    if (w[0] == "words") {
        if (w.size() < 2) {
            *error = "want words W0 W1 ...";
            return false;
        }
        say->words.clear();
        for (size_t i = 1; i < w.size(); ++i) say->words.push_back(Fill(w[i], "_", " "));
        return true;
    }
    const std::string text = RestAfterWords(line, 2);
    struct Kind {
        const char* name;
        std::string Sayings::*field;
        const char* marks[2];
    };
    static const Kind kKinds[] = {{"nil", &Sayings::nil, {nullptr, nullptr}},
                                  {"score", &Sayings::score, {"{h}", "{a}"}},
                                  {"draw", &Sayings::draw, {"{n}", nullptr}},
                                  {"nildraw", &Sayings::nilDraw, {nullptr, nullptr}},
                                  {"against", &Sayings::against, {"{team}", nullptr}}};
    for (const Kind& k : kKinds) {
        if (w.size() < 3 || w[1] != k.name) continue;
        for (const char* mark : k.marks)
            if (mark != nullptr && text.find(mark) == std::string::npos) {
                *error = std::string("say ") + k.name + " wants " + mark + " in its text";
                return false;
            }
        if (text[0] == '-') break;
        say->*k.field = text;
        return true;
    }
    *error = "want say nil|score|draw|nildraw|against TEXT";
    return false;
}

}  // namespace

bool ParsePhraseText(const std::string& text, PhraseText* out, std::string* error) {
    // The statements' lines, numbered, without comments or blank lines.
    std::vector<std::pair<int, std::string>> statements;
    {
        std::istringstream lines(text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line.resize(hash);
            line = Trim(line);
            if (!line.empty()) statements.emplace_back(number, line);
        }
    }
    // How the language says numbers and scores holds for the whole text,
    // so it is read before the statements that use it.
    std::vector<bool> said(statements.size(), false);
    for (size_t i = 0; i < statements.size(); ++i) {
        const std::string& line = statements[i].second;
        if (line[0] == '-') continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        bool mine = false;
        if (!ParseSaying(w, line, &out->sayings, &mine, error)) {
            *error = std::to_string(statements[i].first) + ": " + *error;
            return false;
        }
        said[i] = mine;
    }
    std::set<int> numbers;
    List* current = nullptr;
    std::vector<std::pair<int, int>> groupLines;  // (line, group index)
    for (size_t s = 0; s < statements.size(); ++s) {
        if (said[s]) {
            current = nullptr;
            continue;
        }
        const int number = statements[s].first;
        const std::string& line = statements[s].second;
        const std::string where = std::to_string(number) + ": ";
        if (line[0] == '-') {
            if (current == nullptr) {
                *error = where + "a phrase outside a list";
                return false;
            }
            std::string body = Trim(line.substr(1));
            Phrase p;
            if (!body.empty() && body[0] == '@') {
                const size_t space = body.find(' ');
                long id = 0;
                if (space == std::string::npos || !ParseWhole(body.substr(1, space - 1), 1, 32767, &id)) {
                    *error = where + "want - @ID TEXT";
                    return false;
                }
                p.id = static_cast<int>(id);
                body = Trim(body.substr(space));
            }
            if (body.empty() || body[0] == '-') {
                *error = where + "a phrase wants a text that does not start with '-'";
                return false;
            }
            p.text = body;
            current->phrases.push_back(p);
            continue;
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        long a = 0, b = 0, c = 0, d = 0;
        current = nullptr;
        if (w[0] == "list") {
            if (w.size() != 3 || !ParseWhole(w[1], 1, kMaxList, &a) || !ParseWhole(w[2], 0, 4, &b)) {
                *error = where + "want list NUMBER KIND (1.." + std::to_string(kMaxList) + ", 0..4)";
                return false;
            }
            out->lists.push_back({static_cast<int>(a), static_cast<int>(b), {}});
            current = &out->lists.back();
        } else if (w[0] == "numbers") {
            const std::string pattern = RestAfterWords(line, 5);
            if (w.size() < 6 || !ParseWhole(w[1], 1, kMaxList, &a) || !ParseWhole(w[2], 0, 4, &b) ||
                !ParseWhole(w[3], 0, 999, &c) || !ParseWhole(w[4], c, 999, &d) || pattern[0] == '-') {
                *error = where + "want numbers NUMBER KIND FIRST LAST TEMPLATE";
                return false;
            }
            List list{static_cast<int>(a), static_cast<int>(b), {}};
            for (long n = c; n <= d; ++n) {
                std::string t = pattern;
                const size_t at = t.find("{n}");
                if (at != std::string::npos) t.replace(at, 3, Words(out->sayings, static_cast<int>(n)));
                list.phrases.push_back({0, t});
            }
            out->lists.push_back(list);
        } else if (w[0] == "scores") {
            if (w.size() != 2 || (w[1] != "small" && w[1] != "large" && w[1] != "named")) {
                *error = where + "want scores small, large or named";
                return false;
            }
            if (w[1] == "named")
                AddNamedScores(out);
            else
                AddScores(w[1] == "large", out);
        } else if (w[0] == "group") {
            std::vector<int> group;
            for (size_t i = 1; i < w.size(); ++i) {
                if (!ParseWhole(w[i], 1, kMaxList, &a)) {
                    *error = where + "want group LIST [LIST ...]";
                    return false;
                }
                group.push_back(static_cast<int>(a));
            }
            if (group.empty()) {
                *error = where + "want group LIST [LIST ...]";
                return false;
            }
            groupLines.emplace_back(number, static_cast<int>(out->groups.size()));
            out->groups.push_back(group);
        } else if (w[0] == "names") {
            if (w.size() < 2) {
                *error = where + "want names TEAM|FIRST-LAST ...";
                return false;
            }
            for (size_t i = 1; i < w.size(); ++i) {
                const size_t dash = w[i].find('-');
                const std::string low = w[i].substr(0, dash);
                const std::string high = dash == std::string::npos ? low : w[i].substr(dash + 1);
                if (!ParseWhole(low, 0, 32767, &a) || !ParseWhole(high, a, 32767, &b)) {
                    *error = where + "want names TEAM|FIRST-LAST ...";
                    return false;
                }
                for (long t = a; t <= b; ++t) out->namedTeams.push_back(static_cast<int>(t));
            }
        } else if (w[0] == "teams") {
            const std::string pattern = RestAfterWords(line, 3);
            if (w.size() < 4 || !ParseWhole(w[1], 1, kMaxList, &a) || !ParseWhole(w[2], 0, 4, &b) ||
                pattern.find("{team}") == std::string::npos) {
                *error = where + "want teams NUMBER KIND TEMPLATE with {team}";
                return false;
            }
            out->teamLists.push_back({static_cast<int>(a), static_cast<int>(b), pattern});
        } else if (w[0] == "team" || w[0] == "player") {
            const std::string name = RestAfterWords(line, 2);
            if (w.size() < 3 || !ParseWhole(w[1], 0, 32767, &a) || name[0] == '-') {
                *error = where + "want " + w[0] + " ID NAME";
                return false;
            }
            (w[0] == "team" ? out->teams : out->players).push_back({static_cast<int>(a), name});
        } else {
            *error = where + "unknown statement \"" + w[0] + "\"";
            return false;
        }
    }
    for (const TeamList& list : out->teamLists)
        if (!numbers.insert(list.number).second) {
            *error = "list " + std::to_string(list.number) + " given twice";
            return false;
        }
    std::set<int> ids;
    for (const List& list : out->lists) {
        if (!numbers.insert(list.number).second) {
            *error = "list " + std::to_string(list.number) + " given twice";
            return false;
        }
        for (const Phrase& p : list.phrases)
            if (p.id != 0 && !ids.insert(p.id).second) {
                *error = "phrase id " + std::to_string(p.id) + " used twice";
                return false;
            }
    }
    for (const auto& [line, index] : groupLines)
        for (int list : out->groups[static_cast<size_t>(index)])
            if (numbers.count(list) == 0) {
                *error = std::to_string(line) + ": group names list " + std::to_string(list) + ", which is not given";
                return false;
            }
    return true;
}

bool ReadWav(const std::vector<uint8_t>& bytes, std::vector<int16_t>* samples, int* rate, std::string* error) {
    auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || u32(0) != 0x46464952u || u32(8) != 0x45564157u) {
        *error = "not a WAV file";
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t id = u32(at);
        const size_t size = std::min<size_t>(u32(at + 4), bytes.size() - (at + 8));
        const size_t body = at + 8;
        if (id == 0x20746d66u) {  // "fmt "
            if (size < 16 || u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16) {
                *error = "the WAV is not mono 16-bit PCM";
                return false;
            }
            *rate = static_cast<int>(u32(body + 4));
            haveFormat = *rate > 0;
        } else if (id == 0x61746164u) {  // "data"
            if (!haveFormat) break;
            samples->clear();
            for (size_t i = 0; i + 1 < size; i += 2) samples->push_back(static_cast<int16_t>(u16(body + i)));
            return true;
        }
        at = body + size + (size & 1);
    }
    *error = "the WAV has no format or data";
    return false;
}

std::vector<int8_t> ToBankSamples(const std::vector<int16_t>& samples, int rate) {
    // The synthesiser's lead-in and tail of silence go: a phrase starts
    // when it is asked for.
    size_t first = 0, last = samples.size();
    while (first < last && std::abs(int(samples[first])) < 300) ++first;
    while (last > first && std::abs(int(samples[last - 1])) < 300) --last;
    const size_t margin = static_cast<size_t>(rate / 50);
    first = first > margin ? first - margin : 0;
    last = std::min(samples.size(), last + margin);
    std::vector<int8_t> out;
    if (last <= first) return out;
    const double step = rate / kBankRate;
    const size_t count = static_cast<size_t>(std::floor((last - first) / step));
    // A box filter as wide as the step keeps what lies above the bank's
    // Nyquist frequency from folding back.
    const int half = std::max(1, static_cast<int>(std::ceil(step / 2)));
    std::vector<double> filtered(count);
    double peak = 1.0;
    for (size_t i = 0; i < count; ++i) {
        const double at = first + i * step;
        const long centre = static_cast<long>(at);
        double sum = 0;
        int n = 0;
        for (long k = centre - half; k <= centre + half; ++k) {
            if (k < static_cast<long>(first) || k >= static_cast<long>(last)) continue;
            sum += samples[static_cast<size_t>(k)];
            ++n;
        }
        filtered[i] = n ? sum / n : 0.0;
        peak = std::max(peak, std::fabs(filtered[i]));
    }
    const double scale = 110.0 / peak;
    out.reserve(count);
    for (double v : filtered) out.push_back(static_cast<int8_t>(std::lround(v * scale)));
    return out;
}

namespace {

// A program started with its standard output on a pipe.
struct Running {
    pid_t child = 0;
    int output = -1;
};

// Starts `args`; false, with the reason, when it cannot start.
bool StartProgram(const std::vector<std::string>& args, Running* running, std::string* error) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        *error = "cannot make a pipe";
        return false;
    }
    // Spawned rather than forked: a copy of a large tool's address space per
    // phrase would cost more than the speech.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&running->child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        *error = args[0] + " is not installed (scripts/deps.sh installs it; --tones makes the bank without it)";
        return false;
    }
    running->output = pipeEnds[0];
    return true;
}

// Reads a started program's output to its end into `out` and waits for it;
// false when it does not exit with 0.
bool FinishProgram(const std::string& name, Running* running, std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    uint8_t buffer[65536];
    for (ssize_t got; (got = read(running->output, buffer, sizeof buffer)) != 0;) {
        if (got < 0) break;
        out->insert(out->end(), buffer, buffer + got);
    }
    close(running->output);
    int status = 0;
    waitpid(running->child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = name + " failed";
        return false;
    }
    return true;
}

bool RunProgram(const std::vector<std::string>& args, std::vector<uint8_t>* out, std::string* error) {
    Running running;
    return StartProgram(args, &running, error) && FinishProgram(args[0], &running, out, error);
}

// The synthesiser's WAV as bank samples; false when it holds no sound.
bool FromSynthesiser(const std::string& text, const std::vector<uint8_t>& wav, std::vector<int8_t>* out,
                     std::string* error) {
    std::vector<int16_t> samples;
    int rate = 0;
    if (!ReadWav(wav, &samples, &rate, error)) return false;
    *out = ToBankSamples(samples, rate);
    if (out->empty()) {
        *error = "\"" + text + "\" gave no sound";
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> SynthesiserVoice::Args(const std::string& text) const {
    return {kSynthesiser, "-v", m_name, "-s", kSynthSpeed, "-p", kSynthPitch, "-a", kSynthAmplitude,
            "-z", "--stdout", text};
}

bool SynthesiserVoice::Speak(const std::string& text, std::vector<int8_t>* out, std::string* error) {
    std::vector<uint8_t> wav;
    return RunProgram(Args(text), &wav, error) && FromSynthesiser(text, wav, out, error);
}

std::vector<std::string> SynthesiserVoice::BatchArgs(const std::vector<std::string>& texts, size_t first,
                                                     size_t last) const {
    // Markup, so that a long break parts the phrases; the texts' own marks
    // are escaped.
    std::string text;
    for (size_t i = first; i < last; ++i) {
        for (char c : texts[i]) {
            if (c == '&') text += "&amp;";
            else if (c == '<') text += "&lt;";
            else if (c == '>') text += "&gt;";
            else text += c;
        }
        text += " <break time=\"" + std::to_string(kBreakMilliseconds) + "ms\"/> ";
    }
    return {kSynthesiser, "-v", m_name, "-s", kSynthSpeed, "-p", kSynthPitch, "-a", kSynthAmplitude,
            "-z", "-m", "--stdout", text};
}

bool SynthesiserVoice::SpeakAll(const std::vector<std::string>& texts, std::vector<std::vector<int8_t>>* out,
                                std::string* error) {
    // A synthesiser's start-up costs more than a short phrase, so one run
    // speaks a batch of phrases parted by long breaks, and a few runs go at
    // once. A batch whose parts do not come out one a phrase (a phrase
    // silent, or with a pause as long as the break) is spoken phrase by
    // phrase instead. Every batch's bytes are its own program's, so the
    // order they finish in changes nothing.
    out->assign(texts.size(), {});
    std::vector<std::pair<size_t, size_t>> batches;
    for (size_t first = 0; first < texts.size(); first += kBatch)
        batches.emplace_back(first, std::min(texts.size(), first + kBatch));
    std::vector<uint8_t> wav;
    for (size_t firstBatch = 0; firstBatch < batches.size(); firstBatch += kAtOnce) {
        const size_t lastBatch = std::min(batches.size(), firstBatch + kAtOnce);
        Running running[kAtOnce];
        size_t started = firstBatch;
        bool ok = true;
        for (; started < lastBatch && ok; ++started)
            ok = StartProgram(BatchArgs(texts, batches[started].first, batches[started].second),
                              &running[started - firstBatch], error);
        if (!ok) --started;
        std::vector<size_t> unparted;
        for (size_t b = firstBatch; b < started; ++b) {
            std::string failed;
            std::vector<int16_t> samples;
            int rate = 0;
            const bool spoke = FinishProgram(kSynthesiser, &running[b - firstBatch], &wav, &failed) &&
                               ReadWav(wav, &samples, &rate, &failed);
            if (!spoke) {
                if (ok) *error = "\"" + texts[batches[b].first] + "\" and the phrases after it: " + failed;
                ok = false;
                continue;
            }
            const auto [first, last] = batches[b];
            const std::vector<std::vector<int16_t>> parts = PartAtBreaks(samples, rate);
            bool whole = parts.size() == last - first;
            for (size_t i = first; whole && i < last; ++i) {
                (*out)[i] = ToBankSamples(parts[i - first], rate);
                whole = !(*out)[i].empty();
            }
            if (!whole) unparted.push_back(b);
        }
        if (!ok) return false;
        for (size_t b : unparted)
            for (size_t i = batches[b].first; i < batches[b].second; ++i) {
                std::string failed;
                if (!Speak(texts[i], &(*out)[i], &failed)) {
                    *error = "\"" + texts[i] + "\": " + failed;
                    return false;
                }
            }
    }
    return true;
}

std::vector<std::vector<int16_t>> PartAtBreaks(const std::vector<int16_t>& samples, int rate) {
    // A part ends in the middle of a quiet run as long as the break, so
    // each keeps some of the quiet on both sides; a quiet end is no part.
    constexpr int kQuiet = 300;
    const size_t breakLength = static_cast<size_t>(rate * kPartSeconds);
    std::vector<std::vector<int16_t>> parts;
    size_t partStart = 0, quietStart = 0;
    bool heard = false;
    for (size_t i = 0; i <= samples.size(); ++i) {
        const bool quiet = i < samples.size() && std::abs(int(samples[i])) < kQuiet;
        if (quiet) continue;
        if (i - quietStart >= breakLength || i == samples.size()) {
            const size_t cut = i == samples.size() ? i : quietStart + (i - quietStart) / 2;
            if (heard) parts.emplace_back(samples.begin() + static_cast<long>(partStart), samples.begin() + static_cast<long>(cut));
            partStart = cut;
            heard = false;
        }
        heard = heard || i < samples.size();
        quietStart = i + 1;
    }
    return parts;
}

std::string SynthesiserVoice::Version() {
    std::vector<uint8_t> text;
    std::string error;
    if (!RunProgram({kSynthesiser, "--version"}, &text, &error)) return "none";
    return std::string(text.begin(), text.end()) + m_name + kSynthSpeed + kSynthPitch + kSynthAmplitude;
}

bool Voice::SpeakAll(const std::vector<std::string>& texts, std::vector<std::vector<int8_t>>* out,
                     std::string* error) {
    out->assign(texts.size(), {});
    for (size_t i = 0; i < texts.size(); ++i)
        if (!Speak(texts[i], &(*out)[i], error)) return false;
    return true;
}

bool ToneVoice::Speak(const std::string& text, std::vector<int8_t>* out, std::string*) {
    // About as long as the words take: a syllable-like pulse every fifth of
    // a second on a falling tone.
    const size_t count = static_cast<size_t>(kBankRate * std::max(0.3, 0.06 * static_cast<double>(text.size())));
    out->assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const double t = i / kBankRate;
        const double pulse = 0.5 - 0.5 * soundbank::SineTurns(t * 5.0 + 0.25);
        const double tone = soundbank::SineTurns(t * (200.0 - 40.0 * t / (count / kBankRate)));
        (*out)[i] = static_cast<int8_t>(std::lround(90.0 * pulse * tone));
    }
    return true;
}

bool MakeCommentary(const PhraseText& text, const std::string& language, const std::string& bankName, Voice& voice,
                    Made* out, std::string* error, Voice* nameVoice) {
    // A phrase is one text for the language's voice, or, when names have a
    // voice of their own, its pieces: the words before a name, the name,
    // the words after.
    struct Piece {
        bool name;
        std::string text;
    };
    struct Entry {
        int id;
        std::vector<Piece> pieces;
    };
    auto plain = [](const std::string& t) { return std::vector<Piece>{{false, t}}; };
    auto named = [&](const std::string& pattern, const std::string& mark, const std::string& name) {
        const size_t at = pattern.find(mark);
        if (nameVoice == nullptr || at == std::string::npos) return plain(Fill(pattern, mark, name));
        std::vector<Piece> pieces;
        const std::string before = Trim(pattern.substr(0, at)), after = Trim(pattern.substr(at + mark.size()));
        if (!before.empty()) pieces.push_back({false, before});
        pieces.push_back({true, name});
        if (!after.empty()) pieces.push_back({false, after});
        return pieces;
    };
    std::set<int> used;
    for (const List& list : text.lists)
        for (const Phrase& p : list.phrases)
            if (p.id != 0) used.insert(p.id);
    int nextId = kFirstFreeId;
    auto freeId = [&] {
        while (used.count(nextId)) ++nextId;
        used.insert(nextId);
        return nextId;
    };
    std::vector<Entry> table;
    std::map<int, std::pair<int, int>> lists;  // number -> (first, count), kind in kinds
    std::map<int, int> kinds;
    for (const List& list : text.lists) {
        lists[list.number] = {static_cast<int>(table.size()), static_cast<int>(list.phrases.size())};
        kinds[list.number] = list.kind;
        for (const Phrase& p : list.phrases) table.push_back({p.id != 0 ? p.id : freeId(), plain(p.text)});
    }
    // The lists that name teams hold a phrase a team, in the name table's
    // order: the team's place there is its index into them.
    for (const TeamList& list : text.teamLists) {
        lists[list.number] = {static_cast<int>(table.size()), static_cast<int>(text.teams.size())};
        kinds[list.number] = list.kind;
        for (const Team& t : text.teams) table.push_back({freeId(), named(list.pattern, "{team}", t.name)});
    }
    if (text.teams.size() > 255 && !text.teamLists.empty()) {
        *error = "a list holds at most 255 phrases, and " + std::to_string(text.teams.size()) + " teams are named";
        return false;
    }
    // The name phrases come last, outside every list.
    const size_t listed = table.size();
    std::vector<std::pair<int, int>> teamFirst, playerFirst;  // (id, first index)
    for (const Team& t : text.teams) {
        teamFirst.emplace_back(t.id, static_cast<int>(table.size()));
        for (int kind = 0; kind < 3; ++kind) table.push_back({freeId(), named("{team}", "{team}", t.name)});
        table.push_back({freeId(), named(text.sayings.against, "{team}", t.name)});
    }
    // A player's name comes in two forms (said of the man on the ball, and
    // of the one a pass finds); one recording serves both.
    for (const Team& p : text.players) {
        playerFirst.emplace_back(p.id, static_cast<int>(table.size()));
        table.push_back({freeId(), named("{name}", "{name}", p.name)});
        table.push_back({freeId(), named("{name}", "{name}", p.name)});
    }

    // Each piece is spoken once, by its voice, and each phrase once: its
    // pieces one after another, a short gap between them; the phrases of
    // the same pieces share one sample block.
    std::map<std::string, int> pieceOf[2];
    std::vector<std::string> pieceTexts[2];
    std::map<std::vector<int>, int> blockOf;  // the pieces (name pieces negative, less one)
    std::vector<std::vector<int>> blocks;
    std::vector<int> block(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        std::vector<int> key;
        for (const Piece& piece : table[i].pieces) {
            const int v = piece.name ? 1 : 0;
            const auto [at, added] = pieceOf[v].emplace(piece.text, static_cast<int>(pieceTexts[v].size()));
            if (added) pieceTexts[v].push_back(piece.text);
            key.push_back(piece.name ? -1 - at->second : at->second);
        }
        const auto [at, added] = blockOf.emplace(key, static_cast<int>(blocks.size()));
        if (added) blocks.push_back(key);
        block[i] = at->second;
    }
    std::vector<std::vector<int8_t>> spoken[2];
    if (!voice.SpeakAll(pieceTexts[0], &spoken[0], error)) return false;
    if (!pieceTexts[1].empty() && !nameVoice->SpeakAll(pieceTexts[1], &spoken[1], error)) return false;
    const size_t gap = static_cast<size_t>(kBankRate * 0.08);
    platform::SoundBank bank;
    std::vector<bool> given(blocks.size(), false);
    bank.samples.resize(blocks.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const size_t b = static_cast<size_t>(block[i]);
        if (given[b]) continue;
        given[b] = true;
        platform::BankSample& sample = bank.samples[b];
        sample.name = "P";
        sample.name += std::to_string(table[i].id);
        for (int piece : blocks[b]) {
            const std::vector<int8_t>& data = piece < 0 ? spoken[1][static_cast<size_t>(-1 - piece)]
                                                        : spoken[0][static_cast<size_t>(piece)];
            if (!sample.data.empty()) sample.data.insert(sample.data.end(), gap, 0);
            sample.data.insert(sample.data.end(), data.begin(), data.end());
        }
    }
    if (!platform::WriteSoundBank(bank, &out->bank, error)) return false;

    std::ostringstream doc;
    doc << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- The " << language << " commentary: made by mkcommentary; do not edit. -->\n"
        << "<Commentary Language=\"" << language << "\">\n"
        << "  <MiniPak Name=\"" << bankName << "\" Size=\"" << out->bank.size() << "\"/>\n";
    for (size_t i = 0; i < table.size(); ++i) {
        const uint8_t* entry = out->bank.data() + platform::kSoundBankHeaderBytes +
                               platform::kSoundBankDirEntryBytes * static_cast<size_t>(block[i]);
        const uint32_t offset = entry[24] | entry[25] << 8 | entry[26] << 16 | uint32_t{entry[27]} << 24;
        const uint32_t size = entry[28] | entry[29] << 8 | entry[30] << 16 | uint32_t{entry[31]} << 24;
        doc << "  <Phrase Id=\"" << table[i].id << "\" Offset=\"" << offset << "\" Size=\"" << size << "\"/>";
        doc << (i < listed ? "\n" : "  <!-- a name -->\n");
    }
    for (const auto& [number, range] : lists)
        doc << "  <List Number=\"" << number << "\" Kind=\"" << kinds[number] << "\" First=\"" << range.first
            << "\" Count=\"" << range.second << "\"/>\n";
    for (const std::vector<int>& group : text.groups) {
        doc << "  <Group>";
        for (int number : group)
            for (int i = 0; i < lists[number].second; ++i) doc << "<Member Index=\"" << lists[number].first + i << "\"/>";
        doc << "</Group>\n";
    }
    for (const auto& [id, first] : teamFirst)
        doc << "  <Team Id=\"" << id << "\" Kind0=\"" << first << "\" Kind1=\"" << first + 1 << "\" Kind2=\""
            << first + 2 << "\" Kind3=\"" << first + 3 << "\"/>\n";
    for (const auto& [id, first] : playerFirst)
        doc << "  <Player Id=\"" << id << "\" Form0=\"" << first << "\" Form1=\"" << first + 1 << "\"/>\n";
    doc << "</Commentary>\n";
    out->document = doc.str();
    return true;
}

bool AddNamesFromStats(StatsFileSource& files, PhraseText* text, std::string* error) {
    if (text->namedTeams.empty()) return true;
    // A database of its own: the game's is not the tool's to change.
    const auto database = std::make_unique<StatsDatabase>();
    StatsDatabase& db = *database;
    db.SetFileSource(&files);
    db.SelectDataSet(0, 1);
    db.LoadDataForOutgame();
    std::set<int> teams, players;
    for (const Team& t : text->teams) teams.insert(t.id);
    for (const Team& p : text->players) players.insert(p.id);
    for (int id : text->namedTeams) {
        if (id >= db.NumTeams()) {
            *error = "names: the stats database has no team " + std::to_string(id) + " (it holds " +
                     std::to_string(db.NumTeams()) + ")";
            return false;
        }
        const int16_t team = static_cast<int16_t>(id);
        if (teams.insert(id).second) text->teams.push_back({id, db.GetTeamTeamName(team).Ascii()});
        const TeamStats stats = db.GetTeamStats(team);
        for (int16_t player : stats.squad) {
            if (player < 0 || player >= db.NumPlayers() || !players.insert(player).second) continue;
            // A commentator names a player by his surname.
            const std::string surname = db.GetPlayerSurname(player).Ascii();
            if (!surname.empty()) text->players.push_back({player, surname});
        }
    }
    return true;
}

std::string NamesAsText(const PhraseText& text) {
    std::string out;
    for (const Team& t : text.teams) out += "team " + std::to_string(t.id) + " " + t.name + "\n";
    for (const Team& p : text.players) out += "player " + std::to_string(p.id) + " " + p.name + "\n";
    return out;
}

std::string StampOf(const std::string& text, const std::string& bankName, const std::string& voiceVersion) {
    uint64_t h = 1469598103934665603ull;
    for (const std::string& part : {std::string(kToolVersion), bankName, voiceVersion, text}) {
        for (unsigned char c : part) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xFF) * 1099511628211ull;
    }
    char out[40];
    std::snprintf(out, sizeof out, "%016llx\n", static_cast<unsigned long long>(h));
    return out;
}

}  // namespace mkcommentary
