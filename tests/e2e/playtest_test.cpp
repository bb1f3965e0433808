// The playtest command: the shipped difficulty curve as the human-like player meets it (a short
// playtest on two workers), and the report it writes: Markdown, CSV and one map per level, into a
// folder that holds nothing else or an earlier report, never into one with other files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string out;
};

Ran velquin(const std::string& args) {
  Ran r;
  const std::string cmd = std::string(VELQUIN_BINARY) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

fs::path tempDir(const std::string& name) {
  fs::path d =
      fs::temp_directory_path() / ("velquin-playtest-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(d);
  return d;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Row {
  std::string name;
  int runs = 0, wins = 0, trap = 0, year = 0;
  double coins = 0.0, seconds = 0.0;
  int win() const { return runs ? (100 * wins + runs / 2) / runs : 0; }  // whole per cent
};

std::vector<Row> readCsv(const fs::path& p) {
  std::vector<Row> rows;
  std::istringstream in(readAll(p));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ls(line);
    for (std::string cell; std::getline(ls, cell, ',');) f.push_back(cell);
    if (f.size() < 15) continue;
    Row r;
    r.name = f[1];
    r.runs = std::stoi(f[3]);
    r.wins = std::stoi(f[4]);
    r.coins = std::stod(f[6]);
    r.trap = std::stoi(f[8]);
    r.year = std::stoi(f[9]);
    r.seconds = std::stod(f[13]);
    rows.push_back(r);
  }
  return rows;
}

std::string figures(const Row& r) {
  return r.name + ": won " + std::to_string(r.wins) + " of " + std::to_string(r.runs) + " (" +
         std::to_string(r.win()) + " %), lost " + std::to_string(r.trap) + " on a trap and " +
         std::to_string(r.year) + " on the wrong year";
}

// The shipped curve: the first level is won by nearly everyone, the last by about half, and no
// level is much easier than the one before it. A level that breaks it is named with its figures.
TEST(Playtest, TheShippedLevelsKeepTheDifficultyCurve) {
  const fs::path dir = tempDir("curve");
  const Ran r = velquin("--playtest --seeds 20 --jobs 2 --report " + dir.string());
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<Row> rows = readCsv(dir / "playtest.csv");
  ASSERT_GE(rows.size(), 2u) << r.out;
  for (const Row& row : rows) {
    EXPECT_EQ(row.runs, 20) << row.name;
    EXPECT_EQ(row.wins + row.trap + row.year, row.runs) << figures(row) << " (unfinished runs)";
  }
  EXPECT_GE(rows.front().win(), 90) << "the first level is too hard: " << figures(rows.front());
  EXPECT_GE(rows.back().win(), 40) << "the last level is too hard: " << figures(rows.back());
  EXPECT_LE(rows.back().win(), 75) << "the last level is too easy: " << figures(rows.back());
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_LE(rows[i].win() - rows[i - 1].win(), 15)
        << "level " << i + 1 << " is much easier than level " << i << ": " << figures(rows[i])
        << "; " << figures(rows[i - 1]);
  fs::remove_all(dir);
}

TEST(Playtest, TheReportHasATableACsvAndAMapPerLevel) {
  const fs::path dir = tempDir("report");
  const Ran r = velquin("--playtest --seeds 2 --jobs 2 --report " + dir.string());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("velquin: playtest "), std::string::npos) << "no progress line";
  const std::vector<Row> rows = readCsv(dir / "playtest.csv");
  ASSERT_FALSE(rows.empty());
  const std::string md = readAll(dir / "playtest.md");
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NE(md.find("| " + std::to_string(i + 1) + " | " + rows[i].name + " |"),
              std::string::npos)
        << rows[i].name;
    char map[128];
    std::snprintf(map, sizeof map, "maps/%02zu_%s.png", i + 1, rows[i].name.c_str());
    EXPECT_NE(md.find(map), std::string::npos) << map;
    const std::string png = readAll(dir / map);
    ASSERT_GT(png.size(), 1000u) << map;
    EXPECT_EQ(png.substr(1, 3), "PNG") << map;
    EXPECT_GT(rows[i].seconds, 0.0) << rows[i].name;
  }
  // A second report into the same folder replaces the first.
  EXPECT_EQ(velquin("--playtest --seeds 1 --jobs 2 --report " + dir.string()).code, 0);
  EXPECT_EQ(readCsv(dir / "playtest.csv").front().runs, 1);
  fs::remove_all(dir);
}

TEST(Playtest, AFolderWithOtherFilesIsRefusedAndLeftAsItWas) {
  const fs::path dir = tempDir("foreign");
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "mine";
  const Ran r = velquin("--playtest --seeds 1 --report " + dir.string());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("holds files that are not a playtest report"), std::string::npos) << r.out;
  EXPECT_EQ(readAll(dir / "notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir / "playtest.csv"));
  EXPECT_EQ(velquin("--playtest --seeds 0").code, 2);
  EXPECT_EQ(velquin("--playtest --autoplay").code, 2);
  fs::remove_all(dir);
}

}  // namespace
