#pragma once
#include <cstdio>
#include <string>

// Opens a file for reading without ever blocking on it: the open itself does not wait (a
// FIFO without a writer), and what is not a regular file (a FIFO, a folder, a device) is
// refused before a byte is read, with the reason "not a regular file". The descriptor
// handed over blocks as usual and closes on exec. -1 on failure, with reason set.
int OpenRegularFile(const std::string& path, std::string& reason);

// The same as a binary stdio stream; null on failure, with reason set.
std::FILE* OpenRegularStream(const std::string& path, std::string& reason);
