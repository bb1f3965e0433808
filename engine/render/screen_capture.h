// Screen capture to PNG: capture(path) asks for the next rendered frame; after drawing that frame
// the renderer reads its framebuffer and hands the pixels to fulfil(), which writes every pending
// file. Folders are not created here (the caller decides where files may go); a file that cannot
// be written is reported as an error line with its path. A capture's success line is logged only
// after its file is written; a capture no frame will serve is given up with an error line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace eng {

class ScreenCapture : public Service {
 public:
  explicit ScreenCapture(World&) {
    pending_.reserve(4);
    lines_.reserve(4);
  }

  // Queues a capture of the next rendered frame into the PNG file `path`; `successLine`, when
  // given, is logged as an information line once the file is written (never before).
  void capture(std::string path, std::string successLine = {}) {
    pending_.push_back(std::move(path));
    lines_.push_back(std::move(successLine));
  }
  bool hasPending() const { return !pending_.empty(); }
  const std::vector<std::string>& pending() const { return pending_; }
  // Gives up every pending capture with an error line naming its file and `why` (a run that
  // cannot render a frame for it); nothing is written, no success line. Returns how many.
  int abandon(const std::string& why);

  // Writes the pending captures from `rgba` (width * height pixels, bottom row first as GL reads
  // them) and clears the queue. Returns the number of files written.
  int fulfil(const uint8_t* rgba, int width, int height);
  // Number of captures written since the world began.
  int written() const { return written_; }

  // Writes one PNG (rows given bottom first); false after logging an error.
  static bool writePng(const std::string& path, const uint8_t* rgba, int width, int height);

 private:
  std::vector<std::string> pending_;
  std::vector<std::string> lines_;  // success line of each pending capture (may be empty)
  int written_ = 0;
};

}  // namespace eng
