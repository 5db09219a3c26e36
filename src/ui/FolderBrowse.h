#pragma once
#include <string>
#include <vector>

// The photograph's folder as the previous and next buttons see it.

// Every regular file directly in the folder of imagePath (the working folder for a path
// without a folder), as full paths in the order the file system returns them.
std::vector<std::string> ListPhotographFolder(const std::string& imagePath);

// The same path, compared without regard to case.
bool IsSamePhotograph(const std::string& entry, const std::string& imagePath);

// An entry the buttons offer: its extension is one the open dialog offers (jpg, jpeg, tif,
// tiff, bmp, png, heic, heif, hif, avif, webp), in any case.
bool IsBrowsablePhotograph(const std::string& entry);
