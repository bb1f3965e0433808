/*
 * Plays every level many times with a simulated player and sums the runs up as Markdown and CSV.
 * runPlaytest builds the scene once to check the content, forks workers that split the run numbers
 * between them, and reads their results back as raw PlaytestRun records, one pipe per worker.
 * playOneRun works on state shared by the whole process, such as the preferences, the random
 * generator and the game manager, so runs go side by side only in separate processes and each one
 * resets that state first. Once all workers have ended, the parent alone gathers the figures,
 * draws the maps and writes the files.
 */
#include "app/playtest.h"

#ifndef __EMSCRIPTEN__  // worker processes: native builds only

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/game_session.h"
#include "content/level_data.h"
#include "content/level_map.h"
#include "content/scene.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/platform/analytics.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/render/screen_capture.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "game/devtools/autoplay.h"
#include "game/foundation/config.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/play_state_manager.h"
#include "game/world/object_behaviour.h"
#ifdef VELQUIN_HAVE_RENDER
#include "backends/backend.h"
#include "engine/render/gl_renderer.h"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;
namespace M = Velquin::Manager;
using Velquin::Enum::ItemType;
using Velquin::Enum::PlayState;

constexpr float kStep = 1.f / 60.f;
// 9000 frames, or 150 seconds of game time at kStep. The count starts with the first frame, so
// time before the walk is part of it.
constexpr int kMaxFrames = 60 * 150;  // a run that has not ended by then counts as unfinished
// Marks a folder as a report: prepareReportDir accepts a folder with files in it only when this
// one is there.
constexpr const char* kMarker = "playtest.txt";
constexpr const char* kMarkdown = "playtest.md";
constexpr const char* kCsv = "playtest.csv";
constexpr const char* kMapDir = "maps";

// The SplitMix64 step: neighbouring inputs such as 1 and 2 come out as unrelated 64-bit values.
// Each operation can be undone, so two different inputs never give the same seed. The unsigned
// overflow is part of the method.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Distance from a sphere's surface to a box (negative: they overlap).
float clearance(const eng::Collider& sphere, const eng::Collider& box) {
  // In the box's own frame its sides lie along the axes, so the distance can be taken axis by
  // axis.
  const eng::Vec3 local =
      glm::inverse(box.worldRotation()) * (sphere.worldCenter() - box.worldCenter());
  // Only the part beyond the half extents counts. With the centre at (3, 0, 0), half extents of 1
  // and a radius of 0.5, out is (2, 0, 0) and the result 1.5. A centre anywhere inside the box
  // gives minus the radius, however deep it lies.
  const eng::Vec3 out = glm::max(glm::abs(local) - box.worldHalfExtents(), eng::Vec3(0.f));
  return glm::length(out) - sphere.worldRadius();
}

// The cores this process may run on (so `taskset -c 0,1` gives two), at least one.
int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity call fails, the count of online cores is used; sysconf may return -1, which
  // the lower bound turns into 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// Index 0 with the name "x" gives "maps/01_x.png". The path is relative to the report folder and
// serves both for writing the image and for the link in the Markdown, so the two always agree.
std::string mapFile(size_t index, const std::string& name) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02zu_", index + 1);
  return std::string(kMapDir) + "/" + buf + name + ".png";
}

std::string fixed(double v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Zero runs give "-" instead of a division by zero; 1 of 3 gives "33 %".
std::string percent(int part, int whole) {
  return whole ? fixed(100.0 * part / whole, 0) + " %" : "-";
}

// The folder may take the report: missing (made here), empty, or holding an earlier report.
bool prepareReportDir(const std::string& dir, std::string& error) {
  // The error_code overloads keep the filesystem calls from throwing on file errors, so failures
  // come back through the return value and the message.
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) error = "cannot make the report folder " + dir + ": " + ec.message();
    return !ec;
  }
  if (!fs::is_directory(dir, ec)) {
    error = dir + " is not a folder";
    return false;
  }
  // is_empty returns false when the folder cannot be read, so such a folder also has to show the
  // marker.
  const bool empty = fs::is_empty(dir, ec);
  if (!empty && !fs::exists(fs::path(dir) / kMarker, ec)) {
    error = "the report folder " + dir +
            " holds files that are not a playtest report; give an empty or new folder";
    return false;
  }
  return true;
}

bool writeFile(const fs::path& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the check flushes the buffer, so a late failure such as a full disk still shows
  // in the stream's state. A file that never opened is caught by the same check.
  out.close();
  if (!out) error = "cannot write " + path.string();
  return bool(out);
}

// Renders every level's map into the report folder; false after a message when no GL context
// could be made (the report stands without maps).
bool writeMaps(const content::GameDesc& game, const std::vector<std::string>& files,
               const std::vector<std::string>& names, const std::string& dir) {
#ifdef VELQUIN_HAVE_RENDER
  std::error_code ec;
  fs::create_directories(fs::path(dir) / kMapDir, ec);
  if (ec) {
    std::fprintf(stderr, "velquin: cannot make %s/%s: %s\n", dir.c_str(), kMapDir,
                 ec.message().c_str());
    return false;
  }
  auto backend = eng::backend::makeHeadlessBackend();
  eng::backend::BackendConfig cfg;
  cfg.width = 64;
  cfg.height = 64;
  eng::render::Renderer renderer;
  if (!backend->open(cfg) || !renderer.init(backend->isES())) {
    std::fprintf(stderr, "velquin: no GL context for the level maps; the report has none\n");
    return false;
  }
  // Seen from high above, every label is far away: none fades, and each reads at a fixed size.
  eng::render::LabelRules& labels = renderer.labelRules();
  labels.farFadeStart = 1e6f;
  labels.farFadeEnd = 2e6f;
  labels.nearFadeEnd = 0.f;
  labels.nearFadeStart = 1e-3f;
  labels.minLineHeight = 0.024f;
  labels.maxLineHeight = 0.03f;
  labels.overlapFade = 1e6f;
  // A level that fails to load or to be written does not stop the others, but it turns the result
  // false, and runPlaytest then leaves out the Maps section.
  bool ok = true;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string err;
    auto level = content::loadLevel(files[i], err);
    if (!level) {
      std::fprintf(stderr, "velquin: %s\n", err.c_str());
      ok = false;
      continue;
    }
    eng::World w;
    const content::MapSize size = content::buildLevelMap(w, *level, game);
    // The capture has to be requested before render(), which carries it out. Each level has its
    // own World, so exactly one written image is expected here.
    auto& cap = w.service<eng::ScreenCapture>();
    cap.capture((fs::path(dir) / mapFile(i, names[i])).string());
    renderer.render(w, size.width, size.height);
    if (cap.written() != 1) ok = false;
  }
  return ok;
#else
  (void)game;
  (void)files;
  (void)names;
  (void)dir;
  std::fprintf(stderr, "velquin: this build has no renderer; the report has no maps\n");
  return false;
#endif
}

// The parent's side of one worker. fd is the read end of its pipe and becomes -1 once closed;
// buffer keeps the bytes of a record that has not fully arrived.
struct Reader {
  int fd = -1;
  pid_t pid = -1;
  std::string buffer;
};

}  // namespace

// Steps a whole game without a window, as fast as it will go, until the run is won, lost or out of
// frames. Levels count from 0 here and from 1 in the preferences.
PlaytestRun playOneRun(int level, uint32_t seedIndex) {
  PlaytestRun run;
  run.level = level;
  run.seedIndex = seedIndex;
  // The causes are 0 won, 1 lost on a trap, 2 lost on the year and 3 unfinished. Starting with 3
  // covers both a scene that cannot be built and a loop that runs out of frames.
  run.cause = 3;
  // Run n of every level has the same seed: the same player meets each level, and the figures of
  // a level do not change when the levels are listed in another order.
  const uint64_t seed = mix(uint64_t(seedIndex) + 1);
  // Preferences in memory give every run a fresh start and leave the user's file alone. They must
  // be in place before the level is set and the scene is built.
  eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
  eng::Prefs::get().setInt("VLQLevel", level + 1);
  eng::analytics::reset();
  eng::random::seed(seed);
  applySeedToDefaultWay(seed);
  // A static value outlives the World, and one worker plays many runs, so the year is put back
  // before each scene.
  Velquin::Data::Config::curYear = 2021;
  eng::screen::setSize(540, 960);

  eng::World world;
  std::string error;
  content::SceneOptions so;
  so.screenshotKeys = false;
  if (!content::buildScene(world, error, so)) return run;

  devtools::AutoPlayOptions ao;
  ao.skill = devtools::Skill::HumanLike;
  ao.way = devtools::WayChoice::Random;
  ao.seed = seed;
  ao.maxClaims = 1;
  devtools::AutoPlayer player(ao);

  std::vector<Velquin::Behaviour::ObjectBehaviour*> found;
  std::vector<const eng::Collider*> traps;
  std::vector<float> closest;
  const eng::Collider* body = nullptr;
  int walkFrames = 0;
  // VELQUIN_TRACE: the ride's steering, five times a second (run with --jobs 1).
  const bool trace = std::getenv("VELQUIN_TRACE") != nullptr;
  for (int frame = 0; frame < kMaxFrames; ++frame) {
    player.beforeFrame(world);
    world.step(kStep);
    auto* gm = M::GameManager::Instance();
    const PlayState state = M::PlayStateManager::Instance()->curState();
    if (state == PlayState::Walk) {
      // The traps are collected once, on the first walking frame, from the children of the track
      // the follower rides on. closest has one entry per trap, in the same order; 1e9 means not
      // measured, and the last loop leaves such entries out.
      if (walkFrames++ == 0) {
        eng::TrackFollower* f = gm->follower();
        if (f && f->spline()) f->spline()->object().getAllInChildren(found, false);
        for (auto* ob : found)
          if (ob->type == ItemType::Trap)
            if (auto* c = ob->object().get<eng::Collider>()) traps.push_back(c);
        closest.assign(traps.size(), 1e9f);
        body = gm->runner() ? gm->runner()->object().get<eng::Collider>() : nullptr;
      }
      if (trace && frame % 6 == 0)
        std::fprintf(stderr, "trace level %d seed %u: at %.1f x %.2f steering for %.2f\n",
                     level + 1, seedIndex, gm->follower()->distance(),
                     gm->runner()->object().localPosition().x, player.steerTarget());
      // Keeps the smallest clearance per trap over the whole walk. If three traps end at -0.1, 0.4
      // and 0.25, the first was touched and is skipped, and the run's closest pass is 0.25.
      if (body)
        for (size_t i = 0; i < traps.size(); ++i)
          closest[i] = std::min(closest[i], clearance(*body, *traps[i]));
      continue;
    }
    // Until the first walking frame there is no run to judge, so other states are passed over
    // while the player works through the start.
    if (walkFrames == 0) continue;
    run.way = uint8_t(gm->chooseWay());
    // Only walking frames count, so the fight is left out: 1800 of them make 30 seconds.
    run.seconds = float(walkFrames) * kStep;
    if (state == PlayState::Fail) {
      const eng::TrackFollower* f = gm->follower();
      // A loss before 0.97 of the track happened on the ride and is put down to a trap; a loss
      // from there on counts as the wrong year. Without a follower the cause is 2 and the place 0.
      run.cause = f && f->relativePosition() < 0.97f ? 1 : 2;
      run.lostAt = f ? f->distance() : 0.f;
      break;
    }
    if (state == PlayState::AfterBattle || state == PlayState::Win) {
      // The boss has fallen: the coins it flies to are the run's win.
      run.cause = 0;
      // The record holds the coins in 16 bits, so a run's count has to stay below 32768.
      run.coins = int16_t(M::BattleManager::Instance()->HitCoin);
      break;
    }
  }
  // The closest pass: the nearest the runner came to a trap that it did not touch.
  for (float c : closest)
    if (c >= 0.f && c < 1e8f && (run.closestPass < 0.f || c < run.closestPass)) run.closestPass = c;
  return run;
}

// Returns 0 on success and 1 after a message on stderr. `out` may be null and is filled only on
// success.
int runPlaytest(const PlaytestOptions& o, PlaytestReport* out) {
  const auto t0 = std::chrono::steady_clock::now();
  // The content, checked once here: its faults show as error lines, as when the game starts.
  std::vector<std::string> names, files;
  // The block below ends the trial World before any worker is forked; only the names, files and
  // game description are kept from it.
  content::GameDesc game;
  {
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    eng::screen::setSize(540, 960);
    // The console stays off while the scene is built, and the captured lines are then filtered, so
    // only errors reach the user.
    eng::log::setConsoleEnabled(false);
    eng::LogCapture errors(false);
    eng::World world;
    std::string error;
    content::SceneOptions so;
    so.screenshotKeys = false;
    auto scene = content::buildScene(world, error, so);
    eng::log::setConsoleEnabled(true);
    for (const auto& f : errors.lines())
      if (f.level == eng::LogLevel::Error) std::fprintf(stderr, "velquin: %s\n", f.text.c_str());
    if (!scene) {
      std::fprintf(stderr, "velquin: the game cannot start: %s\n", error.c_str());
      return 1;
    }
    names = scene->levelNames;
    files = scene->levelFiles;
    game = scene->game;
  }
  // Checked before the runs, so an unusable folder is reported at once and not after all the
  // playing.
  if (!o.reportDir.empty()) {
    std::string error;
    if (!prepareReportDir(o.reportDir, error)) {
      std::fprintf(stderr, "velquin: --report: %s\n", error.c_str());
      return 1;
    }
  }

  const int levels = int(names.size());
  const int total = levels * o.seeds;
  // More workers than runs would have nothing to do: 3 levels with 2 seeds use at most 6. The
  // inner max keeps the upper bound at 1 or more when there are no runs, as clamp needs bounds in
  // order.
  const int jobs = std::clamp(o.jobs > 0 ? o.jobs : usableCores(), 1, std::max(1, total));
  // fork copies unwritten stdio buffers, so text still waiting here could be printed again by a
  // worker.
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<Reader> readers;
  for (int j = 0; j < jobs; ++j) {
    int fds[2];
    if (pipe(fds) != 0) {
      std::perror("velquin: pipe");
      return 1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("velquin: fork");
      return 1;
    }
    if (pid == 0) {
      close(fds[0]);
      // The worker inherits the read ends of the earlier pipes; closing them leaves the parent as
      // their only reader.
      for (const Reader& r : readers) close(r.fd);
      eng::log::setConsoleEnabled(false);
      // Runs interleave the levels, so every level's figures fill in at the same pace.
      for (int i = j; i < total; i += jobs) {
        // The level changes fastest: with 3 levels, run 7 is level 1 with seed index 2. With 4
        // workers, worker 1 plays runs 1, 5, 9 and so on.
        const PlaytestRun run = playOneRun(i % levels, uint32_t(i / levels));
        // The record is sent as its bare bytes. Both ends are the same program, so the layout
        // matches, but PlaytestRun must stay trivially copyable, with no strings, vectors or
        // pointers.
        const char* p = reinterpret_cast<const char*>(&run);
        size_t left = sizeof run;
        while (left > 0) {
          // write may take only part of the record, so the loop goes on from where it stopped. The
          // exit code 3 makes the parent's check of the workers fail.
          const ssize_t n = write(fds[1], p, left);
          if (n <= 0) _exit(3);
          p += n;
          left -= size_t(n);
        }
      }
      close(fds[1]);
      // _exit ends the worker without running the exit handlers or flushing the stdio buffers it
      // got from the parent.
      _exit(0);
    }
    // The parent must give up its write end, or read would never report the end of the pipe and
    // the loop below would not finish. Doing it before the next fork also keeps later workers from
    // inheriting it.
    close(fds[1]);
    readers.push_back({fds[0], pid, {}});
  }

  std::vector<PlaytestRun> runs;
  runs.reserve(size_t(total));
  // Set one second back so that the first progress line is not held up by the 200 ms limit.
  auto lastShown = t0 - std::chrono::seconds(1);
  // On a terminal one line is rewritten in place; in a file or pipe a new line appears only when
  // another tenth of the runs is done.
  const bool tty = isatty(2);
  int lastDecile = -1;
  auto showProgress = [&](bool last) {
    if (!o.progress) return;
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - t0).count();
    const int done = int(runs.size());
    if (tty) {
      if (!last && now - lastShown < std::chrono::milliseconds(200)) return;
      lastShown = now;
      std::fprintf(
          stderr,
          "\rvelquin: playtest %d/%d runs (%d %%), %d levels x %d seeds, %d workers, %.1f s%s",
          done, total, total ? done * 100 / total : 100, levels, o.seeds, jobs, s,
          last ? "\n" : "");
    } else {
      // 37 of 150 runs give 2. The final call prints nothing more if the last tenth was already
      // shown.
      const int decile = total ? done * 10 / total : 10;
      if (decile == lastDecile) return;
      lastDecile = decile;
      std::fprintf(stderr, "velquin: playtest %d/%d runs (%d %%), %.1f s\n", done, total,
                   total ? done * 100 / total : 100, s);
    }
  };
  showProgress(false);
  size_t open = readers.size();
  std::vector<pollfd> pfds;
  while (open > 0) {
    pfds.clear();
    for (const Reader& r : readers)
      if (r.fd >= 0) pfds.push_back({r.fd, POLLIN, 0});
    // The timeout lets the elapsed time move on while no run finishes. A failed call, for example
    // one interrupted by a signal, is tried again.
    if (poll(pfds.data(), pfds.size(), 250) < 0) continue;
    for (const pollfd& p : pfds) {
      // A hang-up is handled by reading too: data still in the pipe comes first, and only then
      // does read return 0.
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Reader& r = *std::find_if(readers.begin(), readers.end(),
                                [&](const Reader& x) { return x.fd == p.fd; });
      char buf[4096];
      const ssize_t n = read(r.fd, buf, sizeof buf);
      if (n <= 0) {
        close(r.fd);
        // With -1 the reader is left out of the next poll list, and a reused descriptor number
        // cannot match it.
        r.fd = -1;
        --open;
        continue;
      }
      r.buffer.append(buf, size_t(n));
      // Reads do not stop at record borders: one may bring several records or end inside one, and
      // the rest waits for the next read. memcpy is used because the buffer's bytes need not be
      // aligned for the struct.
      while (r.buffer.size() >= sizeof(PlaytestRun)) {
        PlaytestRun run;
        std::memcpy(&run, r.buffer.data(), sizeof run);
        r.buffer.erase(0, sizeof run);
        runs.push_back(run);
      }
    }
    showProgress(false);
  }
  bool workersOk = true;
  // Collects every worker's exit status, which also frees its process entry. The pipes are closed
  // by now, so the workers are done or about to end.
  for (const Reader& r : readers) {
    int status = 0;
    waitpid(r.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) workersOk = false;
  }
  showProgress(true);
  // A report on part of the runs would have skewed figures, so a bad exit status or a missing
  // record gives up the whole report.
  if (!workersOk || int(runs.size()) != total) {
    std::fprintf(stderr, "velquin: a playtest worker stopped early: %zu of %d runs played\n",
                 runs.size(), total);
    return 1;
  }

  PlaytestReport report;
  report.seeds = o.seeds;
  report.jobs = jobs;
  // Records arrive in whatever order the workers finish them, so each level picks out its own by
  // the level number.
  for (int l = 0; l < levels; ++l) {
    PlaytestLevel lv;
    lv.name = names[size_t(l)];
    lv.file = files[size_t(l)];
    std::string err;
    // A track 100 units long gives 100 * 0.95 / 3, about 31.7 seconds. If the level does not load,
    // the time keeps its default.
    if (auto d = content::loadLevel(lv.file, err)) {
      eng::World w;
      // The ride runs from relative position 0.02 to 0.97 at 3 units per second.
      lv.trackSeconds = w.create("Track")->add<eng::TrackSpline>(d->track)->length() * 0.95 / 3.0;
    }
    std::vector<double> coins, passes;
    double seconds = 0.0;
    for (const PlaytestRun& r : runs) {
      if (r.level != l) continue;
      ++lv.runs;
      seconds += r.seconds;
      if (r.cause == 0) {
        ++lv.wins;
        coins.push_back(r.coins);
      } else if (r.cause == 1) {
        ++lv.trapLosses;
      } else if (r.cause == 2) {
        ++lv.yearLosses;
      } else {
        ++lv.unfinished;
      }
      if (r.closestPass >= 0.f) passes.push_back(r.closestPass);
      if (r.cause == 1) {
        // Losses on a trap, gathered by the metre of track where they happened.
        const int at = int(std::lround(r.lostAt));
        // A loss joins the first spot at most one metre away, and the spot keeps the metre of its
        // first loss: after one at 40, a loss at 41 counts there, while one at 42 opens a new
        // spot.
        auto it = std::find_if(lv.trapSpots.begin(), lv.trapSpots.end(),
                               [&](const auto& s) { return std::abs(s.first - at) <= 1; });
        if (it == lv.trapSpots.end())
          lv.trapSpots.push_back({at, 1});
        else
          ++it->second;
      }
    }
    // The worst spots come first, as the Markdown shows only the first four.
    std::sort(lv.trapSpots.begin(), lv.trapSpots.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    // The spread divides by the number of wins, not by one less: 10 and 20 coins give a mean of 15
    // and a spread of 5. A single win gives 0.
    if (!coins.empty()) {
      for (double c : coins) lv.coinMean += c;
      lv.coinMean /= double(coins.size());
      for (double c : coins) lv.coinSpread += (c - lv.coinMean) * (c - lv.coinMean);
      lv.coinSpread = std::sqrt(lv.coinSpread / double(coins.size()));
    }
    if (!passes.empty()) {
      std::sort(passes.begin(), passes.end());
      lv.closestPass = passes.front();
      // For an even count this is the upper of the two middle values: of four passes, the third.
      lv.closestPassMedian = passes[passes.size() / 2];
    }
    // Takes in every run of the level, lost and unfinished ones too, unlike the coins.
    lv.runSeconds = lv.runs ? seconds / lv.runs : 0.0;
    report.levels.push_back(lv);
  }
  // Taken before the maps are drawn, so the time covers the check of the content, the runs and the
  // sums.
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  if (o.reportDir.empty()) {
    std::printf("%s", reportMarkdown(report, "").c_str());
  } else {
    // Maps are an extra: if they are switched off or fail, the report is still written, just
    // without their section.
    const bool maps = o.maps && writeMaps(game, files, names, o.reportDir);
    std::string error;
    const fs::path dir(o.reportDir);
    // The chain stops at the first failure, with its message in `error`. The marker goes last,
    // after both report files.
    if (!writeFile(dir / kMarkdown, reportMarkdown(report, maps ? kMapDir : ""), error) ||
        !writeFile(dir / kCsv, reportCsv(report), error) ||
        !writeFile(dir / kMarker,
                   "A playtest report written by velquin --playtest: playtest.md, playtest.csv"
                   " and maps/*.png. Writing another report here replaces those files.\n",
                   error)) {
      std::fprintf(stderr, "velquin: %s\n", error.c_str());
      return 1;
    }
    std::error_code ec;
    std::printf("velquin: playtest report in %s (%s, %s%s)\n",
                fs::absolute(dir, ec).string().c_str(), kMarkdown, kCsv, maps ? ", maps" : "");
  }
  // Moves the report away, so nothing may read it after this.
  if (out) *out = std::move(report);
  return 0;
}

// Builds the text only and writes no file. An empty mapDir leaves the Maps section out.
std::string reportMarkdown(const PlaytestReport& r, const std::string& mapDir) {
  std::ostringstream md;
  md << "# Playtest: " << r.levels.size() << " levels x " << r.seeds
     << " runs by the human-like player\n\n"
     << "Each run is a level's first run from a fresh start, with its own seed and a way drawn "
        "per run. Coins are over the won runs (mean and standard deviation); the closest pass is "
        "the nearest the runner came to a trap it did not touch (smallest over all runs, and the "
        "median of each run's nearest); run is the mean time from the start tap to the end of "
        "the ride or the loss. Played in "
     << fixed(r.wallSeconds, 1) << " s by " << r.jobs << " workers.\n\n"
     << "| # | level | win | coins | lost on a trap | lost on the wrong year | closest pass | "
        "run |\n"
     << "| ---: | --- | ---: | ---: | ---: | ---: | ---: | ---: |\n";
  for (size_t i = 0; i < r.levels.size(); ++i) {
    const PlaytestLevel& l = r.levels[i];
    // Values that were never measured show as "-": coins without a win, and a closest pass that is
    // still negative. Unfinished runs have no column, so the win and loss shares may add up to
    // less than 100 %; the CSV lists them.
    md << "| " << i + 1 << " | " << l.name << " | " << percent(l.wins, l.runs) << " | "
       << (l.wins ? fixed(l.coinMean, 1) + " ± " + fixed(l.coinSpread, 1) : std::string("-"))
       << " | " << percent(l.trapLosses, l.runs) << " | " << percent(l.yearLosses, l.runs) << " | "
       << (l.closestPass >= 0
               ? fixed(l.closestPass, 2) + " (median " + fixed(l.closestPassMedian, 2) + ")"
               : std::string("-"))
       << " | " << fixed(l.runSeconds, 1) << " s |\n";
  }
  // The heading is printed only when at least one level has a spot to list under it.
  bool anySpots = false;
  for (const PlaytestLevel& l : r.levels) anySpots = anySpots || !l.trapSpots.empty();
  if (anySpots) {
    md << "\nWhere the runs were lost on a trap (metres from the start of the track, runs):\n\n";
    for (size_t i = 0; i < r.levels.size(); ++i) {
      const PlaytestLevel& l = r.levels[i];
      if (l.trapSpots.empty()) continue;
      md << "- " << i + 1 << ". " << l.name << ":";
      for (size_t k = 0; k < l.trapSpots.size() && k < 4; ++k)
        md << (k ? "," : "") << " " << l.trapSpots[k].first << " m (" << l.trapSpots[k].second
           << ")";
      md << "\n";
    }
  }
  if (!mapDir.empty()) {
    md << "\n## Maps\n\nSeen from above, the track starts at the bottom (green bar) and its end "
          "is the white bar. Gates are the wide bars with their points (blue future, amber "
          "ancient; brighter is more points); the row signs are shown as laid for the future "
          "way (blue: the way's signs, amber: the other era's); traps are red (a dark core for a "
          "saw, a pale one for spikes).\n";
    // mapFile starts its path with kMapDir, and only that prefix is swapped for mapDir:
    // "maps/01_x.png" with "img" becomes "img/01_x.png".
    for (size_t i = 0; i < r.levels.size(); ++i)
      md << "\n### " << i + 1 << ". " << r.levels[i].name << "\n\n![" << r.levels[i].name << "]("
         << mapFile(i, r.levels[i].name).replace(0, std::string(kMapDir).size(), mapDir) << ")\n";
  }
  return md.str();
}

// One row per level for use by other programs. Unlike in the Markdown, values that were never
// measured stay as plain numbers, so a negative closest pass means none. The order of the fields
// must follow the header.
std::string reportCsv(const PlaytestReport& r) {
  std::ostringstream csv;
  csv << "level,name,file,runs,wins,win_rate,coins_mean,coins_spread,trap_losses,"
         "wrong_year_losses,unfinished,closest_pass,closest_pass_median,run_seconds,"
         "track_seconds,trap_loss_spots\n";
  for (size_t i = 0; i < r.levels.size(); ++i) {
    const PlaytestLevel& l = r.levels[i];
    csv << i + 1 << "," << l.name << "," << l.file << "," << l.runs << "," << l.wins << ","
        << fixed(l.winRate(), 4) << "," << fixed(l.coinMean, 2) << "," << fixed(l.coinSpread, 2)
        << "," << l.trapLosses << "," << l.yearLosses << "," << l.unfinished << ","
        << fixed(l.closestPass, 3) << "," << fixed(l.closestPassMedian, 3) << ","
        << fixed(l.runSeconds, 2) << "," << fixed(l.trackSeconds, 2) << ",";
    // All spots go into one field, joined by semicolons so that no comma splits it: "40:3;57:1" is
    // three losses at 40 m and one at 57 m.
    for (size_t k = 0; k < l.trapSpots.size(); ++k)
      csv << (k ? ";" : "") << l.trapSpots[k].first << ":" << l.trapSpots[k].second;
    csv << "\n";
  }
  return csv.str();
}

}  // namespace app

#endif  // __EMSCRIPTEN__
