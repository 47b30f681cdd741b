#pragma once

#include <string>
#include <vector>

// What a child process did: its exit status (-1 when it did not exit) and
// everything it wrote on standard output and standard error.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs program with args (no shell), feeding input on its standard input,
// and collects both output streams until it ends.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input = std::string());
