// Recorded input: the text format, and a recorded run replayed into a fresh game.
#include <gtest/gtest.h>

#include <optional>

#include "engine/input/recording.h"
#include "tests/e2e/play_harness.h"

namespace e2e {
namespace {

// Builds one recording with awkward values, checks parts of its text, then parses it back and
// compares every field. The seed is the largest 64-bit value, 2^64 - 1, which a detour through a
// signed integer or a double would change.
TEST(Recording, TextFormRoundTripsEventsSeedAndValuesExactly) {
  eng::Recording rec;
  rec.seed = 18446744073709551615ull;
  rec.values["way"] = "Ancient";
  using T = eng::InputEvent::Type;
  // 1/3 has no finite binary or decimal form, so it survives only if enough digits are written.
  // Frame 4 holds two events whose order must be kept, and the last two entries use different keys
  // so that a fixed key name would show.
  rec.events = {{3, {T::PointerDown, 270.5f, 0.1f, eng::Key::Space}},
                {4, {T::PointerMove, 1.f / 3.f, 960.f, eng::Key::Space}},
                {4, {T::PointerUp, 1.f / 3.f, 960.f, eng::Key::Space}},
                {9, {T::KeyDown, 0.f, 0.f, eng::Key::Space}},
                {10, {T::KeyUp, 0.f, 0.f, eng::Key::P}}};
  // Frame 4 has a size, two events and a step at once, which exercises the merge order; frame 12
  // has a step alone, after the last event.
  rec.steps = {{4, 0.021f}, {12, 0.1f}};  // a window's real steps
  // A canvas that takes its size at the first step, then shrinks at a frame with no events.
  rec.sizes = {{1, {1080, 1920}}, {4, {1080, 1800}}, {11, {1, 8192}}};
  const std::string text = rec.serialise();
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "velquin-input 1 seed=18446744073709551615 way=Ancient");
  // Merged by frame: a frame's size before its events, its step after them.
  EXPECT_NE(text.find("\n1 size 1080x1920\n3 down 270.5 0.1\n4 size 1080x1800\n4 move "),
            std::string::npos)
      << text;
  // The leading " up" ends the key line of frame 10, since a pointer's up line ends in
  // coordinates. Frames 11 and 12 have no events and must still be written.
  EXPECT_NE(text.find(" up\n11 size 1x8192\n12 dt 0.1\n"), std::string::npos) << text;
  std::string err;
  auto back = eng::Recording::parse(text, err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(back->seed, rec.seed);
  EXPECT_EQ(back->values, rec.values);
  EXPECT_EQ(back->steps, rec.steps);
  EXPECT_EQ(back->sizes, rec.sizes);
  EXPECT_NE(text.find("\n4 dt 0.021\n"), std::string::npos) << text;
  // Fatal on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(back->events.size(), rec.events.size());
  for (size_t i = 0; i < rec.events.size(); ++i) {
    EXPECT_EQ(back->events[i].frame, rec.events[i].frame);
    EXPECT_EQ(back->events[i].event.type, rec.events[i].event.type);
    EXPECT_EQ(back->events[i].event.x, rec.events[i].event.x);  // bit-exact floats
    EXPECT_EQ(back->events[i].event.y, rec.events[i].event.y);
    EXPECT_EQ(back->events[i].event.key, rec.events[i].event.key);
  }
}

TEST(Recording, DamagedTextIsRejectedWithTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1: empty recording"},
      {"hello\n", "line 1: not an input recording"},
      {"velquin-input 2 seed=1\n", "line 1: unsupported recording version 2"},
      {"velquin-input 1 way=Future\n", "line 1: the first line has no seed"},
      {"velquin-input 1 seed=x\n", "line 1: seed is not a whole number"},
      {"velquin-input 1 seed=1\n5 down 1\n", "line 2: expected '<frame> down <x> <y>'"},
      {"velquin-input 1 seed=1\n5 key Banana down\n", "line 2: unknown key 'Banana'"},
      {"velquin-input 1 seed=1\n5 jump\n", "line 2: unknown event 'jump'"},
      {"velquin-input 1 seed=1\n5 up 1 2\n4 up 1 2\n", "line 3: frames go backwards"},
      {"velquin-input 1 seed=1\n5 dt -1\n", "line 2: expected '<frame> dt <seconds>'"},
      {"velquin-input 1 seed=1\n18446744073709551615 up 1 2\n",
       "line 2: frame 18446744073709551615 is beyond"},
      {"velquin-input 1 seed=1\n5 down nan 2\n", "line 2: expected '<frame> down <x> <y>'"},
      {"velquin-input 1 seed=1\n5 move 1 inf\n", "line 2: expected '<frame> move <x> <y>'"},
      {"velquin-input 1 seed=1\n5 size 1080\n", "line 2: expected '<frame> size <width>x<height>'"},
      {"velquin-input 1 seed=1\n5 size 0x10\n", "line 2: expected '<frame> size"},
      {"velquin-input 1 seed=1\n5 size 8193x10\n", "line 2: expected '<frame> size"},
      {"velquin-input 1 seed=1\n5 size 10x-1\n", "line 2: expected '<frame> size"},
      {"velquin-input 1 seed=1\n5 size 1x2 3\n", "line 2: expected '<frame> size"},
      {"velquin-input 1 seed=1\n5 size 1x2\n5 size 3x4\n", "line 3: two sizes for one frame"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(eng::Recording::parse(c.text, err)) << c.text;
    EXPECT_EQ(err.rfind(c.error, 0), 0u) << "got: " << err;
  }
}

// The last event is on frame 31. A header of 500 is used as it stands, 100000 is cut to 31 +
// kTailFrames and reported as bounded, and 432001 is refused outright.
TEST(Recording, AReplayRunsNoFurtherThanItsLastLinePlusAMarginAndAnAbsurdLengthIsAnError) {
  // The leading newline ends the header line, so the frames value can be inserted before it.
  const std::string events = "\n30 down 1 2\n31 up 1 2\n";
  const struct {
    const char* frames;  // the header's value, or null for none
    std::optional<uint64_t> runs;
    bool bounded;
  } cases[] = {
      {nullptr, 31 + eng::Recording::kDefaultTailFrames, false},
      {"500", 500, false},
      {"100000", 31 + eng::Recording::kTailFrames, true},
      {"18446744073709551615", std::nullopt, false},
      {"432001", std::nullopt, false},
      {"12abc", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames ? c.frames : "(none)");
    std::string err;
    const auto rec =
        eng::Recording::parse(std::string("velquin-input 1 seed=1") +
                                  (c.frames ? std::string(" frames=") + c.frames : "") + events,
                              err);
    // Even "12abc" gets through parse; the frames value is judged only by replayFrames.
    ASSERT_TRUE(rec) << err;
    bool bounded = false;
    const auto runs = rec->replayFrames(err, &bounded);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(bounded, c.bounded);
    if (!c.runs) {
      // Adding c.frames to a string needs a non-null pointer, which holds because the one null
      // case expects a frame count. A new null case expecting an error would break this.
      EXPECT_NE(err.find(std::string("frames=") + c.frames), std::string::npos) << err;
    }
  }
}

// Shows that a press or release is visible for exactly one frame: the pointer goes down on 2 and
// up on 3, and frame 4 reports neither.
TEST(Recording, ReplayFeedsEachEventIntoItsOwnFrame) {
  eng::Recording rec;
  using T = eng::InputEvent::Type;
  rec.events = {{2, {T::PointerDown, 10.f, 20.f, eng::Key::Space}},
                {3, {T::PointerUp, 10.f, 20.f, eng::Key::Space}},
                {5, {T::KeyDown, 0.f, 0.f, eng::Key::Space}}};
  eng::World w;
  eng::InputReplayer replay(rec);
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    // Input goes in before the step and is asked for by the number the step is about to reach: on
    // the first pass frame() is 0, so frame 1 is fed. Passing frame() itself would deliver each
    // event one frame late.
    replay.feedFrame(w.input(), w.frame() + 1);
    w.step(1.f / 60.f);
    const auto& in = w.input();
    std::string s = std::to_string(w.frame()) + ":";
    if (in.pointerPressed()) s += "pressed";
    if (in.pointerReleased()) s += "released";
    if (in.keyPressed(eng::Key::Space)) s += "space";
    seen.push_back(s);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"1:", "2:pressed", "3:released", "4:", "5:space", "6:"}));
  EXPECT_TRUE(replay.finished());
  // Steps: the recorded ones where given, the fixed 1/60 s elsewhere.
  eng::Recording timed;
  timed.steps = {{2, 0.05f}};
  timed.sizes = {{2, {300, 600}}, {5, {200, 400}}};
  eng::InputReplayer steps(timed);
  EXPECT_EQ(steps.stepFor(1), 1.f / 60.f);
  EXPECT_EQ(steps.stepFor(2), 0.05f);
  EXPECT_EQ(steps.stepFor(3), 1.f / 60.f);
  // Sizes: only where the recording changed it.
  EXPECT_EQ(steps.sizeFor(1), std::nullopt);
  EXPECT_EQ(steps.sizeFor(2), (eng::ScreenSize{300, 600}));
  EXPECT_EQ(steps.sizeFor(3), std::nullopt);
  EXPECT_EQ(steps.sizeFor(5), (eng::ScreenSize{200, 400}));
}

// Plays a level with the automatic player, turns the recording into text and back, and plays that
// in a second harness. Equal logs, frame counts and saved values show that the text holds all the
// input the run depended on.
TEST(Replay, ARecordedLevelReplaysToTheSameLogAndSavedValues) {
  PlayConfig cfg;
  cfg.seed = 11;
  cfg.way = devtools::WayChoice::Random;
  cfg.record = true;
  PlayResult first;
  std::string text;
  {
    PlayHarness h(cfg);
    first = h.run();
    ASSERT_TRUE(first.finished);
    // Copied to a string inside the scope, since recording() points into the harness, which is
    // destroyed before the second one is built.
    text = h.recording()->serialise();
  }
  std::string err;
  auto rec = eng::Recording::parse(text, err);
  ASSERT_TRUE(rec) << err;
  EXPECT_EQ(rec->seed, 11u);
  // Keeps the comparison from passing on a nearly empty recording.
  EXPECT_GT(rec->events.size(), 50u);

  PlayConfig again;
  // The seed in this configuration stays at its default of 7; only the recording carries 11 into
  // the second play.
  again.replay = *rec;
  // The default way is set apart from the replay, so it is copied to keep both plays alike if the
  // first one's is changed.
  again.defaultWay = cfg.defaultWay;
  PlayHarness h2(again);
  const PlayResult second = h2.run();
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(second.log, first.log);
  EXPECT_EQ(second.vlqLevel, first.vlqLevel);
  EXPECT_EQ(second.vlqCoin, first.vlqCoin);
  // Fixed expectations, so two plays that both got nowhere can't pass as equal: the store starts
  // at level 1 and one claimed level makes it 2.
  EXPECT_EQ(second.vlqLevel, 2);
  EXPECT_GT(second.vlqCoin, 0);
}

}  // namespace
}  // namespace e2e
