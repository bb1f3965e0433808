// The keyboard screenshot shared by ScreenShot and jt: freezes game time, makes sure the folder
// for the current screen resolution exists, queues a PNG capture of the next rendered frame and
// logs the running count of captures of that size. Folder names never come from outside input
// except the developer's own data-path variable.
#pragma once

#include <string>
#include <string_view>

namespace devtools {

// The application data path screenshots are placed beside: $VELQUIN_DATA_PATH when set (tests
// point it at a temporary folder); natively a per-user folder, $XDG_DATA_HOME/velquin/Assets
// (or ~/.local/share/velquin/Assets, or the temporary folder when neither is known), never inside
// the game's own files; in the browser the platform's own data path.
std::string ScreenshotDataPath();

// Every "/Assets" in `dataPath` replaced by "/<product>_Screenshot/<res>"; unchanged without one.
std::string ScreenshotFolder(std::string_view dataPath, std::string_view product,
                             std::string_view res);

// One capture: time scale 0, folder made if missing, capture queued with the render service;
// the log line is written once the renderer has written the file. Throws
// std::filesystem::filesystem_error when the folder cannot be made or read; then nothing is
// captured or logged and the time scale stays 0.
void CaptureScreen();

}  // namespace devtools
