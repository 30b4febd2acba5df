// FileImage: a dictionary file as the builder assembles it in memory. It starts as the header
// area (zeros until the header is known); every part is appended at the next multiple of the
// part alignment and recorded in the part table, in the order appended; the header is copied
// over the start last, so the whole file is handed to the output in one write.
//
// Not thread-safe; one per compile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dic/format/description.h"
#include "util/error.h"

namespace varezuzad::build {

class FileImage {
 public:
  FileImage();

  // Pads to the next part boundary and returns the buffer the part is appended to.
  std::string& begin_part();
  // Records the bytes appended since begin_part as `part`; returns their number.
  uint64_t end_part(dic::DictPart part);

  const std::vector<dic::PartRecord>& parts() const { return parts_; }

  // Copies `header` over the header area. InvalidSize when it is longer than the area.
  Status put_header(std::string_view header);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  size_t part_start_ = 0;
  std::vector<dic::PartRecord> parts_;
};

}  // namespace varezuzad::build
