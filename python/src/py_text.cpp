#include "py_text.h"

#include <cstdint>
#include <cstring>

#include "util/unicode.h"

namespace varezuzad::py {
namespace {

// Writes the code points of valid UTF-8 `text` as characters of `Unit` (the str's kind).
template <class Unit>
void write_code_points(std::string_view text, Unit* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const size_t length = unicode::utf8_sequence_length(*p);
    *out++ = static_cast<Unit>(unicode::decode_utf8_unchecked(p, length));
    p += length;
  }
}

}  // namespace

// Texts from the dictionary and the analysis are short and valid: one pass counts the
// characters and finds the widest, so the str is allocated once at its final size and kind
// (the general decoder grows and widens its buffer as it goes). Anything invalid goes to the
// general decoder, which raises the usual UnicodeDecodeError.
PyObject* to_str(std::string_view text) {
  size_t count = 0;
  char32_t widest = 0;
  for (size_t pos = 0; pos < text.size(); ++count) {
    const char32_t c = unicode::decode_utf8(text, pos);
    if (c == unicode::kInvalid) {
      return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
    }
    if (c > widest) widest = c;
  }
  PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(count), static_cast<Py_UCS4>(widest));
  if (str == nullptr) return nullptr;
  if (widest < 0x80) {
    std::memcpy(PyUnicode_DATA(str), text.data(), text.size());
  } else if (widest < 0x100) {
    write_code_points(text, PyUnicode_1BYTE_DATA(str));
  } else if (widest < 0x10000) {
    write_code_points(text, PyUnicode_2BYTE_DATA(str));
  } else {
    write_code_points(text, PyUnicode_4BYTE_DATA(str));
  }
  return str;
}

std::string str_text(PyObject* value) {
  PyRef text = PyRef::steal(PyObject_Str(value));
  PyRef utf8 = text ? PyRef::steal(PyUnicode_AsEncodedString(text.get(), "utf-8", "backslashreplace")) : PyRef();
  if (!utf8) {
    PyErr_Clear();
    return "<unprintable>";
  }
  return std::string(PyBytes_AS_STRING(utf8.get()), static_cast<size_t>(PyBytes_GET_SIZE(utf8.get())));
}

std::string value_and_type(PyObject* value) {
  return str_text(value) + ": " + str_text(reinterpret_cast<PyObject*>(Py_TYPE(value)));
}

}  // namespace varezuzad::py
