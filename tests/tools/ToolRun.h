#pragma once
// Running a tool's executable from a test, with files in the test's
// temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// ctest runs each test in its own process, side by side, in one temporary
// directory: the process id keeps two tests' files of one name apart.
inline std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(static_cast<long>(getpid())) + "-" + name;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command; gives its exit status and its standard error.
inline int RunTool(const std::string& command, std::string& err) {
    std::string errPath = TempPath(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".err");
    int status = std::system((command + " 2>" + errPath).c_str());
    err = ReadFile(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
