// Text between Python and C++: UTF-8 to str, and Python values shown in messages.
#pragma once

#include <string>
#include <string_view>

#include "py_ref.h"

namespace varezuzad::py {

// A Python str from UTF-8 text (nullptr with an exception set on invalid UTF-8).
PyObject* to_str(std::string_view text);

// str(value) as UTF-8 for a message: lone surrogates are escaped, and a value whose str()
// fails shows as "<unprintable>" (that failure is cleared, the message stays the error).
std::string str_text(PyObject* value);

// str(value) + ": " + str(type(value)): how messages that reject a value show it.
std::string value_and_type(PyObject* value);

}  // namespace varezuzad::py
