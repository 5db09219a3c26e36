#pragma once
// The manifest of `orv batch`: one wall a row, as CSV with a header row or as JSON Lines
// (one object a line), read into the same words `orv texture` takes.
#include <string>
#include <vector>

// One cell of a row: the column's name (the header's, or the object's key) and its text.
struct ManifestField {
  std::string name;
  std::string value;
  int column = 1;  // where the value starts on its line, from 1
};

struct ManifestRow {
  int line = 0;  // where the row starts in the manifest, from 1
  std::vector<ManifestField> fields;
};

// Where and why a manifest is malformed.
struct ManifestError {
  int line = 0;
  int column = 0;
  std::string reason;
};

struct Manifest {
  // CSV's header row, each name with its column (value empty); none for JSON Lines.
  std::vector<ManifestField> header;
  int headerLine = 0;
  std::vector<ManifestRow> rows;
};

// Reads the manifest's text: JSON Lines when its first character that is not blank is "{",
// otherwise CSV (RFC 4180: commas, fields in double quotes holding commas, doubled quotes
// and line breaks; LF or CRLF; blanks around an unquoted field dropped). Blank lines are
// skipped, and so are empty cells. In JSON Lines a value is a string, a number, a boolean
// or null (the field is left out), or for corners four [x, y] pairs. Column names are not
// checked here. False with the first fault in error.
bool ParseManifest(const std::string& text, Manifest& manifest, ManifestError& error);
