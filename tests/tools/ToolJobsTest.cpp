// Several jobs in one run of a tool ("--then", tools/ToolArgs.h): the disc's
// build gives its tools their files in batches, and each file must come out
// as it would from a run of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"
#include "tools/ToolArgs.h"

namespace tool_jobs_test {

// What RunJobs hands each job, kept by the job runner below.
std::vector<std::vector<std::string>> gJobs;
int gFailAt = -1;

int RecordJob(int argc, char** argv) {
    std::vector<std::string> job(argv, argv + argc);
    EXPECT_EQ(argv[argc], nullptr);
    gJobs.push_back(job);
    return static_cast<int>(gJobs.size()) - 1 == gFailAt ? 3 : 0;
}

TEST(ToolJobs, TheCommandLineSplitsIntoJobsEachWithTheProgramsName) {
    const struct {
        std::vector<std::string> args;  // after the program's name
        int failAt;
        int status;
        std::vector<std::vector<std::string>> jobs;  // after the program's name
    } cases[] = {
        {{}, -1, 0, {{}}},
        {{"a", "b"}, -1, 0, {{"a", "b"}}},
        {{"--texture", "a", "b", "--then", "c", "d"}, -1, 0, {{"--texture", "a", "b"}, {"c", "d"}}},
        // An empty job is run as the tool run without arguments (its usage).
        {{"a", "--then"}, -1, 0, {{"a"}, {}}},
        {{"--then", "a"}, -1, 0, {{}, {"a"}}},
        // The first failure stops the run with its status.
        {{"a", "--then", "b", "--then", "c"}, 1, 3, {{"a"}, {"b"}}},
        {{"a", "--then", "b"}, 0, 3, {{"a"}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> text = {"tool"};
        text.insert(text.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& t : text) argv.push_back(t.data());
        argv.push_back(nullptr);
        gJobs.clear();
        gFailAt = c.failAt;
        EXPECT_EQ(tools::RunJobs(static_cast<int>(text.size()), argv.data(), RecordJob), c.status);
        ASSERT_EQ(gJobs.size(), c.jobs.size());
        for (size_t j = 0; j < gJobs.size(); ++j) {
            std::vector<std::string> expected = {"tool"};
            expected.insert(expected.end(), c.jobs[j].begin(), c.jobs[j].end());
            EXPECT_EQ(gJobs[j], expected) << "job " << j;
        }
    }
}

TEST(ToolJobs, AJobOfTooManyArgumentsIsRefused) {
    std::vector<std::string> text(300, "x");
    std::vector<char*> argv;
    for (std::string& t : text) argv.push_back(t.data());
    argv.push_back(nullptr);
    gJobs.clear();
    gFailAt = -1;
    EXPECT_EQ(tools::RunJobs(static_cast<int>(text.size()), argv.data(), RecordJob), 2);
    EXPECT_TRUE(gJobs.empty());
}

std::string Tool(const std::string& name) { return test::BuildDir() + "/tools/" + name + "/" + name; }

// The disc's own sources, each made alone and then all in one run.
TEST(ToolJobs, FilesMadeInOneRunAreTheFilesMadeAlone) {
    const std::string content = test::SourceDir() + "/content/";
    const struct {
        const char* tool;
        std::vector<std::vector<std::string>> jobs;  // the output last
    } cases[] = {
        {"xmlc", {{content + "ApplicationSettings.xml"}, {content + "stadiums/millbrook/Pitch.xml"}}},
        {"mkprim",
         {{"--texture", content + "characters/ALPHA1_BLACK.tex.txt"},
          {content + "stadiums/millbrook/meshes/pitch_grass.mesh.txt"}}},
        {"mksym", {{content + "menus/symbols/L1.sym"}, {content + "menus/symbols/R1.sym"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        std::string together = Tool(c.tool);
        std::vector<std::string> alone, batched;
        for (size_t j = 0; j < c.jobs.size(); ++j) {
            std::string args;
            for (const std::string& a : c.jobs[j]) args += " " + a;
            alone.push_back(TempPath(std::string(c.tool) + "-alone-" + std::to_string(j)));
            batched.push_back(TempPath(std::string(c.tool) + "-batched-" + std::to_string(j)));
            std::string err;
            ASSERT_EQ(RunTool(Tool(c.tool) + args + " " + alone.back() + " >/dev/null", err), 0) << err;
            together += (j == 0 ? "" : " --then") + args + " " + batched.back();
        }
        std::string err;
        ASSERT_EQ(RunTool(together + " >/dev/null", err), 0) << err;
        for (size_t j = 0; j < c.jobs.size(); ++j) {
            const std::string made = ReadFile(alone[j]);
            EXPECT_FALSE(made.empty()) << alone[j];
            EXPECT_EQ(ReadFile(batched[j]), made) << "job " << j;
        }
    }
}

// A job that fails stops the run: the jobs before it are written, the ones
// after it are not, and the failure names its file.
TEST(ToolJobs, AFailedJobStopsTheRunWithItsStatus) {
    const std::string good = test::SourceDir() + "/content/ApplicationSettings.xml";
    const std::string bad = TempPath("broken.xml");
    WriteFile(bad, "<?xml version=\"1.0\"?>\n<SETTINGS><OPEN></SETTINGS>\n");
    const std::string first = TempPath("first.cml"), second = TempPath("second.cml"), third = TempPath("third.cml");
    std::filesystem::remove(third);
    std::string err;
    EXPECT_EQ(RunTool(Tool("xmlc") + " " + good + " " + first + " --then " + bad + " " + second + " --then " + good +
                          " " + third,
                      err),
              1);
    EXPECT_NE(err.find("broken.xml"), std::string::npos) << err;
    EXPECT_FALSE(ReadFile(first).empty());
    EXPECT_FALSE(std::filesystem::exists(third));
    // A job with a bad command line stops the run as a bad command line.
    EXPECT_EQ(RunTool(Tool("xmlc") + " " + good + " --then " + good + " " + third, err), 2);
    EXPECT_NE(err.find("usage: xmlc"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(third));
}

}  // namespace tool_jobs_test
