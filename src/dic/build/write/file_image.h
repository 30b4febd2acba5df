// FileImage: a dictionary file as the builder assembles it in memory, as a list of pieces. It
// starts as the header area (zeros until the header is known); every part is appended at the
// next multiple of the part alignment and recorded in the part table, in the order appended;
// the header is copied over the start last. A part may borrow bytes its caller keeps alive
// (the connection matrix, the largest part by far, is never copied), so the file reaches the
// output as consecutive pieces rather than one buffer.
//
// Not thread-safe; one per compile.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "dic/format/description.h"
#include "util/error.h"

namespace varezuzad::build {

class FileImage {
 public:
  FileImage();

  // Pads to the next part boundary and returns the buffer the part is appended to. The
  // buffer stays valid until the image is destroyed.
  std::string& begin_part();
  // Appends `bytes`, which must outlive the image, to the current part after what was
  // written to its buffer; nothing may be written to that buffer afterwards.
  void borrow(std::string_view bytes);
  // Records the bytes appended since begin_part as `part`; returns their number.
  uint64_t end_part(dic::DictPart part);

  const std::vector<dic::PartRecord>& parts() const { return parts_; }

  // Copies `header` over the header area. InvalidSize when it is longer than the area.
  Status put_header(std::string_view header);

  // The file, in order.
  std::vector<std::string_view> pieces() const;

 private:
  struct Piece {
    std::string owned;
    std::string_view borrowed;
    bool is_borrowed = false;
    std::string_view bytes() const { return is_borrowed ? borrowed : std::string_view(owned); }
  };
  std::deque<Piece> pieces_;  // a deque: a buffer handed out stays where it is
  size_t part_first_piece_ = 0;
  uint64_t size_ = 0;  // bytes of the pieces before the current part
  std::vector<dic::PartRecord> parts_;
};

}  // namespace varezuzad::build
