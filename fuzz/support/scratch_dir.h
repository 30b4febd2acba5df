// A private directory for the files a fuzz target hands to the library by name (dictionary
// files, definition files): created on first use under /dev/shm when it is writable (no disk
// traffic per input), else under $TMPDIR or /tmp, and removed when the process exits normally.
#pragma once

#include <string>
#include <string_view>

namespace varezuzad::fuzz {

// The directory's path.
const std::string& scratch_dir();

// Replaces the file `name` in the scratch directory with `bytes`; returns its path. A write
// that fails aborts: the target could not test anything.
std::string write_scratch_file(std::string_view name, std::string_view bytes);

}  // namespace varezuzad::fuzz
