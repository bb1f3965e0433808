// Hashing for string-keyed maps that are looked up by std::string_view or a string literal without
// building a std::string per lookup (no heap allocation for long keys):
// std::unordered_map<std::string, T, eng::StringHash, std::equal_to<>>.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  size_t operator()(const std::string& s) const noexcept { return (*this)(std::string_view(s)); }
  size_t operator()(const char* s) const noexcept { return (*this)(std::string_view(s)); }
};

// A string-keyed hash map with lookups by std::string_view.
template <class T>
using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

}  // namespace eng
