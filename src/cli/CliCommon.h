#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Exit statuses of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // a file that cannot be read or written, a failed build
constexpr int kExitUsage = 2;    // unknown option, malformed value, point outside the photograph

// One subcommand: its row in the dispatch table of main.cpp.
struct CliCommand {
  const char* name;
  const char* synopsis;  // "info PHOTO [--json]"
  const char* summary;   // one line for "orv --help"
  const char* details;   // further usage text, printed by "orv NAME --help"; may be empty
  int (*run)(const CliCommand& command, const std::vector<std::string>& arguments);
};

// An option a subcommand accepts: "--name" followed by valueCount values (0 for a flag).
// A single value may also be written "--name=value".
struct CliOption {
  const char* name;
  int valueCount;
};

struct CliArguments {
  std::vector<std::string> positional;
  // The values of every option given, by name; a flag given maps to no values.
  std::vector<std::pair<std::string, std::vector<std::string>>> options;

  bool Has(const std::string& name) const;
  // The values of the last occurrence of an option; null when it was not given.
  const std::vector<std::string>* Values(const std::string& name) const;
};

// Parses a subcommand's arguments. Returns -1 when the command should run; otherwise the
// exit status to end with: kExitOk after printing the usage for --help, kExitUsage after
// an error line for an unknown option, a missing value or a wrong count of positionals.
int ParseArguments(const CliCommand& command, const std::vector<std::string>& arguments,
                   const std::vector<CliOption>& options, size_t positionalCount,
                   CliArguments& parsed);

void PrintCommandUsage(const CliCommand& command, std::FILE* stream);

// "orv: <subject>: <reason>" on stderr; returns the status given. On a thread that holds a
// CliMessageCapture the line is kept there instead.
int ReportError(const std::string& subject, const std::string& reason, int status);
// "orv: note: <subject>: <text>" on stderr, or kept by the thread's CliMessageCapture.
void ReportNote(const std::string& subject, const std::string& text);

// While one lives, ReportError and ReportNote on its thread keep their lines here instead of
// writing them, so that a batch row can carry its error and print its notes with the rest of
// its lines. Captures do not nest.
class CliMessageCapture {
 public:
  CliMessageCapture();
  ~CliMessageCapture();
  CliMessageCapture(const CliMessageCapture&) = delete;
  CliMessageCapture& operator=(const CliMessageCapture&) = delete;

  std::string errorSubject;  // of the first error; empty when none
  std::string errorReason;
  std::vector<std::string> notes;  // whole lines, without their newline
};

// What an error about a command's arguments names: the photograph, its first positional,
// when there is one, else the command.
std::string ErrorSubject(const CliCommand& command, const CliArguments& parsed);

// A whole-number value; false for anything else (a sign, digits, nothing after them).
bool ParseInteger(const std::string& text, int& value);
// "-j N", the worker threads of a run: N from 1 to 1024, else the cores the process may
// use. -1 when well formed, else the exit status after the error line.
int ParseJobs(const CliCommand& command, const CliArguments& parsed, int& jobs);
// Two whole numbers around a separator: "4:3", "300x200", "10,20".
bool ParsePair(const std::string& text, char separator, int& a, int& b);
// A finite decimal number: an optional sign, digits, an optional fraction ("12", "-0.5",
// "+7.25", ".5"); no exponent, no blanks.
bool ParseDecimal(const std::string& text, double& value);

// The fields of one result, in the order added. Printed as one JSON object, numbers in
// full precision, or as "key: value" lines for people, numbers to 7 significant digits so
// that values that went through 32-bit floats print without their noise (2250.0, not
// 2250.0000558793536). A number that is not finite is stored as null, so neither form can
// hold NaN or infinity.
class CliResult {
 public:
  void Add(const std::string& key, const std::string& value);
  void Add(const std::string& key, const char* value);
  void Add(const std::string& key, int64_t value);
  void Add(const std::string& key, int value) { Add(key, static_cast<int64_t>(value)); }
  void Add(const std::string& key, double value);
  void Add(const std::string& key, nlohmann::ordered_json value);
  void Add(const std::string& key, bool value);
  // A value whose precision is a 32-bit float's: stored as the shortest decimal that gives
  // that float back (1500, not 1499.9999776482584).
  void AddFloat(const std::string& key, double value);

  const nlohmann::ordered_json& Fields() const { return fields_; }

  void Print(bool json, std::FILE* stream) const;

 private:
  nlohmann::ordered_json fields_ = nlohmann::ordered_json::object();
};

// The double a reader of the float's shortest decimal spelling would get (5.4f prints as
// 5.4, not 5.400000095367432); 0 for a value that is not finite.
double FloatForDisplay(float value);

// Whether two paths name one existing file (the same device and inode: hard and symbolic
// links included).
bool SameExistingFile(const std::string& a, const std::string& b);
