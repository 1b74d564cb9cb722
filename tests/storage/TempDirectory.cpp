/*
 * mkdtemp fills in the X characters in place, so pattern holds the real name afterwards; cleanup
 * errors are ignored because a destructor must not throw.
 */
#include "TempDirectory.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-storage-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
