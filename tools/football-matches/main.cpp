// football-matches: plays many computer matches headless and judges them.
// Runs `football --match NAME` N times (each with its own --clock and a fresh
// memory card), at most J at once; prints each match's line and each
// figure's minimum, mean and maximum; judges the figures of the professional
// game against their bands and prints them as a table; plays the first clock
// again and compares the digests; checks that the matches' digests all
// differ. Exit status 0 only when everything holds.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/football-matches/MatchLines.h"

namespace {

struct Options {
    int runs = 20;
    int jobs = 4;
    std::string match = "full";
    std::string football = FOOTBALL_PATH;
    std::string disc;
    int timeout = 1800;  // seconds a match may take before it counts as hung
    bool bands = true;
};

// The limits come from Bands(), the table the matches are judged by, so a changed band shows here
// without an edit. The percent signs are doubled because each string is a printf format; text is
// then inserted through %s and needs no further escaping.
void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: football-matches [--runs N] [--jobs J] [--match NAME] [--football PATH] [--disc DIR]\n"
                 "                        [--timeout S] [--no-bands]\n"
                 "       football-matches --help\n"
                 "  --runs N       matches to play (default 20), 2 or more\n"
                 "  --jobs J       matches played at once (default 4)\n"
                 "  --match NAME   the game's --match (default full)\n"
                 "  --football P   the game (default the one built beside this tool)\n"
                 "  --disc DIR     the game's --disc (default its own choice)\n"
                 "  --timeout S    seconds of wall time a match may take (default 1800); a match\n"
                 "                 still running then is stopped and counts as a fault\n"
                 "  --no-bands     print the bands' verdicts but do not fail on them (the old\n"
                 "                 spelling --no-ranges is taken too): for a few short matches\n"
                 "                 that test the tool rather than the football\n"
                 "exit status: 0 all checks hold, 1 a check failed, 2 a bad option\n"
                 "\n"
                 "The bands, the professional game's usual figures with room for the noise of\n"
                 "20 matches (every restart kind must also be seen once):\n");
    for (const matches::Band& band : matches::Bands()) {
        char text[120];
        switch (band.kind) {
            case matches::Band::kPerMatch:
                std::snprintf(text, sizeof text, "mean %g to %g", band.low, band.high);
                break;
            case matches::Band::kShare:
                std::snprintf(text, sizeof text, "%g to %g %% over all the matches", band.low, band.high);
                break;
            // Only low is shown: the counts allowed depend on how many events were seen, which is
            // not known until the matches have been played.
            case matches::Band::kRareShare:
                std::snprintf(text, sizeof text, "a count %g %% gives with 2.5 %% chance each tail", band.low);
                break;
            case matches::Band::kEveryMatch:
                std::snprintf(text, sizeof text, "%g to %g %% in every match", band.low, band.high);
                break;
        }
        std::fprintf(out, "  %-36s usual %-18s band %s\n", band.name, band.usual, text);
    }
}

// Accepts a decimal number only if it fills the whole argument and lies within [low, high]: "12x"
// stops at the x and "" converts nothing, so both are refused. The range is tested while the value
// is still a long, before it is narrowed to int. On failure out keeps what it held.
bool ParseCount(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) return false;
    out = int(value);
    return true;
}

// Options that take no value are handled first, because everything after them consumes the next
// argument too. False makes main print the usage and leave with status 2. When an option is
// repeated, the later value wins.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--no-bands" || opt == "--no-ranges") {
            o.bands = false;
            continue;
        }
        if (opt == "--help") {
            Usage(stdout);
            std::exit(0);
        }
        // Refuses an option whose value is absent, such as a trailing "--runs", before argv is
        // read past its last argument.
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (opt == "--runs") {
            if (!ParseCount(value, 2, 1000, o.runs)) return false;
        } else if (opt == "--jobs") {
            if (!ParseCount(value, 1, 64, o.jobs)) return false;
        } else if (opt == "--timeout") {
            if (!ParseCount(value, 1, 86400, o.timeout)) return false;
        } else if (opt == "--match") {
            o.match = value;
        } else if (opt == "--football") {
            o.football = value;
        } else if (opt == "--disc") {
            o.disc = value;
        } else {
            return false;
        }
    }
    return true;
}

// One game process and what came of it, filled in three stages: main sets index, clock and again;
// Start sets the paths, pid and start time; PlayAll sets hung, status and figures once the process
// is over. The status stays -1 until then.
struct Run {
    int index = 0;  // whose clock
    bool again = false;  // the first clock played once more
    std::string clock;
    std::string card;
    std::string outputPath;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
    bool hung = false;
    int status = -1;
    matches::MatchFigures figures;
};

// A file that cannot be opened gives an empty string, the same as a run that printed nothing.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Launches one match as a child process and returns without waiting for it. False means that fork
// failed; a game that cannot be executed still returns true and shows up later as exit status 127.
bool Start(const Options& o, const std::string& work, Run& run) {
    // The suffix keeps the replay apart from the match it repeats: both have index 0, but one uses
    // card-1 and match-1.txt, the other card-1-again and match-1-again.txt. Sharing them would let
    // the replay start from a used memory card and overwrite the first output.
    const std::string tag = std::to_string(run.index + 1) + (run.again ? "-again" : "");
    run.card = work + "/card-" + tag;
    run.outputPath = work + "/match-" + tag + ".txt";
    std::filesystem::create_directories(run.card);
    std::vector<std::string> args = {o.football, "--memcard", run.card, "--clock", run.clock, "--match", o.match};
    if (!o.disc.empty()) {
        args.push_back("--disc");
        args.push_back(o.disc);
    }
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int fd = open(run.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child leaves through _exit, so it neither flushes the output buffers copied from the
        // parent nor runs the parent's exit handlers.
        if (fd < 0) _exit(127);
        // Both streams go through one open file, so they share its write position and neither
        // overwrites the other.
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which must stay unchanged until execv; the
        // null after them ends the list.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // execv does not search PATH, so a bare name given to --football is looked for in the
        // current directory. It returns only on failure.
        execv(argv[0], argv.data());
        _exit(127);
    }
    run.pid = pid;
    run.started = std::chrono::steady_clock::now();
    return true;
}

// Plays every run, at most `jobs` at once.
bool PlayAll(const Options& o, const std::string& work, std::vector<Run>& runs) {
    // The pointers aim into runs, so that vector must not grow or be reordered while matches are
    // playing.
    std::map<pid_t, Run*> playing;
    size_t next = 0;
    while (next < runs.size() || !playing.empty()) {
        // Free places are filled before each wait. With 21 runs and 4 jobs, four start at once and
        // each match that ends makes room for the next.
        while (next < runs.size() && int(playing.size()) < o.jobs) {
            Run& run = runs[next++];
            if (!Start(o, work, run)) {
                std::fprintf(stderr, "football-matches: cannot start %s\n", o.football.c_str());
                return false;
            }
            playing[run.pid] = &run;
        }
        int raw = 0;
        // WNOHANG makes the wait return 0 while children are running and none has ended, which
        // gives the loop its chance to check the time limits.
        const pid_t done = waitpid(-1, &raw, WNOHANG);
        if (done < 0) return false;
        if (done == 0) {
            // A match past its time is stopped; its wait comes next round.
            const auto now = std::chrono::steady_clock::now();
            for (auto& [pid, run] : playing)
                if (!run->hung && now - run->started > std::chrono::seconds(o.timeout)) {
                    // The flag makes the kill happen once and lets main tell a stopped match from
                    // one that crashed. The run stays in playing, and keeps its place, until its
                    // end is collected.
                    run->hung = true;
                    kill(pid, SIGKILL);
                }
            // The pause keeps the loop from using a whole processor while it waits. It is skipped
            // after a match has ended, so the next one starts at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        auto it = playing.find(done);
        if (it == playing.end()) continue;
        Run& run = *it->second;
        playing.erase(it);
        // Folds both kinds of ending into one number, as shells do: an exit with 3 gives 3, and a
        // match stopped by SIGKILL (9) gives 137.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        // The output is read only after the process has ended. Its file is kept because fault
        // messages give its path, while the memory card is no longer needed.
        run.figures = matches::ParseMatchLines(ReadWhole(run.outputPath));
        std::filesystem::remove_all(run.card);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        Usage(stderr);
        return 2;
    }
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char workTemplate[] = "/tmp/football-matches.XXXXXX";
    if (mkdtemp(workTemplate) == nullptr) {
        std::perror("football-matches: mkdtemp");
        return 1;
    }
    const std::string work = workTemplate;

    // The runs, then the first clock once more.
    std::vector<Run> runs(size_t(o.runs) + 1);
    // With 20 runs this fills 21 entries: 0 to 19 get their own clocks and entry 20 gets clock 0
    // again.
    for (int i = 0; i <= o.runs; ++i) {
        runs[size_t(i)].index = i;
        runs[size_t(i)].clock = matches::ClockOfRun(i < o.runs ? i : 0);
    }
    runs.back().again = true;
    // Resets the index of 20 that the loop gave the replay, so that its file names and messages
    // refer to match 1.
    runs.back().index = 0;
    std::printf("football-matches: %d matches of \"%s\", %d at once, and the first again\n", o.runs, o.match.c_str(),
                o.jobs);
    // Shows the heading before the long wait even when the output goes to a pipe or a file.
    std::fflush(stdout);
    if (!PlayAll(o, work, runs)) return 1;

    // Faults are gathered and not acted on at once, so one bad match does not hide the others.
    std::vector<std::string> faults;
    std::vector<matches::MatchFigures> played;
    for (const Run& run : runs) {
        const bool again = run.again;
        std::printf("%-6s %s  %s\n", again ? "again" : std::to_string(run.index + 1).c_str(), run.clock.c_str(),
                    run.figures.complete ? matches::MatchLine(run.figures).c_str() : "(no statistics)");
        if (run.hung)
            faults.push_back("match " + std::to_string(run.index + 1) + (again ? " again" : "") + " (" + run.clock +
                             ", " + run.outputPath + "): still playing after " + std::to_string(o.timeout) +
                             " s, stopped");
        for (const std::string& fault : matches::CheckRun(run.figures, run.status))
            faults.push_back("match " + std::to_string(run.index + 1) + (again ? " again" : "") + " (" + run.clock +
                             ", " + run.outputPath + "): " + fault);
        // The replay is left out because it would count the first match twice in every mean and
        // band. Runs with incomplete figures are left out too; CheckRun is what reports on those.
        if (!again && run.figures.complete) played.push_back(run.figures);
    }

    std::printf("\n%-20s %9s %9s %9s\n", "figure", "min", "mean", "max");
    for (int32_t f = 0; f < matches::kFigureCount; ++f) {
        const matches::Summary s = matches::Summarise(matches::Values(played, f));
        std::printf("%-20s %9.1f %9.2f %9.1f%s\n", matches::FigureName(f), s.min, s.mean, s.max,
                    matches::IsPerMatch(f) ? "  (per match)" : "");
    }
    for (int kind = 0; kind < matches::kRestartKinds; ++kind) {
        int32_t total = 0;
        for (const matches::MatchFigures& m : played) total += m.restarts[kind];
        std::printf("%-20s %9d in all\n", matches::kRestartNames[kind], total);
    }

    std::printf("\n%s", matches::BandTable(matches::JudgeBands(played)).c_str());
    const std::vector<std::string> outside = matches::CheckBands(played);
    for (const std::string& line : outside) std::printf("band: %s%s\n", line.c_str(), o.bands ? "" : " (not enforced)");
    // Broken bands are printed either way, but they affect the exit status only when the bands are
    // enforced.
    if (o.bands) faults.insert(faults.end(), outside.begin(), outside.end());

    const Run& first = runs.front();
    const Run& again = runs.back();
    // The test for an empty digest matters: two runs that both lack one would compare equal and
    // pass as a faithful replay.
    if (first.figures.digest.empty() || first.figures.digest != again.figures.digest)
        faults.push_back("the first clock played twice gave digests " + first.figures.digest + " and " +
                         again.figures.digest);
    std::set<std::string> digests;
    // Stops before the last entry, the replay, whose digest is meant to repeat. insert reports
    // false for a digest already in the set, so the later match of a pair is named. Empty digests
    // are passed over, or two matches without one would count as repeats.
    for (size_t i = 0; i + 1 < runs.size(); ++i)
        if (!runs[i].figures.digest.empty() && !digests.insert(runs[i].figures.digest).second)
            faults.push_back("match " + std::to_string(i + 1) + " repeats the digest " + runs[i].figures.digest);

    for (const std::string& fault : faults) std::printf("FAULT: %s\n", fault.c_str());
    std::printf("football-matches: %s\n", faults.empty() ? "all checks hold" : "some checks failed");
    // The outputs go only when everything holds; otherwise they stay for the paths in the fault
    // messages.
    if (faults.empty()) std::filesystem::remove_all(work);
    return faults.empty() ? 0 : 1;
}
