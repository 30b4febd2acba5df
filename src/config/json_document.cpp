/*
 * Parses configuration text with the nlohmann SAX reader, building the value itself so it can
 * reject a repeated member name and record where each top-level name sits. parse_json_document
 * feeds the text through a TrackingIterator that writes the reader's current byte pointer into a
 * variable it shares with the builder. DocumentBuilder's key callback reads that pointer and turns
 * the offset into a line and column. The builder keeps a stack of open containers, each with the
 * names seen so far, and finish turns its state into the document or an error text.
 */
#include "config/json_document.h"

#include <iterator>
#include <optional>
#include <set>
#include <vector>

namespace varezuzad::config {
namespace {

using nlohmann::json;

// A byte iterator that records how far the reader has consumed the text, so the SAX handler
// can tell where a member name ends.
class TrackingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator() = default;
  TrackingIterator(const char* p, const char** consumed) : p_(p), consumed_(consumed) {}
  reference operator*() const { return *p_; }
  // Each advance publishes the new position through consumed_, so the shared pointer names the
  // byte just after the last one the reader took; the end iterator has no target and publishes
  // nothing.
  TrackingIterator& operator++() {
    ++p_;
    if (consumed_ != nullptr) *consumed_ = p_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator old = *this;
    ++*this;
    return old;
  }
  // Equality compares only the position, so the end iterator built without a target still stops
  // the reader at the end of the text.
  bool operator==(const TrackingIterator& other) const { return p_ == other.p_; }

 private:
  const char* p_ = nullptr;
  const char** consumed_ = nullptr;
};

TextPosition position_at(std::string_view text, size_t offset) {
  TextPosition position;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else {
      ++position.column;
    }
  }
  return position;
}

// Builds the document value while checking member names for duplicates.
class DocumentBuilder : public nlohmann::json_sax<json> {
 public:
  DocumentBuilder(std::string_view text, const char** consumed) : text_(text), consumed_(consumed) {}

  bool null() override { return add(json(nullptr)) != nullptr; }
  bool boolean(bool value) override { return add(json(value)) != nullptr; }
  bool number_integer(number_integer_t value) override { return add(json(value)) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return add(json(value)) != nullptr; }
  bool number_float(number_float_t value, const string_t&) override { return add(json(value)) != nullptr; }
  bool string(string_t& value) override { return add(json(std::move(value))) != nullptr; }
  bool binary(binary_t& value) override { return add(json::binary(std::move(value))) != nullptr; }

  bool start_object(std::size_t) override { return open(add(json::object())); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(add(json::array())); }
  bool end_array() override { return close(); }

  // Runs after the reader has consumed the name, so the recorded position is just past it.
  // Duplicates are found per object: each frame has its own name set, so one name in two sibling
  // objects is accepted.
  bool key(string_t& name) override {
    Frame& frame = frames_.back();
    const TextPosition position = position_at(text_, static_cast<size_t>(*consumed_ - text_.data()));
    if (!frame.names.insert(name).second) {
      error_ = "duplicate field `" + name + "` at " + describe_position(position);
      return false;
    }
    // A frame count of 1 means the outermost object is open, so only its member names are
    // recorded.
    if (frames_.size() == 1) document_.member_positions.emplace(name, position);
    frame.current_name = std::move(name);
    return true;
  }

  // Returning false stops the reader; finish then reports the stored description.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // The reader's text starts with an identifier in brackets; the rest is the description.
    std::string_view what = error.what();
    if (what.starts_with('[')) {
      const size_t end = what.find("] ");
      if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    error_ = std::string(what);
    return false;
  }

  std::expected<JsonDocument, std::string> finish(bool accepted) {
    // A reader that refused the text without calling parse_error leaves error_ empty, hence the
    // generic text.
    if (!accepted || !error_.empty()) {
      return std::unexpected(error_.empty() ? std::string("invalid JSON document") : error_);
    }
    return std::move(document_);
  }

 private:
  struct Frame {
    json* value;
    std::set<std::string, std::less<>> names;
    std::string current_name;
  };

  // Places a finished value: the first becomes the document itself, inside an array it is
  // appended, and inside an object it goes under the name the last key call stored. The returned
  // pointer is where open starts a frame for a container.
  json* add(json value) {
    if (frames_.empty()) {
      document_.value = std::move(value);
      return &document_.value;
    }
    Frame& frame = frames_.back();
    if (frame.value->is_array()) {
      frame.value->push_back(std::move(value));
      return &frame.value->back();
    }
    json& slot = (*frame.value)[frame.current_name];
    slot = std::move(value);
    return &slot;
  }
  bool open(json* value) {
    frames_.push_back(Frame{value, {}, {}});
    return true;
  }
  // Pops the innermost frame; the container value stays where add placed it in its parent.
  bool close() {
    frames_.pop_back();
    return true;
  }

  std::string_view text_;
  const char** consumed_;
  JsonDocument document_;
  std::vector<Frame> frames_;
  std::string error_;
};

}  // namespace

std::string describe_position(TextPosition position) {
  return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
}

std::expected<JsonDocument, std::string> parse_json_document(std::string_view text) {
  const char* consumed = text.data();
  DocumentBuilder builder(text, &consumed);
  const TrackingIterator first(text.data(), &consumed);
  const TrackingIterator last(text.data() + text.size(), nullptr);
  // Strict mode makes anything after the single top-level value an error.
  const bool accepted = json::sax_parse(first, last, &builder, json::input_format_t::json, /*strict=*/true);
  return builder.finish(accepted);
}

// All three numeric kinds read "number"; any other kind, such as binary, reads "value".
std::string_view json_type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "number";
    case json::value_t::string: return "string";
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    default: return "value";
  }
}

}  // namespace varezuzad::config
