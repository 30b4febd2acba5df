// PluginList: the set-up plugins of one kind in configuration order, with the shared
// libraries that were opened to load them.
//
// Plugin objects of a library plugin run code of that library (their destructors included),
// so a list always destroys its plugin objects before it closes its libraries: on destruction,
// on move assignment and on clear().
//
// Thread-safety: filled on the assembling thread; afterwards read-only and shared.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "plugin/shared_library.h"

namespace varezuzad::plugin {

template <typename T>
class PluginList {
 public:
  PluginList() = default;
  PluginList(PluginList&& other) noexcept = default;
  PluginList& operator=(PluginList&& other) noexcept {
    if (this != &other) {
      clear();
      libraries_ = std::move(other.libraries_);
      plugins_ = std::move(other.plugins_);
    }
    return *this;
  }
  PluginList(const PluginList&) = delete;
  PluginList& operator=(const PluginList&) = delete;
  ~PluginList() { clear(); }

  void push_back(std::unique_ptr<T> plugin) { plugins_.push_back(std::move(plugin)); }
  void add_library(SharedLibrary library) { libraries_.push_back(std::move(library)); }

  // Destroys the plugins, then closes the libraries.
  void clear() {
    plugins_.clear();
    libraries_.clear();
  }

  size_t size() const { return plugins_.size(); }
  bool empty() const { return plugins_.empty(); }
  const T& operator[](size_t index) const { return *plugins_[index]; }
  size_t library_count() const { return libraries_.size(); }

  // Iteration over the plugins as const references, in configuration order.
  class Iterator {
   public:
    explicit Iterator(typename std::vector<std::unique_ptr<T>>::const_iterator it) : it_(it) {}
    const T& operator*() const { return **it_; }
    Iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    typename std::vector<std::unique_ptr<T>>::const_iterator it_;
  };
  Iterator begin() const { return Iterator(plugins_.begin()); }
  Iterator end() const { return Iterator(plugins_.end()); }

 private:
  // Declared first so that, even without clear(), members destroy plugins before libraries.
  std::vector<SharedLibrary> libraries_;
  std::vector<std::unique_ptr<T>> plugins_;
};

}  // namespace varezuzad::plugin
