// SharedLibrary: an open shared library (dlopen with lazy binding and local symbols), closed
// when the owner is destroyed. Move-only.
//
// Thread-safety: opening and closing run on the assembling thread; symbol lookups are
// read-only.
#pragma once

#include <string>

namespace varezuzad::plugin {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary() { close(); }

  // Opens `path` with RTLD_LAZY | RTLD_LOCAL. On failure `error` gets the loader's text and the
  // result is closed.
  static SharedLibrary open(const std::string& path, std::string& error);

  bool is_open() const { return handle_ != nullptr; }
  // The address of `name`, or null with the loader's text in `error`.
  void* symbol(const char* name, std::string& error) const;
  void close();

 private:
  void* handle_ = nullptr;
};

}  // namespace varezuzad::plugin
