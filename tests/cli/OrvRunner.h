#pragma once
// Runs the built orv executable as a user or a script would, capturing both streams.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

struct OrvRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program with the words as its arguments; the streams go through files in
// `folder`, which must exist.
inline OrvRun RunProgram(const std::string& program, const std::string& folder,
                         std::vector<std::string> words) {
  const std::string outPath = folder + "/stdout";
  const std::string errPath = folder + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  OrvRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadTextFile(outPath);
  run.err = ReadTextFile(errPath);
  return run;
}

inline OrvRun RunOrv(const std::string& folder, std::vector<std::string> words) {
  return RunProgram(ORV_EXECUTABLE, folder, std::move(words));
}
