// GLFW key codes to the engine's key codes, for the desktop window (the browser's keys come by
// their DOM code, web_backend.cpp). Include after <GLFW/glfw3.h>.
#pragma once

#include "backends/backend.h"

namespace eng::backend {

inline int translateGlfwKey(int key) {
  if ((key >= GLFW_KEY_A && key <= GLFW_KEY_Z) || (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)) {
    return key;  // GLFW uses the ASCII codes of upper-case letters and digits
  }
  switch (key) {
    case GLFW_KEY_SPACE:
      return kKeySpace;
    case GLFW_KEY_ESCAPE:
      return kKeyEscape;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
      return kKeyEnter;
    case GLFW_KEY_LEFT:
      return kKeyLeft;
    case GLFW_KEY_RIGHT:
      return kKeyRight;
    case GLFW_KEY_UP:
      return kKeyUp;
    case GLFW_KEY_DOWN:
      return kKeyDown;
    case GLFW_KEY_BACKSPACE:
      return kKeyBackspace;
    case GLFW_KEY_TAB:
      return kKeyTab;
    default:
      return kKeyUnknown;
  }
}

}  // namespace eng::backend
