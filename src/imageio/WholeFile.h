#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads the whole file into data. False, with the reason, when the file cannot be opened or
// read, or when it does not fit in memory; data is then unspecified.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data,
                                 std::string& reason);
