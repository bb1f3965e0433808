// The preference store on disk: round trip, damaged files, interrupted writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace fs = std::filesystem;

namespace {

// Runs the preference store against real files in a temporary folder and checks what a newly
// opened store reads back. Tests write sound or broken text to the path, open a store on it and
// look at the values given, the error lines captured and the files left in the folder. A log
// capture has to exist before the store is opened, because loading already reports damage. Where
// only the number of writes matters, a counting backend in memory takes the place of the file.
class PrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder's name, which keeps the tests of one run out of each
    // other's files.
    dir = fs::temp_directory_path() /
          ("velquin-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that broke off before TearDown may have left files here, and they would be loaded as
    // preferences.
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "prefs.json").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // Nothing is declared on this store, so its keys have no default or range of their own.
  eng::Prefs openFresh() {
    eng::Prefs p;
    p.open(std::make_unique<eng::FilePrefsBackend>(path));
    return p;
  }
  fs::path dir;
  std::string path;
};

TEST_F(PrefsFileTest, RoundTripAcrossTwoInstances) {
  {
    eng::Prefs a = openFresh();
    EXPECT_EQ(a.getInt("VLQLevel", 1), 1);
    a.setInt("VLQLevel", 4);
    a.setFloat("Volume", 0.25f);
    a.setString("Name", "héllo \"quoted\"");
  }
  eng::Prefs b = openFresh();
  EXPECT_EQ(b.getInt("VLQLevel", 1), 4);
  EXPECT_FLOAT_EQ(b.getFloat("Volume"), 0.25f);
  EXPECT_EQ(b.getString("Name"), "héllo \"quoted\"");
  EXPECT_EQ(b.getInt("Name", -1), -1) << "a value of another type reads as absent";
  // No save or close follows: the removal must have reached the file by the time another store
  // opens it, while b is still alive.
  b.remove("Volume");
  EXPECT_FALSE(openFresh().has("Volume"));
}

TEST_F(PrefsFileTest, DamagedFileGivesDefaultsOneErrorAndIsKeptAside) {
  { std::ofstream(path) << "{\"values\": {\"VLQCoin\": {\"type\": \"int\", \"value\": 12"; }
  eng::LogCapture logs;
  eng::Prefs p = openFresh();
  EXPECT_EQ(p.getInt("VLQCoin", 0), 0);
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 1);
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("prefs.json.damaged") == 0) ++aside;
  EXPECT_EQ(aside, 1);
  // The damaged file was moved, not copied, so the path is free and the next set starts a new file
  // there.
  EXPECT_FALSE(fs::exists(path));
  p.setInt("VLQCoin", 3);
  EXPECT_EQ(openFresh().getInt("VLQCoin", 0), 3);
}

TEST_F(PrefsFileTest, InterruptedWriteLeavesTheOldValues) {
  { openFresh().setInt("VLQLevel", 2); }
  // A crash between writing the temporary file and renaming it leaves a half-written .tmp.
  { std::ofstream(path + ".tmp") << "{\"values\": {\"VLQLev"; }
  eng::LogCapture logs;
  eng::Prefs p = openFresh();
  EXPECT_EQ(p.getInt("VLQLevel", 1), 2);
  // The leftover is neither read nor reported; the next save then clears it away.
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 0);
  p.setInt("VLQLevel", 3);
  EXPECT_EQ(openFresh().getInt("VLQLevel", 1), 3);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

}  // namespace

// ---- hostile and out-of-range contents ---------------------------------------------------------

namespace {

// Builds a complete, well-formed store around the given entries, so that a test spoils exactly one
// thing: an entry or the format name.
std::string storeText(const std::string& values, const std::string& format = "velquin-prefs") {
  return "{\"format\": \"" + format + "\", \"version\": 1, \"values\": {" + values + "}}";
}

// A sound entry placed beside a broken one. Whether it can still be read tells a single mended key
// from a file given up as a whole.
const std::string kKept = R"("Kept": {"type": "string", "value": "still here"})";

// Counts the writes that reach the backend.
class CountingBackend : public eng::MemoryPrefsBackend {
 public:
  bool write(const std::string& text, std::string& error) override {
    ++writes;
    return MemoryPrefsBackend::write(text, error);
  }
  int writes = 0;
};

}  // namespace

// A readable value outside the range moves to the nearer end, so 2147483647 becomes 1000 and not
// the default 1. 9999999999 does not fit a 32-bit int, so it counts as unreadable and gives the
// default, as a wrong type does. The last case is in range and must cause no error line.
TEST_F(PrefsFileTest, DeclaredKeysAreHeldToTheirTypeAndRangeAndTheOtherKeysAreKept) {
  const struct {
    const char* entry;
    int level;
    const char* line;  // the one error line, naming the key
  } cases[] = {
      {R"("Level": {"type": "int", "value": 0})", 1, "\"Level\" = 0 is out of its range; using 1"},
      {R"("Level": {"type": "int", "value": -7})", 1, "\"Level\" = -7 is out of its range"},
      {R"("Level": {"type": "int", "value": 2147483647})", 1000, "using 1000"},
      {R"("Level": {"type": "int", "value": 9999999999})", 1, "\"Level\" unreadable"},
      {R"("Level": {"type": "string", "value": "4"})", 1,
       "\"Level\" holds a string, not an int; using its default 1"},
      {R"("Level": {"type": "int", "value": "4"})", 1, "\"Level\" unreadable"},
      {R"("Level": {"type": "float", "value": null})", 1, "\"Level\" unreadable"},
      {R"("Level": {"type": "int", "value": 12})", 12, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    { std::ofstream(path) << storeText(std::string(c.entry) + ", " + kKept); }
    eng::LogCapture logs;
    eng::Prefs p;
    // Declared before open, so the default 1 and the range 1 to 1000 are known when the file is
    // loaded.
    p.declare({{"Level", 1, 1, 1000}});
    p.open(std::make_unique<eng::FilePrefsBackend>(path));
    EXPECT_EQ(p.getInt("Level", 1), c.level);
    EXPECT_EQ(p.getString("Kept"), "still here");
    EXPECT_EQ(logs.count(eng::LogLevel::Error), c.line ? 1 : 0);
    if (c.line) {
      EXPECT_EQ(logs.count(c.line), 1) << (logs.lines().empty() ? "" : logs.lines()[0].text);
      // Counting the bare key as well shows that no second line of another wording mentions it.
      EXPECT_EQ(logs.count("\"Level\""), 1);
    }
    EXPECT_TRUE(fs::exists(path)) << "a mended value is not a damaged file";
  }
}

TEST_F(PrefsFileTest, AnUnreadableFloatCostsItsKeyOnly) {
  // 1e39 is a proper JSON number but lies above the largest float, about 3.4e38.
  for (const char* value : {"null", "1e39", "\"x\""}) {
    SCOPED_TRACE(value);
    {
      std::ofstream(path) << storeText(std::string(R"("Volume": {"type": "float", "value": )") +
                                       value + "}, " + kKept);
    }
    eng::LogCapture logs;
    eng::Prefs p = openFresh();
    EXPECT_FALSE(p.has("Volume"));
    EXPECT_EQ(p.getString("Kept"), "still here");
    EXPECT_EQ(logs.count("\"Volume\" unreadable"), 1);
    EXPECT_EQ(logs.count(eng::LogLevel::Error), 1);
  }
}

// Three texts that cost the whole file: another format name, no format at all, and one byte more
// than the size limit. Even the sound entry is not taken over from them.
TEST_F(PrefsFileTest, AForeignOrOversizedFileIsDamagedAndKeptAside) {
  for (const std::string& text :
       {storeText(kKept, "someone-else"), std::string(R"({"values": {}})"),
        std::string(eng::Prefs::kMaxBytes + 1, ' ')}) {
    // Empties the folder each round, so nothing set aside for the previous text is left beside the
    // next one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    { std::ofstream(path) << text; }
    eng::LogCapture logs;
    eng::Prefs p = openFresh();
    EXPECT_FALSE(p.has("Kept"));
    EXPECT_EQ(logs.count(eng::LogLevel::Error), 1);
    EXPECT_EQ(logs.count("Preferences damaged"), 1);
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(PrefsFileTest, ANonFiniteFloatIsRefusedAndNothingIsWritten) {
  eng::Prefs p = openFresh();
  p.setFloat("Volume", 0.5f);
  // The time is compared as well as the text, because a rewrite with the same contents would leave
  // the text equal.
  const auto before = fs::last_write_time(path);
  const std::string text = [&] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  eng::LogCapture logs;
  // JSON has no number for any of these three, so each is turned away with its own line and the
  // stored 0.5 stays.
  for (float bad : {INFINITY, -INFINITY, NAN}) p.setFloat("Volume", bad);
  EXPECT_EQ(logs.count("\"Volume\" not set"), 3);
  EXPECT_FLOAT_EQ(p.getFloat("Volume"), 0.5f);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  EXPECT_EQ(fs::last_write_time(path), before);
}

TEST(Prefs, ADeclaredRangeHoldsSetValuesAndAWriteGroupWritesOnce) {
  eng::Prefs p;
  auto backend = std::make_unique<CountingBackend>();
  // Taken before the move, since the store owns the backend afterwards; the pointer is good only
  // as long as p.
  CountingBackend* b = backend.get();
  p.open(std::move(backend));
  p.declare({{"Coins", 0, 0, 100}});
  {
    eng::LogCapture logs;
    p.setInt("Coins", 500);
    EXPECT_EQ(p.getInt("Coins"), 100);
    EXPECT_EQ(logs.count("\"Coins\" = 500 is out of its range; using 100"), 1);
  }
  // Setting the coins above has already caused writing, so only the difference from here on
  // counts.
  const int writes = b->writes;
  {
    eng::Prefs::WriteGroup together(p);
    p.setInt("Coins", 40);
    {
      // Groups nest: the end of this inner one must not write, and the end of the outer one writes
      // once for both keys.
      eng::Prefs::WriteGroup inner(p);
      p.setInt("Level", 3);
    }
    EXPECT_EQ(b->writes, writes) << "nothing written before the outer group ends";
  }
  EXPECT_EQ(b->writes, writes + 1);
  EXPECT_NE(b->text_->find("\"Level\""), std::string::npos);
  EXPECT_NE(b->text_->find("40"), std::string::npos);
}

TEST_F(PrefsFileTest, ADirectoryAtThePathIsNeverMovedOrReplaced) {
  fs::create_directories(path);
  { std::ofstream(fs::path(path) / "inside.txt") << "mine"; }
  eng::LogCapture logs;
  eng::Prefs p = openFresh();
  EXPECT_EQ(logs.count("is a directory"), 1);
  p.setInt("VLQLevel", 2);  // the write fails with its error line; the directory stays
  EXPECT_EQ(logs.count("Preferences not saved"), 1);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(fs::exists(fs::path(path) / "inside.txt"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The one entry left is the directory itself: no temporary file stays behind and nothing was set
  // aside.
  EXPECT_EQ(names, std::vector<std::string>{"prefs.json"});
}
