// Strict JSON reading for configuration documents and plugin settings: the whole text must
// be one JSON value, and an object that gives a member twice is an error naming the member
// with its line and column. Error texts end with "at line L, column C" (1-based; the column
// counts bytes).
//
// Thread-safety: pure functions.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace varezuzad::config {

struct TextPosition {
  size_t line = 1;
  size_t column = 1;
};

std::string describe_position(TextPosition position);  // "line L, column C"

struct JsonDocument {
  nlohmann::json value;
  // Position of every member name of the top-level object (just after the name).
  std::map<std::string, TextPosition, std::less<>> member_positions;
};

// The document, or the reader's error text.
std::expected<JsonDocument, std::string> parse_json_document(std::string_view text);

// "null", "boolean", "number", "string", "array" or "object".
std::string_view json_type_name(const nlohmann::json& value);

}  // namespace varezuzad::config
