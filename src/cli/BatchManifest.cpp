/*
 * Turns the text of a manifest into rows of named text cells, each with the column where it
 * starts. The first non-blank character picks one of two parsers. The CSV path drives a
 * cursor-like reader that splits records and tracks line starts, then pairs each cell with its
 * header name. The JSON Lines path parses one line at a time and rewrites each value as the text a
 * command-line word would have. Both leave out empty or null cells, append rows in input order and
 * stop at the first fault with its line and column.
 */
#include "BatchManifest.h"

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace {

// Line breaks are not blanks here: they end records, so skipping blanks must not run over them.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A CSV reader that knows the line and column of every character it passes.
class CsvReader {
 public:
  explicit CsvReader(const std::string& text) : text_(text) {
    // A byte-order mark is no part of the first column's name.
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) position_ = 3;
  }

  bool AtEnd() const { return position_ >= text_.size(); }
  int Line() const { return line_; }

  // Skips lines holding nothing but blanks.
  void SkipBlankLines() {
    while (!AtEnd()) {
      // Probes ahead with a separate index, so when the line turns out to hold text, position_
      // still stands at its start and the columns come out right.
      size_t at = position_;
      while (at < text_.size() && IsBlank(text_[at])) ++at;
      // A carriage return counts as part of a line break only before a line feed; alone it is
      // ordinary text and makes the line non-blank.
      if (at < text_.size() && text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n')
        ++at;
      if (at < text_.size() && text_[at] != '\n') return;
      position_ = at + 1;
      NewLine();
      // A blank last line without a line break stops at the text's end, so the step over the break
      // went one too far; this puts it back.
      if (at >= text_.size()) position_ = text_.size();
    }
  }

  // One record: its fields and the columns they start at. False with error on a quote
  // that is not closed or stray characters after a closing quote.
  bool ReadRecord(std::vector<std::string>& fields, std::vector<int>& columns,
                  ManifestError& error) {
    fields.clear();
    columns.clear();
    // Each pass reads one field, and a comma starts another pass even at the end of the text: "a,"
    // gives two fields, the second empty. A record therefore has at least one field.
    while (true) {
      while (position_ < text_.size() && IsBlank(text_[position_])) Advance();
      columns.push_back(Column());
      std::string field;
      if (position_ < text_.size() && text_[position_] == '"') {
        // Kept because an unclosed quote is noticed only at the end of the text, perhaps many
        // lines later, while the error should point at the opening quote.
        const int openLine = line_;
        const int openColumn = Column();
        Advance();
        while (true) {
          if (AtEnd()) {
            error = {openLine, openColumn, "quoted field not closed"};
            return false;
          }
          const char c = text_[position_];
          if (c == '"') {
            if (position_ + 1 < text_.size() && text_[position_ + 1] == '"') {
              field += '"';
              Advance();
              Advance();
              continue;
            }
            Advance();
            break;
          }
          field += c;
          if (c == '\n') {
            // Steps past the break first, since NewLine takes the current position as the start of
            // the next line.
            ++position_;
            NewLine();
          } else {
            Advance();
          }
        }
        while (position_ < text_.size() && IsBlank(text_[position_])) Advance();
        if (!AtFieldEnd()) {
          error = {line_, Column(), "unexpected character after a quoted field"};
          return false;
        }
      } else {
        size_t end = position_;
        while (end < text_.size() && text_[end] != ',' && text_[end] != '\n' &&
               !(text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n')) {
          if (text_[end] == '"') {
            // The scan moves `end` and not position_, so the offset is added: a quote two
            // characters into a field that starts at column 5 is reported at column 7.
            error = {line_, Column() + static_cast<int>(end - position_),
                     "a quote inside an unquoted field"};
            return false;
          }
          ++end;
        }
        field = text_.substr(position_, end - position_);
        while (!field.empty() && IsBlank(field.back())) field.pop_back();
        while (position_ < end) Advance();
      }
      fields.push_back(field);
      if (AtEnd()) return true;
      if (text_[position_] == ',') {
        Advance();
        continue;
      }
      // The end of the record.
      if (text_[position_] == '\r') ++position_;
      // AtFieldEnd or the scan above has stopped on a comma, a line feed or a carriage return
      // followed by one, so after the optional carriage return this steps over the line feed.
      ++position_;
      NewLine();
      return true;
    }
  }

 private:
  bool AtFieldEnd() const {
    if (AtEnd()) return true;
    const char c = text_[position_];
    return c == ',' || c == '\n' ||
           (c == '\r' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n');
  }
  // Counts bytes from 1, so a character of several bytes takes several columns.
  int Column() const { return static_cast<int>(position_ - lineStart_) + 1; }
  void Advance() { ++position_; }
  void NewLine() {
    ++line_;
    lineStart_ = position_;
  }

  // A reference, not a copy: the text must outlive the reader.
  const std::string& text_;
  size_t position_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
};

bool ParseCsv(const std::string& text, Manifest& manifest, ManifestError& error) {
  std::vector<ManifestRow>& rows = manifest.rows;
  CsvReader reader(text);
  reader.SkipBlankLines();
  if (reader.AtEnd()) {
    error = {1, 1, "no header row"};
    return false;
  }
  std::vector<std::string> header;
  std::vector<int> headerColumns;
  // Taken before the record is read, because a quoted name may hold line breaks and move the
  // reader on.
  const int headerLine = reader.Line();
  if (!reader.ReadRecord(header, headerColumns, error)) return false;
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].empty()) {
      error = {headerLine, headerColumns[i], "empty column name"};
      return false;
    }
    for (size_t k = 0; k < i; ++k) {
      if (header[k] == header[i]) {
        error = {headerLine, headerColumns[i], "column '" + header[i] + "' given twice"};
        return false;
      }
    }
    manifest.header.push_back({header[i], "", headerColumns[i]});
  }
  manifest.headerLine = headerLine;
  std::vector<std::string> fields;
  std::vector<int> columns;
  while (true) {
    reader.SkipBlankLines();
    if (reader.AtEnd()) return true;
    ManifestRow row;
    row.line = reader.Line();
    if (!reader.ReadRecord(fields, columns, error)) return false;
    if (fields.size() != header.size()) {
      // The first field too many, or the last one of a short row.
      const size_t at = fields.size() > header.size() ? header.size() : fields.size() - 1;
      // With three header names, a row of five fields is reported at its fourth, and a row of two
      // at its second.
      error = {row.line, columns[at],
               std::to_string(fields.size()) + " fields where the header has " +
                   std::to_string(header.size())};
      return false;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      // An empty cell leaves its option out.
      if (fields[i].empty()) continue;
      row.fields.push_back({header[i], fields[i], columns[i]});
    }
    rows.push_back(std::move(row));
  }
}

// The column of a key's value on its line: after `"key":` and blanks, else the line's start.
int KeyColumn(const std::string& line, const std::string& key) {
  // Dumping the key gives it back with its quotes and escapes, as it would usually stand in the
  // line. For {"size": 5} the quoted key is found at index 1 and ends at 7; skipping the colon and
  // the blank gives index 9, so column 10.
  const std::string quoted = nlohmann::json(key).dump();
  size_t at = line.find(quoted);
  if (at == std::string::npos) return 1;
  at += quoted.size();
  while (at < line.size() && (IsBlank(line[at]) || line[at] == ':')) ++at;
  return static_cast<int>(at) + 1;
}

// Fills text when it returns true and reason when it returns false. Lists of numbers are handled
// by calling itself on each number.
bool JsonValueText(const std::string& key, const nlohmann::json& value, std::string& text,
                   std::string& reason) {
  if (value.is_string()) {
    text = value.get<std::string>();
    return true;
  }
  if (value.is_boolean()) {
    text = value.get<bool>() ? "true" : "false";
    return true;
  }
  if (value.is_number_integer() || value.is_number_unsigned()) {
    text = value.dump();
    return true;
  }
  if (value.is_number_float()) {
    // Decimals as written for the number parsers, which take no exponent.
    const double number = value.get<double>();
    // Whole values lose their decimal point, so 1e3 becomes "1000"; the limit keeps the cast
    // within the range of long long.
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
      text = std::to_string(static_cast<long long>(number));
    } else {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.17g", number);
      text = buffer;
      // For example 0.00001 prints with an exponent under %.17g and is printed again as
      // "0.000010", while 0.5 stays "0.5".
      if (text.find('e') != std::string::npos) {
        std::snprintf(buffer, sizeof buffer, "%.6f", number);
        text = buffer;
      }
    }
    return true;
  }
  if (key == "corners" && value.is_array() && value.size() == 4) {
    text.clear();
    for (const nlohmann::json& point : value) {
      if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number()) {
        reason = "corners must be four [x, y] pairs or \"X,Y X,Y X,Y X,Y\"";
        return false;
      }
      std::string x, y, ignored;
      // The result can be ignored, since both entries were just checked to be numbers.
      // [[1,2],[3.5,4],[5,6],[7,8]] becomes "1,2 3.5,4 5,6 7,8".
      JsonValueText("", point[0], x, ignored);
      JsonValueText("", point[1], y, ignored);
      if (!text.empty()) text += ' ';
      text += x + "," + y;
    }
    return true;
  }
  // A point: "x,y".
  if (key != "corners" && value.is_array() && value.size() == 2 && value[0].is_number() &&
      value[1].is_number()) {
    std::string x, y, ignored;
    JsonValueText("", value[0], x, ignored);
    JsonValueText("", value[1], y, ignored);
    text = x + "," + y;
    return true;
  }
  reason = key == "corners" ? "corners must be four [x, y] pairs or \"X,Y X,Y X,Y X,Y\""
                            : "'" + key + "' must be a string, a number, a boolean or an [x, y] pair";
  return false;
}

bool ParseJsonLines(const std::string& text, std::vector<ManifestRow>& rows,
                    ManifestError& error) {
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    ++lineNumber;
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // After a last line without a break this lies past the end of the text, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    nlohmann::json object;
    try {
      object = nlohmann::json::parse(line);
    } catch (const nlohmann::json::parse_error& e) {
      std::string reason = e.what();
      // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
      if (const size_t colon = reason.find(": "); colon != std::string::npos)
        reason = reason.substr(colon + 2);
      // The library counts the byte from 1, which suits a column as the line was parsed alone; 0
      // is raised to 1.
      error = {lineNumber, static_cast<int>(e.byte == 0 ? 1 : e.byte), reason};
      return false;
    }
    if (!object.is_object()) {
      error = {lineNumber, 1, "a line must hold one JSON object"};
      return false;
    }
    ManifestRow row;
    row.line = lineNumber;
    for (const auto& [key, value] : object.items()) {
      if (value.is_null()) continue;
      ManifestField field{key, "", KeyColumn(line, key)};
      std::string reason;
      if (!JsonValueText(key, value, field.value, reason)) {
        error = {lineNumber, field.column, reason};
        return false;
      }
      row.fields.push_back(std::move(field));
    }
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace

bool ParseManifest(const std::string& text, Manifest& manifest, ManifestError& error) {
  // Drops what an earlier call left. On failure the manifest may still hold the rows read before
  // the fault.
  manifest = Manifest();
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{')
    return ParseJsonLines(text, manifest.rows, error);
  return ParseCsv(text, manifest, error);
}
