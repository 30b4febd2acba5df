/*
 * Owns one dlopen handle: open fills it or reports the loader's text, symbol resolves names
 * through it, and close, move-assignment or destruction releases it, so each handle is closed once
 * by its last holder.
 */
#include "plugin/shared_library.h"

#include <dlfcn.h>

namespace varezuzad::plugin {

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    // Releases any library this object already held before taking the other's handle; nulling the
    // source keeps its destructor from closing the same handle.
    close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

SharedLibrary SharedLibrary::open(const std::string& path, std::string& error) {
  SharedLibrary library;
  library.handle_ = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library.handle_ == nullptr) {
    const char* text = ::dlerror();
    error = text != nullptr ? text : "unknown dynamic loader error";
  }
  return library;
}

void* SharedLibrary::symbol(const char* name, std::string& error) const {
  ::dlerror();  // clear a stale message
  void* address = ::dlsym(handle_, name);
  if (address == nullptr) {
    const char* text = ::dlerror();
    error = text != nullptr ? text : std::string("symbol ") + name + " is null";
  }
  return address;
}

void SharedLibrary::close() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace varezuzad::plugin
