// Where the application keeps its data and what it is called, as the platform reports them.
// Defaults: product "Velquin"; data path = the working directory + "/Assets" natively (a
// development layout, so screenshot folders land beside it) and "/Assets" in the browser's
// in-memory file system. The app may override both at start-up.
#pragma once

#include <string>

namespace eng {

class Application {
 public:
  static const std::string& dataPath();
  static const std::string& productName();
  static void setDataPath(std::string path);
  static void setProductName(std::string name);
};

}  // namespace eng
