// The game's parameterless callback. It may be empty: a receiver calls it only when it is set
// (use Velquin::Invoke). Callbacks that capture nothing are made once and shared.
#pragma once

#include <functional>

namespace Velquin {

using Callback = std::function<void()>;

// Calls `cb` when it is set; an empty callback is skipped.
inline void Invoke(const Callback& cb) {
  if (cb) cb();
}

}  // namespace Velquin
