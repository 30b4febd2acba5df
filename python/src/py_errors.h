// Turning failures into Python exceptions, at the edge of the core.
//
// Core errors and the binding's own checks become varezuzad.errors.VelkariError with one
// message argument; broken invariants become varezuzad.errors.InternalError, which derives
// from BaseException so that ordinary `except Exception` does not swallow them. Every
// function here sets the Python error indicator and returns nullptr, so callers can write
// `return raise_error(...)`.
#pragma once

#include <string_view>

#include "py_ref.h"
#include "util/error.h"

namespace varezuzad::py {

// VelkariError(message).
PyObject* raise_message(std::string_view message);
// VelkariError(display text of the core error).
PyObject* raise_error(const Error& error);
// VelkariError(context + ": " + display text of the core error).
PyObject* raise_error(std::string_view context, const Error& error);
// InternalError(message): a broken invariant or a case the caller cannot recover from.
PyObject* raise_internal(std::string_view message);
// RuntimeError(message): use-state conflicts.
PyObject* raise_runtime(const char* message);
// For the C++ exception being handled (call only inside a catch block): MemoryError for
// std::bad_alloc, InternalError for anything else.
void raise_current_exception() noexcept;

// Issues a DeprecationWarning (stack level 1). Returns false when the warning machinery
// turned it into an exception, which is then set; the operation must not run.
bool warn_deprecated(const char* text);

}  // namespace varezuzad::py
