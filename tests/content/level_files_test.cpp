// The shipped data files and what happens with damaged ones: every listed level keeps the level
// rules (usable, 25 to 40 s at the runner's speed, the contract complete), and a broken file is
// reported by file and path while the game stands on the others (or, with none left, says so
// instead of starting). Nothing here depends on how many levels are listed or which.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "content/level_builder.h"
#include "content/level_data.h"
#include "content/scene.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/resources.h"
#include "engine/platform/screen.h"
#include "engine/spline/track_spline.h"
#include "game/run/level_manager.h"

namespace {

namespace fs = std::filesystem;

// A copy of the content folder to damage; the resource root points at it for the test's life.
class ContentCopy {
 public:
  ContentCopy() : original_((content::useContentFolder(), eng::resources::root())) {
    dir_ = fs::temp_directory_path() / ("velquin-content-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::copy(original_, dir_, fs::copy_options::recursive);
    eng::resources::setRoot(dir_.string());
  }
  ~ContentCopy() {
    eng::resources::setRoot(original_);
    fs::remove_all(dir_);
  }
  void write(const std::string& file, const std::string& text) {
    std::ofstream(dir_ / file, std::ios::trunc) << text;
  }
  std::string read(const std::string& file) {
    std::ifstream in(dir_ / file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::string original_;
  fs::path dir_;
};

struct Fresh {
  Fresh() {
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    eng::screen::setSize(540, 960);
  }
};

// The listed level files and their descriptions, as the game reads them.
struct Listed {
  content::GameDesc game;
  std::vector<content::LevelDesc> levels;
};

Listed listedLevels() {
  content::useContentFolder();
  Listed l;
  std::string err;
  auto game = content::loadGame(content::kGameFile, err);
  if (!game) ADD_FAILURE() << err;
  if (!game) return l;
  l.game = *game;
  for (const auto& file : game->levelFiles) {
    auto level = content::loadLevel(file, err);
    if (!level) ADD_FAILURE() << err;
    if (level) l.levels.push_back(*level);
  }
  return l;
}

// The rules every listed level keeps, however many there are: it builds a complete scene
// contract, takes 25 to 40 s at the runner's speed, chooses the way at a gate before any row
// sign, keeps its items and traps on the ridden part of the track, and has a trap to dodge.
TEST(LevelFiles, EveryListedLevelKeepsTheLevelRules) {
  const Listed l = listedLevels();
  ASSERT_FALSE(l.levels.empty());
  EXPECT_EQ(l.levels.size(), l.game.levelFiles.size());
  eng::World w;
  std::set<std::string> names;
  for (const auto& level : l.levels) {
    SCOPED_TRACE(level.file + " (" + level.name + ")");
    EXPECT_TRUE(names.insert(level.name).second) << "the name is used twice";
    eng::Object* t = content::buildLevelTemplate(w, level, l.game);
    for (const auto& f : content::checkLevelContract(*t)) ADD_FAILURE() << f;
    const float len = t->get<eng::TrackSpline>()->length();
    EXPECT_GE(len / 3.f, 25.f);
    EXPECT_LE(len / 3.f, 40.f);
    // The run starts at relative position 0.02 and the end is reported at 0.97.
    const float start = len * 0.02f, end = len * 0.97f;
    float firstGate = 1e9f, firstSign = 1e9f;
    for (const auto& g : level.doors) {
      firstGate = std::min(firstGate, g.at);
      EXPECT_GT(g.at, start);
      EXPECT_LT(g.at, end);
    }
    for (const auto* row : {&level.more, &level.less})
      for (const auto& p : *row) {
        firstSign = std::min(firstSign, p.at);
        EXPECT_LT(p.at + p.spacing * float(p.count - 1), end) << "a row point past the end";
      }
    EXPECT_LT(firstGate, firstSign) << "the first gate must come before the first row sign";
    EXPECT_FALSE(level.traps.empty());
    for (const auto& t : level.traps) EXPECT_LT(t.at, end) << "a trap past the end";
  }
}

TEST(LevelFiles, FaultsNameTheFileAndThePath) {
  const struct {
    const char* text;
    const char* fault;
  } cases[] = {
      {"{ \"format\": \"velquin-level\", ", "lv.json: not valid JSON"},
      {R"({"format": "velquin-level", "version": 1})", "lv.json: name: missing"},
      {R"({"format": "velquin-game", "version": 1})",
       "lv.json: format: expected \"velquin-level\""},
      {R"x({"format": "velquin-level", "version": 1, "name": "A(1)"})x", "lv.json: name: must be"},
      {R"({"format": "velquin-level", "version": 1, "name": "A", "track": [[0,0,0]]})",
       "lv.json: track: needs at least two points"},
      {R"({"format": "velquin-level", "version": 1, "name": "A", "track": [[0,0,0],[0,0,"x"]]})",
       "lv.json: track[1][2]: expected a number"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(content::parseLevel(c.text, "lv.json", err));
    EXPECT_EQ(err.rfind(c.fault, 0), 0u) << "got: " << err;
  }
}

// A shipped file with one value replaced by raw JSON text (so numbers no type holds can be
// written), or the file's own text when `pointer` is empty.
std::string patched(const std::string& file, const std::string& pointer, const std::string& raw) {
  content::useContentFolder();
  auto text = eng::resources::readText(file);
  EXPECT_TRUE(text) << file;
  if (pointer.empty()) return *text;
  nlohmann::json j = nlohmann::json::parse(*text);
  j[nlohmann::json::json_pointer(pointer)] = "@@value@@";
  std::string out = j.dump();
  out.replace(out.find("\"@@value@@\""), 11, raw);
  return out;
}

TEST(LevelFiles, ValuesOutsideTheirRangesAreFaultsAtTheirPath) {
  const std::string lv = "levels/level1_meadow.json";
  const std::string manyEntries = [] {
    std::string s = "[";
    for (int i = 0; i < 201; ++i) s += std::string(i ? "," : "") + R"({"at": 5, "x": 0})";
    return s + "]";
  }();
  const struct {
    const char* pointer;
    std::string raw;
    const char* fault;
  } cases[] = {
      {"/track/1/2", "1e400", "track[1][2]: number too large"},
      {"/Doors/0/Ancient/point", "-1e400", "Doors[0]/Ancient/point: number too large"},
      {"/track/1/0", "1e30", "track[1][0]: must be -1000 to 1000"},
      {"/track", "[[0,0,0],[0,0,0],[0,0,0]]", "track[1]: repeats the point before"},
      {"/track", "[[0,0,0],[0,0,700]]", "track: is 700 units long"},
      {"/track", "[[0,0,0],[0,0,5]]", "track: is 5 units long"},
      {"/Item/More/0/x", "1e39", "Item/More[0]/x: must be -10 to 10"},
      {"/Item/More/0/at", "5000", "Item/More[0]/at: must be 0 to"},
      {"/Item/Less/1/spacing", "-1", "Item/Less[1]/spacing: must be 0.2 to 20"},
      {"/Item/More/2/count", "10000000000", "Item/More[2]/count: must be 1 to 12"},
      {"/Item/More/7", R"({"at": 83, "x": 0, "count": 12, "spacing": 2})",
       "Item/More[7]: the group runs past the end"},
      {"/Item/More", manyEntries, "Item/More: at most 200 entries"},
      {"/Doors/0/Ancient/point", "4294967306", "Doors[0]/Ancient/point: must be 0 to 150"},
      {"/Traps/0/at", "-1", "Traps[0]/at: must be 0 to"},
      {"/End/jqr/0", "100000", "End/jqr[0]: must be -100 to 100"},
      {"/EndDoor/z", "-3", "EndDoor/z: must be 0 to 20"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(content::parseLevel(patched(lv, c.pointer, c.raw), lv, err)) << c.pointer;
    EXPECT_EQ(err.rfind(lv + ": " + c.fault, 0), 0u) << "got: " << err;
  }
  std::string err;
  EXPECT_FALSE(content::parseLevel(std::string(content::kMaxFileBytes + 1, ' '), lv, err));
  EXPECT_NE(err.find("bytes; at most"), std::string::npos) << err;

  const struct {
    const char* pointer;
    const char* raw;
    const char* fault;
  } game[] = {
      {"/track/width", "-5", "track/width: must be 1 to 20"},
      {"/runner/slideSpeed", "1e400", "runner/slideSpeed: number too large"},
      {"/camera/fieldOfView", "0", "camera/fieldOfView: must be 10 to 120"},
      {"/coins/space", "18446744073709551615", "coins/space: must be 1 to 100"},
      {"/sky/future/skyColor/1", "7", "sky/future/skyColor[1]: must be 0 to 1"},
  };
  for (const auto& c : game) {
    EXPECT_FALSE(
        content::parseGame(patched(content::kGameFile, c.pointer, c.raw), content::kGameFile, err));
    EXPECT_EQ(err.rfind(std::string(content::kGameFile) + ": " + c.fault, 0), 0u) << "got: " << err;
  }
}

TEST(LevelFiles, ADamagedLevelIsReportedAndTheGameStandsOnTheOthers) {
  const Listed l = listedLevels();
  ASSERT_GE(l.levels.size(), 3u);
  ContentCopy copy;
  Fresh fresh;
  const std::string broken = l.game.levelFiles[1], noRobot = l.game.levelFiles[2];
  copy.write(broken, "{ \"format\": \"velquin-level\", \"name\": ");
  std::string level = copy.read(noRobot);
  const size_t at = level.find("\"jqr\"");
  ASSERT_NE(at, std::string::npos);
  level.replace(at, 5, "\"robot\"");
  copy.write(noRobot, level);

  eng::LogCapture log;
  eng::World w;
  std::string err;
  auto scene = content::buildScene(w, err);
  ASSERT_TRUE(scene) << err;
  std::vector<std::string> expected;
  for (size_t i = 0; i < l.levels.size(); ++i)
    if (i != 1 && i != 2) expected.push_back(l.levels[i].name);
  EXPECT_EQ(scene->levelNames, expected);
  EXPECT_EQ(log.count(broken + ": not valid JSON"), 1);
  EXPECT_EQ(log.count(noRobot + ": End/jqr: missing"), 1);
  EXPECT_GE(log.count(eng::LogLevel::Error), 2);
  // The game built the first usable level and runs on.
  EXPECT_TRUE(log.contains("当前实际读取关卡" + l.levels[0].name));
  for (int i = 0; i < 10; ++i) w.step(1.f / 60.f);
}

TEST(LevelFiles, AMissingLevelFileOrNoUsableLevelIsSaidInsteadOfStarting) {
  const Listed l = listedLevels();
  ASSERT_GE(l.levels.size(), 2u);
  ContentCopy copy;
  Fresh fresh;
  const std::string first = l.game.levelFiles[0];
  copy.write("data/game.json", [&] {
    std::string g = copy.read("data/game.json");
    const std::string quoted = "\"" + first + "\"";
    const size_t a = g.find(quoted);
    g.replace(a, quoted.size(), "\"levels/gone.json\"");
    return g;
  }());
  for (size_t i = 1; i < l.game.levelFiles.size(); ++i) copy.write(l.game.levelFiles[i], "[]");
  eng::LogCapture log;
  eng::World w;
  std::string err;
  EXPECT_FALSE(content::buildScene(w, err));
  EXPECT_NE(err.find("no usable level"), std::string::npos) << err;
  EXPECT_EQ(log.count("levels/gone.json: cannot be read"), 1);
  EXPECT_EQ(log.count(l.game.levelFiles[1] + ": (root): expected an object"), 1);
  EXPECT_FALSE(log.contains("当前实际读取关卡"));

  copy.write("data/game.json", "{}");
  EXPECT_FALSE(content::buildScene(w, err));
  EXPECT_EQ(err, "data/game.json: format: missing");
}

}  // namespace

namespace {

// Names of LevelManager's templates in play order ("" for one not built yet).
std::vector<std::string> templateNames() {
  std::vector<std::string> out;
  for (const auto& t : Velquin::Manager::LevelManager::Instance()->Levels)
    out.push_back(t ? t->name() : "");
  return out;
}

// The page builds only the level it shows first; the rest come after the first frame, each into
// its place, and a damaged one leaves the list as it would have at start. With the first level's
// own file damaged, every level is built at once. Either way the list ends as without deferring.
TEST(LevelFiles, DeferredLevelsEndAsTheLevelsBuiltAtStart) {
  const Listed l = listedLevels();
  ASSERT_GE(l.levels.size(), 5u);
  ContentCopy copy;
  const std::string broken = l.game.levelFiles[1];
  copy.write(broken, "{ \"format\": \"velquin-level\", \"name\": ");
  std::vector<std::string> expected;
  for (size_t i = 0; i < l.levels.size(); ++i)
    if (i != 1) expected.push_back(l.levels[i].name);

  const struct {
    int savedLevel;
    size_t shownFile;  // the file of the level shown first
    bool deferred;     // false: its file is the damaged one
  } cases[] = {{4, 3, true}, {2, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.savedLevel);
    Fresh fresh;
    eng::Prefs::get().setInt("VLQLevel", c.savedLevel);
    eng::LogCapture log;
    eng::World w;
    std::string err;
    content::SceneOptions options;
    options.deferLevels = true;
    auto scene = content::buildScene(w, err, options);
    ASSERT_TRUE(scene) << err;
    if (c.deferred) {
      std::vector<std::string> first(l.levels.size());
      first[c.shownFile] = l.levels[c.shownFile].name;
      EXPECT_EQ(templateNames(), first);
      EXPECT_TRUE(log.contains("当前实际读取关卡" + l.levels[c.shownFile].name));
      EXPECT_EQ(log.count(eng::LogLevel::Error), 0);
      for (int i = 0; i < 3; ++i) w.step(1.f / 60.f);  // steps build nothing by themselves
      EXPECT_EQ(templateNames(), first);
      for (size_t i = 1; i < l.levels.size(); ++i) {
        EXPECT_TRUE(content::buildDeferred(w));
        w.step(1.f / 60.f);
      }
    } else {
      EXPECT_EQ(templateNames(), expected);
    }
    EXPECT_FALSE(content::buildDeferred(w));
    EXPECT_EQ(templateNames(), expected);
    EXPECT_EQ(log.count(broken + ": not valid JSON"), 1);
  }
}

}  // namespace
