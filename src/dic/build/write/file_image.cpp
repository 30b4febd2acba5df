/*
 * Assembles a file image as pieces: begin_part pads and opens an owned buffer, borrow adds outside
 * bytes, and end_part totals the part into the part table. size_ moves only in end_part, so each
 * begin_part must follow the previous end_part.
 */
#include "dic/build/write/file_image.h"

#include <algorithm>

#include "dic/build/build_error.h"

namespace varezuzad::build {

FileImage::FileImage() {
  pieces_.push_back({std::string(dic::kHeaderAreaSize, '\0'), {}, false});
  size_ = dic::kHeaderAreaSize;
}

std::string& FileImage::begin_part() {
  const uint64_t alignment = dic::kPartAlignment;
  // Distance to the next multiple: with an alignment of 8 and 100 bytes so far the padding is 4;
  // at 96 bytes it is 0.
  const uint64_t padding = (alignment - size_ % alignment) % alignment;
  if (padding > 0) {
    pieces_.push_back({std::string(padding, '\0'), {}, false});
    size_ += padding;
  }
  // Set after the padding, so padding belongs to no part.
  part_first_piece_ = pieces_.size();
  return pieces_.emplace_back().owned;
}

void FileImage::borrow(std::string_view bytes) {
  pieces_.push_back({{}, bytes, true});
}

uint64_t FileImage::end_part(dic::DictPart part) {
  const uint64_t start = size_;
  for (size_t i = part_first_piece_; i < pieces_.size(); ++i) size_ += pieces_[i].bytes().size();
  parts_.push_back({std::string(dic::dict_part_name(part)), start, size_ - start});
  return size_ - start;
}

Status FileImage::put_header(std::string_view header) {
  if (header.size() > dic::kHeaderAreaSize) {
    return fail(cause::invalid_size(static_cast<int64_t>(header.size()), dic::kHeaderAreaSize).at("", 0));
  }
  // Overwrites the start of the zero-filled area; bytes past a shorter header stay zero.
  std::copy(header.begin(), header.end(), pieces_.front().owned.begin());
  return {};
}

std::vector<std::string_view> FileImage::pieces() const {
  std::vector<std::string_view> views;
  for (const Piece& piece : pieces_) {
    if (!piece.bytes().empty()) views.push_back(piece.bytes());
  }
  return views;
}

}  // namespace varezuzad::build
