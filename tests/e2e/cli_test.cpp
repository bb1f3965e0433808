// The `velquin` executable as a player or a script runs it: flags and exit codes, a headless level
// with the automatic player that writes screenshots (checked by pixel probes at 540x960), and its
// recording replayed by a second process to the same log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

// The code stays -1 when the program could not be started or did not exit normally, so a check for
// 0, 1 or 2 cannot pass by accident.
struct Ran {
  int code = -1;
  std::string out;  // stdout and stderr together
};

// Runs the binary through the shell and waits for it. The arguments are pasted in unquoted, so a
// space in `args` always separates two arguments, also inside a path.
Ran velquin(const std::string& args) {
  Ran r;
  const std::string cmd = std::string(VELQUIN_BINARY) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // The pipe is read to its end first, so the child cannot block on a full pipe while pclose waits
  // for it. What pclose returns is a wait status, not yet the exit code.
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Gives an empty directory of its own to each test name and process: the process id keeps parallel
// test processes apart, and leftovers of an earlier process with the same id are removed. A second
// call with the same name empties the first one's directory.
fs::path tempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("velquin-e2e-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// Keeps, in order, the lines that carry a colour tag or a terminal escape, so that two runs can be
// compared without their plain lines.
std::vector<std::string> colouredLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // A last line without a newline ends at the end of the text; `start` then becomes size + 1,
    // which stops the loop.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    if (line.find("<color=") != std::string::npos || line.find("\x1b[") != std::string::npos)
      lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A picture as rows from the top, four bytes (RGBA) a pixel, so `px` holds w * h * 4 bytes after a
// successful load.
struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  bool load(const fs::path& p) {
    int n = 0;
    // The 4 asks for RGBA whatever the file stores; `n` receives the file's own channel count,
    // which does not affect the layout of `data`.
    unsigned char* data = stbi_load(p.c_str(), &w, &h, &n, 4);
    if (!data) return false;
    px.assign(data, data + size_t(w * h * 4));
    stbi_image_free(data);
    return true;
  }
  // Pixels in [x0, x1) x [y0, y1) (rows from the top) for which `pred(r, g, b)` holds.
  int count(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& pred) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // At width 540 the pixel (100, 120) starts at byte (120 * 540 + 100) * 4 = 259600. There
        // is no range check, so the rectangle must lie inside the image.
        const unsigned char* p = &px[size_t((y * w + x) * 4)];
        if (pred(p[0], p[1], p[2])) ++n;
      }
    return n;
  }
};

// The tolerance is per channel and exclusive: with 40, a red of 216 is near 255 and a red of 215
// is not.
bool near(int r, int g, int b, int R, int G, int B, int tol = 40) {
  return std::abs(r - R) < tol && std::abs(g - G) < tol && std::abs(b - B) < tol;
}

TEST(Cli, BadFlagsPrintTheUsageAndExitTwo) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {{"--bogus", "unknown option '--bogus'"},
               {"--headless --levels 0", "--levels takes a whole number from 1"},
               {"--way sideways", "--way takes future, ancient or random"},
               {"--size 12", "--size takes WxH"},
               {"--seed", "missing value after --seed"},
               {"--log game,sound", "unknown log category 'sound'"}};
  for (const auto& c : cases) {
    const Ran r = velquin(c.args);
    // Code 2 is for a command line that is refused; a replay file that cannot be used gives 1 in
    // the tests below.
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("usage: velquin"), std::string::npos) << r.out;
  }
}

// The directory holds a file, so replacing or emptying it would show. Both a plain headless run
// and the automatic player are tried, since each must refuse the path.
TEST(Cli, APreferencePathThatIsNotAFileIsRefusedAndLeftAlone) {
  const fs::path d = tempDir("prefsdir");
  const fs::path mine = d / "mine";
  fs::create_directories(mine);
  std::FILE* f = std::fopen((mine / "notes.txt").c_str(), "w");
  std::fputs("the user's own\n", f);
  std::fclose(f);
  for (const std::string& args : {"--headless --frames 5 --prefs " + mine.string(),
                                  "--headless --autoplay --prefs " + mine.string()}) {
    const Ran r = velquin(args);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("--prefs: " + mine.string() + " is a directory"), std::string::npos)
        << r.out;
  }
  std::vector<std::string> names;
  // The parent is listed, not `mine` itself: a backup or a temporary file made next to the
  // directory would appear here as a second name.
  for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"mine"}) << "nothing renamed, nothing beside it";
  EXPECT_TRUE(fs::exists(mine / "notes.txt"));
  fs::remove_all(d);
}

TEST(Cli, HeadlessFramesRunAndUnreadableFilesFailClearly) {
  const fs::path d = tempDir("frames");
  const Ran frames = velquin("--headless --frames 30 --prefs " + (d / "p.json").string());
  EXPECT_EQ(frames.code, 0) << frames.out;
  EXPECT_NE(frames.out.find("summary:"), std::string::npos) << frames.out;

  const Ran missing = velquin("--headless --replay " + (d / "nothing.txt").string() + " --prefs " +
                              (d / "p.json").string());
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("cannot replay: " + (d / "nothing.txt").string() + ": cannot be read"),
            std::string::npos)
      << missing.out;

  std::FILE* f = std::fopen((d / "bad.txt").c_str(), "w");
  std::fputs("velquin-input 1 seed=3\n10 wiggle\n", f);
  std::fclose(f);
  const Ran damaged = velquin("--headless --replay " + (d / "bad.txt").string() + " --prefs " +
                              (d / "p.json").string());
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.out.find("line 2: unknown event 'wiggle'"), std::string::npos) << damaged.out;

  // A header claiming a length no replay may have is said, not replayed without end.
  f = std::fopen((d / "endless.txt").c_str(), "w");
  // The number is 2^64 - 1, the largest an unsigned 64-bit integer holds: it can be read without
  // overflow and must be refused for its size.
  std::fputs("velquin-input 1 seed=3 frames=18446744073709551615\n10 down 5 5\n", f);
  std::fclose(f);
  const Ran endless = velquin("--headless --replay " + (d / "endless.txt").string() + " --prefs " +
                              (d / "p.json").string());
  EXPECT_EQ(endless.code, 1);
  EXPECT_NE(endless.out.find("frames=18446744073709551615 is beyond the longest replay"),
            std::string::npos)
      << endless.out;
  // A seed beside a recording must be the recording's own.
  const Ran seeds = velquin("--headless --seed 4 --replay " + (d / "endless.txt").string() +
                            " --prefs " + (d / "p.json").string());
  // The same file gave code 1 for its length above. Code 2 here shows that the disagreement
  // between 4 and 3 is what ends this run, as a mistake on the command line.
  EXPECT_EQ(seeds.code, 2);
  EXPECT_NE(seeds.out.find("--seed 4 disagrees with the recording's seed 3"), std::string::npos)
      << seeds.out;
  fs::remove_all(d);
}

TEST(Cli, TheScreenshotKeyInAHeadlessRunWritesEachFileBeforeItsSuccessLine) {
  const fs::path d = tempDir("pkey");
  ::setenv("VELQUIN_DATA_PATH", (d / "data" / "Assets").c_str(), 1);
  std::FILE* f = std::fopen((d / "keys.txt").c_str(), "w");
  // Three presses, each released a frame later, with ten frames between presses and frames left
  // after the last. The size in the header is also the name of the folder checked below.
  std::fputs(
      "velquin-input 1 seed=3 frames=40 size=180x320\n10 key P down\n11 key P up\n"
      "20 key P down\n21 key P up\n30 key P down\n31 key P up\n",
      f);
  std::fclose(f);
  const Ran r = velquin("--headless --replay " + (d / "keys.txt").string() + " --prefs " +
                        (d / "p.json").string());
  ::unsetenv("VELQUIN_DATA_PATH");
  // Checked after the variable is unset, because a failing ASSERT leaves the test at once and
  // would otherwise pass the setting on to later tests.
  ASSERT_EQ(r.code, 0) << r.out;
  // The data path ends in "Assets", and the screenshots go beside that folder, not into it.
  const fs::path folder = d / "data" / "Velquin_Screenshot" / "180x320";
  int files = 0;
  // A directory_iterator throws on a missing folder; with this check the test reports 0 files
  // instead.
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) files += e.path().extension() == ".png";
  EXPECT_EQ(files, 3);
  for (const char* count : {"该尺寸数量1", "该尺寸数量2", "该尺寸数量3"})
    EXPECT_NE(r.out.find(count), std::string::npos) << r.out;
  fs::remove_all(d);
}

TEST(Cli, AHeadlessLevelWritesScreenshotsThatShowTheGameAndItsRecordingReplays) {
  const fs::path d = tempDir("level");
  const std::string shots = (d / "shots").string();
  const Ran r = velquin("--headless --autoplay --levels 1 --seed 7 --size 540x960 --prefs " +
                        (d / "p.json").string() + " --screenshots " + shots + " --record " +
                        (d / "rec.txt").string());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("summary: levels played 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("level 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("screenshots in " + shots), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("切换游戏状态Win"), std::string::npos) << r.out;

  Image title, mid, battle, done;
  // These must be ASSERTs: an image that failed to load has no pixels, and the probes below would
  // index into an empty vector.
  ASSERT_TRUE(title.load(shots + "/title.png"));
  ASSERT_TRUE(mid.load(shots + "/midrun.png"));
  ASSERT_TRUE(battle.load(shots + "/battle.png"));
  ASSERT_TRUE(done.load(shots + "/completed.png"));
  // The probe rectangles below are pixel positions at exactly this size.
  for (const Image* i : {&title, &mid, &battle, &done}) {
    EXPECT_EQ(i->w, 540);
    EXPECT_EQ(i->h, 960);
  }
  auto cream = [](int r, int g, int b) { return near(r, g, b, 255, 242, 191); };
  auto white = [](int r, int g, int b) { return r > 225 && g > 225 && b > 225; };
  auto gold = [](int r, int g, int b) { return near(r, g, b, 255, 199, 38); };
  // Title: the logo, the start hint and the wallet's coin.
  EXPECT_GT(title.count(100, 120, 440, 200, cream), 800);
  EXPECT_GT(title.count(100, 740, 440, 800, white), 400);
  EXPECT_GT(title.count(360, 20, 430, 80, gold), 150);
  // Mid-run: the level label and the choice tip of the chosen way (amber or blue banner).
  EXPECT_GT(mid.count(200, 75, 340, 115, white), 150);
  // The command line names no way, so the banner of either one is accepted.
  auto tipTone = [](int r, int g, int b) {
    return near(r, g, b, 184, 84, 13, 50) || near(r, g, b, 20, 92, 191, 50);
  };
  EXPECT_GT(mid.count(170, 130, 370, 200, tipTone), 2000);
  // Battle: both fighters' bars (green and red) and the tap hint.
  auto green = [](int r, int g, int b) { return g > 150 && r < 140 && b < 120; };
  auto red = [](int r, int g, int b) { return r > 170 && g < 90 && b < 90; };
  auto yellow = [](int r, int g, int b) { return near(r, g, b, 255, 230, 77, 45); };
  // The bars are looked for in the whole frame, so the probe does not depend on where the fighters
  // stand.
  EXPECT_GT(battle.count(0, 0, 540, 960, green), 150);
  EXPECT_GT(battle.count(0, 0, 540, 960, red), 150);
  EXPECT_GT(battle.count(130, 845, 410, 885, yellow), 300);
  // Completed: the title, the claim amount and the green claim button.
  EXPECT_GT(done.count(60, 320, 480, 370, yellow), 400);
  // Green is judged against the other channels, so shading does not matter: (60, 150, 70) passes,
  // while white fails because 255 is not above 255 + 50.
  auto buttonGreen = [](int r, int g, int b) { return g > 90 && g > r + 50 && g > b + 40; };
  // The rectangle has 240 x 70 = 16800 pixels, so a little over a third must be button green; the
  // label and the edges may take the rest.
  EXPECT_GT(done.count(150, 670, 390, 740, buttonGreen), 6000);
  EXPECT_GT(done.count(210, 580, 330, 630, gold), 200);

  // A second process replays the recording from a fresh store: the same log, the same result.
  const Ran again = velquin("--headless --replay " + (d / "rec.txt").string() + " --prefs " +
                            (d / "p2.json").string());
  ASSERT_EQ(again.code, 0) << again.out;
  // Both the order and the number of coloured lines must match. Plain lines are left out, as the
  // replay is started with other flags and writes no screenshots.
  EXPECT_EQ(colouredLines(again.out), colouredLines(r.out));
  EXPECT_NE(again.out.find("summary: levels played 1"), std::string::npos) << again.out;
  fs::remove_all(d);
}

}  // namespace

namespace {

// Replaces whatever the file held, which lets the loop over bad headers below reuse one name.
void writeText(const fs::path& p, const std::string& text) {
  std::FILE* f = std::fopen(p.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// A file that cannot be opened reads as empty text.
std::string readText(const fs::path& p) {
  std::string out;
  if (std::FILE* f = std::fopen(p.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// The "trace" lines of VELQUIN_TRACE (the runner's place, twice a second).
std::string traceLines(const std::string& out) {
  std::string lines;
  for (size_t at = 0; (at = out.find("trace ", at)) != std::string::npos;) {
    const size_t end = out.find('\n', at);
    lines += out.substr(at, end - at) + "\n";
    // On a last line without a newline `end` is npos; the next find from there also gives npos and
    // ends the loop.
    at = end;
  }
  return lines;
}

TEST(Cli, AReplayRunsEachFrameAtItsRecordedSizeFromTheRecordedSavedValues) {
  const fs::path d = tempDir("sizes");
  // A start tap, then a drag of 200 pixels to the right: its distance depends on the width.
  const std::string input =
      "60 down 540 960\n62 up 540 960\n150 down 400 900\n151 move 450 900\n152 move 500 900\n"
      "153 move 550 900\n154 move 600 900\n155 up 600 900\n";
  writeText(d / "big.txt", "velquin-input 1 seed=2 frames=240 size=1080x1920 way=Future\n" + input);
  // Built at 540x960, every step at 1080x1920: as a page whose canvas took its size after the
  // build.
  writeText(
      d / "grown.txt",
      "velquin-input 1 seed=2 frames=240 size=540x960 way=Future\n1 size 1080x1920\n" + input);
  // The drag's 200 pixels are about 19 % of a width of 1080 but 37 % of 540, so this run must
  // steer differently from the other two.
  writeText(d / "small.txt", "velquin-input 1 seed=2 frames=240 size=540x960 way=Future\n" + input);
  ::setenv("VELQUIN_TRACE", "1", 1);
  std::string traces[3];
  int i = 0;
  for (const char* name : {"big", "grown", "small"}) {
    // Each run has its own preference file, so none starts from values another one saved.
    const Ran r = velquin("--headless --replay " + (d / (std::string(name) + ".txt")).string() +
                          " --prefs " + (d / (std::string(name) + ".json")).string());
    EXPECT_EQ(r.code, 0) << r.out;
    traces[i++] = traceLines(r.out);
  }
  ::unsetenv("VELQUIN_TRACE");
  // Without this, two runs that never left the title could compare equal and prove nothing about
  // the drag.
  ASSERT_NE(traces[0].find("Walk"), std::string::npos) << traces[0];
  EXPECT_EQ(traces[1], traces[0]);
  EXPECT_NE(traces[2], traces[0]) << "the width does not matter to the drag?";

  // Saved values in the first line are what the run starts from, whatever the file held.
  writeText(d / "p.json",
            "{\"format\": \"velquin-prefs\", \"version\": 1, \"values\": {\"VLQLevel\": {\"type\": "
            "\"int\", \"value\": 9}, \"VLQCoin\": {\"type\": \"int\", \"value\": 5}}}\n");
  writeText(d / "start.txt",
            "velquin-input 1 seed=2 frames=30 prefs=SoundEnable:0,VLQCoin:40,VLQLevel:3 "
            "size=540x960\n");
  const Ran started = velquin("--headless --replay " + (d / "start.txt").string() + " --prefs " +
                              (d / "p.json").string());
  EXPECT_EQ(started.code, 0) << started.out;
  // 40 and 3 come from the header, not the 5 and 9 in the file; +0 says that these 30 frames
  // earned nothing.
  EXPECT_NE(started.out.find("coins 40 (+0), level 3"), std::string::npos) << started.out;
  // The run writes its values back: a key the file lacked must now be there, and the old level 9
  // must be gone. This text is also the reference for the refused replays below.
  const std::string saved = readText(d / "p.json");
  EXPECT_NE(saved.find("\"SoundEnable\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\"value\": 9"), std::string::npos) << saved;

  const struct {
    const char* prefs;
    const char* error;
  } bad[] = {{"VLQCoin:x", "prefs: bad value for 'VLQCoin': 'x'"},
             {"VLQCoin", "prefs: expected key:value, got 'VLQCoin'"},
             {"Banana:1", "prefs: unknown saved value 'Banana'"}};
  for (const auto& c : bad) {
    writeText(d / "bad.txt", std::string("velquin-input 1 seed=2 prefs=") + c.prefs + "\n");
    const Ran r = velquin("--headless --replay " + (d / "bad.txt").string() + " --prefs " +
                          (d / "p.json").string());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
  }
  EXPECT_EQ(readText(d / "p.json"), saved) << "a refused replay leaves the saved values alone";

  // A file beyond any recording's size is refused before it fills the memory (a sparse file).
  writeText(d / "huge.txt", "velquin-input 1 seed=2\n");
  // 64 << 20 is 67108864 bytes, so the file is a single byte over the limit.
  fs::resize_file(d / "huge.txt", (64u << 20) + 1);
  const Ran huge = velquin("--headless --replay " + (d / "huge.txt").string() + " --prefs " +
                           (d / "p.json").string());
  EXPECT_EQ(huge.code, 1) << huge.out;
  EXPECT_NE(huge.out.find("huge.txt: larger than 64 MB"), std::string::npos) << huge.out;
  fs::remove_all(d);
}

}  // namespace
