/*
 * Parses a subcommand's words into options and positionals, reports its errors and notes, and
 * collects and prints its result fields. ParseArguments fills a CliArguments that commands then
 * query by option name, turning the text into numbers with the strict parsers here. Messages go to
 * stderr unless a capture is registered in a thread-local pointer, in which case they are stored
 * there. Result values are cleaned of non-finite numbers on entry and rounded only when printed
 * for people.
 */
#include "CliCommon.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

#include "cli/WorkerPool.h"
#include "files/ControlEscape.h"

namespace {

const CliOption* FindOption(const std::vector<CliOption>& options, const std::string& name) {
  for (const CliOption& option : options) {
    if (name == option.name) {
      return &option;
    }
  }
  return nullptr;
}

// "--name" or "--name=value" of any option, or one of the command's own options ("-o").
bool IsOptionWord(const std::vector<CliOption>& options, const std::string& word) {
  // Even an unknown "--" word counts, so it is never swallowed as a value. A word such as "-5"
  // does not count unless the command lists it, which lets negative numbers be values.
  if (word.rfind("--", 0) == 0) return true;
  return FindOption(options, word.substr(0, word.find('='))) != nullptr;
}

// Not owned: points at the capture living on this thread, null when there is none.
thread_local CliMessageCapture* tCapture = nullptr;

void ReplaceNonFinite(nlohmann::ordered_json& value) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    value = nullptr;
  } else if (value.is_structured()) {
    for (auto& element : value) {
      ReplaceNonFinite(element);
    }
  }
}

// The number a person reads: 7 significant digits, the precision of a 32-bit float.
void DropFloatNoise(nlohmann::ordered_json& value) {
  if (value.is_number_float() && std::isfinite(value.get<double>())) {
    // Digits, sign, point and exponent of a "%.7g" number fit well within 32 bytes.
    // 2250.0000558793536 becomes "2250" and reads back as 2250.0; integers never come here.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value.get<double>());
    value = std::strtod(text, nullptr);
  } else if (value.is_structured()) {
    for (auto& element : value) DropFloatNoise(element);
  }
}

}  // namespace

bool CliArguments::Has(const std::string& name) const { return Values(name) != nullptr; }

const std::vector<std::string>* CliArguments::Values(const std::string& name) const {
  const std::vector<std::string>* found = nullptr;
  // Runs to the end without stopping, so the last of repeated options wins. The pointer returned
  // stays good only while the options list is unchanged.
  for (const auto& [optionName, values] : options) {
    if (optionName == name) {
      found = &values;
    }
  }
  return found;
}

void PrintCommandUsage(const CliCommand& command, std::FILE* stream) {
  std::fprintf(stream, "usage: orv %s\n\n%s\n", command.synopsis, command.summary);
  if (command.details != nullptr && command.details[0] != '\0') {
    std::fprintf(stream, "\n%s", command.details);
  }
}

int ParseArguments(const CliCommand& command, const std::vector<std::string>& arguments,
                   const std::vector<CliOption>& options, size_t positionalCount,
                   CliArguments& parsed) {
  const std::string where = command.name;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Words are handled left to right, so an error in an earlier word ends the parse before a
    // later --help is seen.
    if (argument == "--help") {
      PrintCommandUsage(command, stdout);
      return kExitOk;
    }
    // A lone "-" and an empty word are positionals.
    if (argument.size() < 2 || argument[0] != '-') {
      parsed.positional.push_back(argument);
      continue;
    }
    std::string name = argument;
    std::vector<std::string> values;
    bool inlineValue = false;
    // Splits at the first '=' only: "--name=a=b" gives the value "a=b", and "--name=" gives one
    // empty value.
    if (const size_t equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      values.push_back(argument.substr(equals + 1));
      inlineValue = true;
    }
    const CliOption* option = FindOption(options, name);
    if (option == nullptr) {
      return ReportError(where, "unknown option '" + name + "'", kExitUsage);
    }
    if (inlineValue && option->valueCount != 1) {
      return ReportError(where, "option '" + name + "' takes no '=' value", kExitUsage);
    }
    if (!inlineValue) {
      for (int k = 0; k < option->valueCount; ++k) {
        // Another option where a value should be means a value is missing.
        if (i + 1 >= arguments.size() || IsOptionWord(options, arguments[i + 1])) {
          return ReportError(where, "option '" + name + "' needs " +
                                        std::to_string(option->valueCount) +
                                        (option->valueCount == 1 ? " value" : " values"),
                             kExitUsage);
        }
        // Advancing i consumes the value, so the outer loop does not take it for a positional.
        values.push_back(arguments[++i]);
      }
    }
    parsed.options.emplace_back(name, std::move(values));
  }
  // Counted only after the loop, so --help works without the positionals.
  if (parsed.positional.size() != positionalCount) {
    return ReportError(where,
                       parsed.positional.size() < positionalCount ? "missing argument"
                                                                  : "too many arguments",
                       kExitUsage);
  }
  // Negative, so it cannot collide with an exit status.
  return -1;
}

int ReportError(const std::string& subject, const std::string& reason, int status) {
  if (tCapture != nullptr) {
    // Later errors do not replace a stored one, yet still return their status. The text is stored
    // unescaped, unlike notes.
    if (tCapture->errorSubject.empty()) {
      tCapture->errorSubject = subject;
      tCapture->errorReason = reason;
    }
    return status;
  }
  // One line whatever the names hold: a newline or escape in a file name is written out.
  std::fprintf(stderr, "orv: %s: %s\n", EscapeControls(subject).c_str(),
               EscapeControls(reason).c_str());
  return status;
}

void ReportNote(const std::string& subject, const std::string& text) {
  const std::string line = "orv: note: " + EscapeControls(subject) + ": " + EscapeControls(text);
  if (tCapture != nullptr) {
    tCapture->notes.push_back(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Must be destroyed on the thread that created it, because the destructor clears that thread's
// pointer.
CliMessageCapture::CliMessageCapture() { tCapture = this; }
CliMessageCapture::~CliMessageCapture() { tCapture = nullptr; }

std::string ErrorSubject(const CliCommand& command, const CliArguments& parsed) {
  return parsed.positional.empty() ? std::string(command.name) : parsed.positional.front();
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  // A path that cannot be examined, such as an output not yet created, gives false.
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool ParseInteger(const std::string& text, int& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // One sign: from_chars takes '-' itself, so "+-5" must not pass through it.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return false;
  }
  const auto [stop, error] = std::from_chars(begin, end, value);
  // Requiring stop == end refuses "12x", but value already holds 12 by then; callers must not use
  // it after a false.
  return error == std::errc() && stop == end && begin != end;
}

bool ParsePair(const std::string& text, char separator, int& a, int& b) {
  const size_t at = text.find(separator);
  if (at == std::string::npos) return false;
  return ParseInteger(text.substr(0, at), a) && ParseInteger(text.substr(at + 1), b);
}

bool ParseDecimal(const std::string& text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  if (begin == end || *begin == '+') return false;
  // Parsed into a local, so value is untouched on failure. The fixed format stops at the 'e' of
  // "1e5", which leaves text over and fails; the finite check refuses "inf" and "nan", which
  // from_chars accepts.
  double read = 0;
  const auto [stop, error] = std::from_chars(begin, end, read, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !std::isfinite(read)) return false;
  value = read;
  return true;
}

// Adding an existing key replaces its value and keeps its place in the order.
void CliResult::Add(const std::string& key, const std::string& value) { fields_[key] = value; }

void CliResult::Add(const std::string& key, bool value) { fields_[key] = value; }

// Without this overload a string literal would convert to bool and be stored as true. The pointer
// must not be null.
void CliResult::Add(const std::string& key, const char* value) {
  fields_[key] = std::string(value);
}

void CliResult::Add(const std::string& key, int64_t value) { fields_[key] = value; }

void CliResult::Add(const std::string& key, double value) {
  if (std::isfinite(value)) {
    fields_[key] = value;
  } else {
    fields_[key] = nullptr;
  }
}

void CliResult::AddFloat(const std::string& key, double value) {
  // The bound lies just under the largest float, so the cast cannot overflow. Anything beyond it
  // is stored as a double, or as null when not finite.
  if (std::isfinite(value) && std::fabs(value) <= 3.4e38) {
    Add(key, FloatForDisplay(static_cast<float>(value)));
  } else {
    Add(key, value);
  }
}

void CliResult::Add(const std::string& key, nlohmann::ordered_json value) {
  ReplaceNonFinite(value);
  fields_[key] = std::move(value);
}

void CliResult::Print(bool json, std::FILE* stream) const {
  if (json) {
    std::fprintf(stream, "%s\n", fields_.dump().c_str());
    return;
  }
  for (const auto& [key, value] : fields_.items()) {
    // Rounds a copy, leaving the stored fields at full precision.
    nlohmann::ordered_json shown = value;
    DropFloatNoise(shown);
    // Strings are taken raw because dump() would add quotes; escaping afterwards keeps each field
    // on one line.
    const std::string text = shown.is_string() ? shown.get<std::string>() : shown.dump();
    std::fprintf(stream, "%s: %s\n", key.c_str(), EscapeControls(text).c_str());
  }
}

double FloatForDisplay(float value) {
  if (!std::isfinite(value)) {
    return 0.0;
  }
  char buffer[64];
  // One byte is held back for the terminator, which to_chars does not write and strtod needs.
  const auto [stop, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  if (error != std::errc()) {
    return static_cast<double>(value);
  }
  *stop = '\0';
  return std::strtod(buffer, nullptr);
}

int ParseJobs(const CliCommand& command, const CliArguments& parsed, int& jobs) {
  // Set first, so jobs holds the default when -j is absent.
  jobs = DefaultWorkerCount();
  const std::vector<std::string>* values = parsed.Values("-j");
  if (values == nullptr) return -1;
  // front() relies on the command listing "-j" with a value.
  if (!ParseInteger(values->front(), jobs) || jobs < 1 || jobs > 1024)
    return ReportError(command.name, "malformed -j '" + values->front() + "' (use 1 to 1024)",
                       kExitUsage);
  return -1;
}
