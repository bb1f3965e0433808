// The preference store on disk: round trip, damaged files, interrupted writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace fs = std::filesystem;

namespace {

class PrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("velquin-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "prefs.json").string();
  }
  void TearDown() override { fs::remove_all(dir); }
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
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 0);
  p.setInt("VLQLevel", 3);
  EXPECT_EQ(openFresh().getInt("VLQLevel", 1), 3);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

}  // namespace
