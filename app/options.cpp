/*
 * Turns the command-line words into an Options value, or into an error message and no value. The
 * words are read from left to right, and a flag that takes a value also consumes the word after
 * it. Each value is checked as it is read, while conflicts between flags are checked after the
 * loop, so the order of flags does not matter there. Help flags are not known here, because main
 * answers them before it calls parseOptions.
 */
#include "app/options.h"

#include <charconv>

namespace app {
namespace {

// Succeeds only if the whole text is a number: "12a" stops at the "a" and fails, and so do an
// empty string, a leading space or plus sign, and a value too large for int. On failure out may
// already have changed ("12a" leaves 12), so callers must not use it.
bool parseInt(const std::string& s, int& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e;
}

// Splits at the first lower-case x: "540x960" gives 540 and 960, while "540x960x2" fails because
// "960x2" is not a whole number. Both sides must lie between 1 and 8192.
bool parseSize(const std::string& s, int& w, int& h) {
  const size_t x = s.find('x');
  if (x == std::string::npos) return false;
  return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w > 0 && h > 0 &&
         w <= 8192 && h <= 8192;
}

}  // namespace

// main prints this for help and after a bad command line. Nothing ties the text to parseOptions,
// so a new or changed flag has to be edited in both places.
std::string usage() {
  return "usage: velquin [--window | --headless] [--frames N] [--size WxH] [--screenshot PATH]\n"
         "               [--autoplay] [--levels N] [--way future|ancient|random] [--lose]\n"
         "               [--seed S] [--screenshots DIR] [--prefs FILE]\n"
         "               [--record FILE] [--replay FILE] [--log CATEGORIES]\n"
         "               [--audio-wav FILE]\n"
         "       velquin --playtest [--seeds N] [--report DIR] [--jobs N]\n"
         "  (no flags)      a window where there is a display; otherwise one level headless with\n"
         "                  the automatic player, screenshots into ./screenshots\n"
         "  --autoplay      the automatic player plays --levels levels (default 1), taking the\n"
         "                  --way asked (random: drawn per run); --lose loses each level's first\n"
         "                  run (a trap or the wrong sign), retries and wins it\n"
         "  --seed S        the random source's seed (a seeded run is reproducible)\n"
         "  --screenshots   title, mid-run, battle, failed (with --lose) and completed pictures\n"
         "  --record FILE   every input event as frame-stamped lines (the seed in the first)\n"
         "  --replay FILE   plays a recording back headless, to the same log and saved values\n"
         "  --playtest      every level played --seeds times (default 50) by the human-like\n"
         "                  automatic player, headless, on --jobs worker processes (default one\n"
         "                  per core): win rate, coins, losses by trap and by wrong year, closest\n"
         "                  pass to a trap, run time; --report DIR writes it as Markdown and CSV\n"
         "                  with a map of each level (an empty or new folder, or an earlier "
         "report)\n"
         "  --log LIST      console lines of these categories only: game, engine, render,\n"
         "                  platform or all, comma-separated (errors always show)\n"
         "  --audio-wav FILE  the game's sound mix as a WAV file (in place of the speakers), and\n"
         "                  FILE.cues listing what played when\n"
         "  --prefs FILE    the preference file (default $VELQUIN_PREFS or the user's data "
         "folder)\n";
}

// Stops at the first problem and returns nullopt with error set, so a half-filled Options never
// reaches the caller. When a flag is repeated, the later value replaces the earlier one.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    // Bound before value() moves i on, so messages built after that still name the flag and not
    // its value.
    const std::string& a = args[i];
    // Takes the next word whatever it looks like. In "--frames -5" the -5 is therefore read as the
    // value and refused by the range check, not reported as missing. Moving i here keeps the loop
    // from reading the value as a flag.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) {
        error = "missing value after " + a;
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--lose") {
      o.lose = true;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      // Zero is allowed, but negative counts are refused because the rest of the program reads a
      // negative frames as no count given.
      if (!parseInt(v, o.frames) || o.frames < 0) {
        error = "--frames takes a whole number of frames, got '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--levels") {
      if (!value(v)) return std::nullopt;
      if (!parseInt(v, o.levels) || o.levels < 1) {
        error = "--levels takes a whole number from 1, got '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      if (!parseSize(v, o.width, o.height)) {
        error = "--size takes WxH in pixels (e.g. 540x960), got '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--way") {
      if (!value(o.way)) return std::nullopt;
      // The value is already stored in o.way at this point, which does no harm because o is
      // discarded on failure.
      if (o.way != "future" && o.way != "ancient" && o.way != "random") {
        error = "--way takes future, ancient or random, got '" + o.way + "'";
        return std::nullopt;
      }
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      // Read as unsigned, so the full 64-bit range is accepted, while "-1" and anything above it
      // are refused.
      unsigned long long s = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
      if (ec != std::errc() || p != v.data() + v.size()) {
        error = "--seed takes a whole number, got '" + v + "'";
        return std::nullopt;
      }
      // The seed is optional, so --seed 0 counts as a seed given and differs from leaving the flag
      // out.
      o.seed = s;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (a == "--screenshots") {
      if (!value(o.screenshotDir)) return std::nullopt;
    } else if (a == "--prefs") {
      if (!value(o.prefs)) return std::nullopt;
    } else if (a == "--record") {
#ifdef __EMSCRIPTEN__
      // The page has no files: it keeps the recording for window.velquin.recording().
      o.record = "page";
#else
      if (!value(o.record)) return std::nullopt;
#endif
    } else if (a == "--replay") {
      if (!value(o.replay)) return std::nullopt;
    } else if (a == "--audio-wav") {
      if (!value(o.audioWav)) return std::nullopt;
    } else if (a == "--playtest") {
      o.playtest = true;
    } else if (a == "--seeds" || a == "--jobs") {
      if (!value(v)) return std::nullopt;
      int n = 0;
      // One check serves both flags: 1 and 100000 pass, 0 and 100001 do not.
      if (!parseInt(v, n) || n < 1 || n > 100000) {
        error = a + " takes a whole number from 1, got '" + v + "'";
        return std::nullopt;
      }
      (a == "--seeds" ? o.seeds : o.jobs) = n;
    } else if (a == "--report") {
      if (!value(o.reportDir)) return std::nullopt;
    } else if (a == "--log") {
      // emplace creates the string inside the optional and value() fills it, so main can tell a
      // given --log from an absent one.
      if (!value(o.log.emplace())) return std::nullopt;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // Tested after the loop, so "--playtest --window" and "--window --playtest" are both refused.
  // --headless is left out of the test and may be given.
  if (o.playtest && (o.window || o.autoplay || !o.replay.empty() || !o.record.empty())) {
    error = "--playtest plays by itself and takes none of --window, --autoplay, --record, --replay";
    return std::nullopt;
  }
  if (o.headless && o.window) {
    error = "--headless and --window exclude each other";
    return std::nullopt;
  }
  return o;
}

}  // namespace app
