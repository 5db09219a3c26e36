// The fields orv prints: numbers that are not finite and values held as 32-bit floats.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "cli/CliCommon.h"

namespace {

// Prints a result into a memory stream, as JSON or as plain lines, and compares the exact text,
// which pins how non-finite and single-precision numbers are written.
std::string Printed(const CliResult& result, bool json) {
  char buffer[512] = {};
  // The stream is one byte shorter than the zeroed buffer, so the text stays terminated even when
  // it fills the stream.
  std::FILE* stream = fmemopen(buffer, sizeof buffer - 1, "w");
  result.Print(json, stream);
  std::fclose(stream);
  return buffer;
}

TEST(CliResult, NumbersThatAreNotFiniteAreNull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  CliResult result;
  result.Add("ratio", nan);
  result.Add("range", nlohmann::ordered_json::array({1.5, -infinity}));
  result.AddFloat("focal", infinity);
  EXPECT_EQ(Printed(result, true), "{\"ratio\":null,\"range\":[1.5,null],\"focal\":null}\n");
  EXPECT_EQ(Printed(result, false), "ratio: null\nrange: [1.5,null]\nfocal: null\n");
}

TEST(CliResult, FloatValuesAreTheirShortestDecimal) {
  const struct {
    double value;
    const char* json;
  } cases[] = {
      {1600.0 * 6.0f / 6.4f, "1500.0"},  // 1499.9999776482584 in double
      {5.4f, "5.4"},
      {64 * 7.3f / 5, "93.44"},
      {0.1f, "0.1"},
      {-2.5e-3f, "-0.0025"},
  };
  for (const auto& c : cases) {
    CliResult result;
    result.AddFloat("v", c.value);
    EXPECT_EQ(Printed(result, true), std::string("{\"v\":") + c.json + "}\n") << c.json;
  }
}

}  // namespace
