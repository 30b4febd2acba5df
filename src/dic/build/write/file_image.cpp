#include "dic/build/write/file_image.h"

#include <algorithm>

#include "dic/build/build_error.h"

namespace varezuzad::build {

FileImage::FileImage() : bytes_(dic::kHeaderAreaSize, '\0') {}

std::string& FileImage::begin_part() {
  const size_t alignment = dic::kPartAlignment;
  bytes_.resize((bytes_.size() + alignment - 1) / alignment * alignment, '\0');
  part_start_ = bytes_.size();
  return bytes_;
}

uint64_t FileImage::end_part(dic::DictPart part) {
  const uint64_t size = bytes_.size() - part_start_;
  parts_.push_back({std::string(dic::dict_part_name(part)), part_start_, size});
  return size;
}

Status FileImage::put_header(std::string_view header) {
  if (header.size() > dic::kHeaderAreaSize) {
    return fail(cause::invalid_size(static_cast<int64_t>(header.size()), dic::kHeaderAreaSize).at("", 0));
  }
  std::copy(header.begin(), header.end(), bytes_.begin());
  return {};
}

}  // namespace varezuzad::build
