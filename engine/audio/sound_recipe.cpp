/*
 * Reads sound recipes from JSON and turns each one into normalised mono samples. parseSoundBank()
 * checks fields and work totals before a recipe reaches a Synthesis, which walks layers and their
 * pattern steps, lets renderHit() add each hit into one shared buffer, and finally scales the
 * buffer to the recipe's peak. Oscillator, filter and envelope state lives only within a hit,
 * while noise state runs on through a layer's hits. The position kept between run() calls is what
 * makes a sound made in pieces equal to one made in one go; until the final scaling the samples
 * are raw sums.
 */
#include "engine/audio/sound_recipe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace eng::audio {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kTailFade = 0.004f;  // seconds of fade at the end of every hit (no click)
constexpr float kMaxLength = 12.f;   // seconds per sound
constexpr size_t kMaxSounds = 64;
// Seconds of layer hits per sound, summed over every hit: bounds the start-up work of any bank.
constexpr float kMaxWork = 60.f;
constexpr float kMaxBankWork = 240.f;    // and over the whole bank
constexpr float kMaxBankLength = 120.f;  // seconds of samples kept for the whole bank

// ---- oscillators ------------------------------------------------------------------------------

constexpr int kTable = 1024;
// Holds one entry more than a full turn, so interpolation from the last entry can read its right
// neighbour without wrapping.
const std::array<float, kTable + 1>& sineTable() {
  static const auto table = [] {
    std::array<float, kTable + 1> t{};
    for (int i = 0; i <= kTable; ++i) t[size_t(i)] = std::sin(kTwoPi * float(i) / float(kTable));
    return t;
  }();
  return table;
}

// phase in 0..1
float sine(float phase) {
  // Phase must stay below 1. A phase of 0.3 gives x = 307.2, so the result lies a fifth of the way
  // from entry 307 to entry 308.
  const float x = phase * float(kTable);
  const int i = int(x);
  const float f = x - float(i);
  const auto& t = sineTable();
  return t[size_t(i)] + (t[size_t(i) + 1] - t[size_t(i)]) * f;
}

// The band-limiting step correction for a discontinuity at phase 0 (dt = phase step).
float polyBlep(float t, float dt) {
  // The correction runs from -1 just after the jump to +1 just before it and is 0 further than dt
  // away. With dt = 0.1, t = 0.05 gives -0.25 and t = 0.95 gives 0.25. Subtracting it from a saw
  // makes both sides of the drop meet at 0.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.f;
  }
  if (t > 1.f - dt) {
    t = (t - 1.f) / dt;
    return t * t + t + t + 1.f;
  }
  return 0.f;
}

// A xorshift generator. A state of 0 would stay 0 for good, which is why seedOf() replaces a zero
// hash by 1.
struct Noise {
  uint32_t state;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(int32_t(state)) * (1.f / 2147483648.f);
  }
};

// Hashes the name and then the layer index, so noise depends only on the recipe and layers of one
// sound are seeded differently.
uint32_t seedOf(std::string_view name, size_t layer) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  h = (h ^ uint32_t(layer + 1)) * 16777619u;
  return h ? h : 1u;
}

// One hit of `layer` added into `out` from sample `at` (wrapping when `wrap`).
// Returns the number of samples it worked out.
size_t renderHit(const Layer& layer, float freq, float to, float gain, int rate, Noise& noise,
                 std::vector<float>& out, size_t at, bool wrap) {
  const size_t n = size_t(std::lround(layer.length * float(rate)));
  if (n == 0 || out.empty()) return 0;
  const float fs = float(rate);
  // A per-sample factor whose n-th power is to / freq: going from 800 to 200 Hz in 2 samples gives
  // 0.5 per sample. Both frequencies must be positive for a sweep.
  const float ratio = to > 0.f ? std::pow(to / freq, 1.f / float(n)) : 1.f;
  // At least 1, because the attack divides by it; with no attack, just the first sample is
  // silenced.
  const size_t attackN = std::max<size_t>(1, size_t(layer.attack * fs));
  // At 22050 Hz this is 88 samples, but never more than half of a longer hit, so a very short hit
  // still gets a body before it fades.
  const size_t fadeN = std::max<size_t>(1, std::min(n / 2, size_t(kTailFade * fs)));
  // Multiplied in once per sample, this brings the envelope to about 0.37 after `decay` seconds.
  const float fall = layer.decay > 0.f ? std::exp(-1.f / (layer.decay * fs)) : 1.f;
  // A coefficient of 1 makes the low-pass follow its input, which stands for no filter; for the
  // high-pass 0 means off.
  const float lpA = layer.lowpass > 0.f ? 1.f - std::exp(-kTwoPi * layer.lowpass / fs) : 1.f;
  const float hpA = layer.highpass > 0.f ? 1.f - std::exp(-kTwoPi * layer.highpass / fs) : 0.f;
  const float vibStep = layer.vibratoRate / fs;
  float f = freq, phase = 0.f, vibPhase = 0.f, env = 1.f, lp = 0.f, hp = 0.f;
  for (size_t i = 0; i < n; ++i) {
    float fi = f;
    if (layer.vibratoDepth > 0.f) {
      // Depth is in semitones, so a depth of 12 swings the pitch between half and double.
      fi *= std::exp2(layer.vibratoDepth / 12.f * sine(vibPhase));
      vibPhase += vibStep;
      vibPhase -= std::floor(vibPhase);  // the step may exceed 1 (a fast vibrato)
    }
    // A pitch above half the output rate is held there. Note offsets can raise a frequency
    // 16-fold, so the cap is reachable from valid recipes.
    const float dt = std::min(fi / fs, 0.5f);
    float s = 0.f;
    switch (layer.wave) {
      case Wave::Sine:
        s = sine(phase);
        break;
      case Wave::Triangle:
        s = phase < 0.5f ? 4.f * phase - 1.f : 3.f - 4.f * phase;
        break;
      case Wave::Saw:
        s = 2.f * phase - 1.f - polyBlep(phase, dt);
        break;
      case Wave::Square: {
        // A square has two jumps: up at phase 0 and down at 0.5. Shifting the phase by half a turn
        // puts the second jump at 0, where polyBlep() expects it, and the minus sign is for its
        // downward direction.
        float p2 = phase + 0.5f;
        if (p2 >= 1.f) p2 -= 1.f;
        s = (phase < 0.5f ? 1.f : -1.f) + polyBlep(phase, dt) - polyBlep(p2, dt);
        break;
      }
      case Wave::Noise:
        s = noise.next();
        break;
    }
    lp += lpA * (s - lp);
    s = lp;
    // The high-pass is the signal minus its own low-passed copy, taken after the low-pass above.
    if (hpA > 0.f) {
      hp += hpA * (s - hp);
      s -= hp;
    }
    float e;
    // The decay starts only once the attack is over, so a long attack still reaches full level
    // before the fall begins.
    if (i < attackN) {
      e = float(i) / float(attackN);
    } else {
      e = env;
      env *= fall;
    }
    // Multiplies whatever the envelope gives, from 1 at the start of the fade to 1 / fadeN on the
    // last sample.
    if (i + fadeN >= n) e *= float(n - i) / float(fadeN);
    size_t k = at + i;
    // In a one-shot sound the rest of the hit is dropped at the buffer's end; in a loop it lands
    // on the start, possibly more than once round.
    if (k >= out.size()) {
      if (!wrap) break;
      k %= out.size();
    }
    out[k] += s * e * gain;
    phase += dt;  // dt is at most 0.5, so one wrap is enough
    if (phase >= 1.f) phase -= 1.f;
    f *= ratio;
  }
  return n;
}

// The last step counts even when it is a rest: four steps of 0.125 s with hits of 0.2 s end at
// 0.375 + 0.2 = 0.575 s after the start.
float endOf(const Layer& l) {
  const float steps = l.pattern.empty() ? 0.f : float(l.pattern.size() - 1) * l.step;
  return l.start + steps + l.length;
}

}  // namespace

// Copies the descriptive fields at once, so data() can be used before any sample exists. A length
// of 0 becomes the latest layer end, and either way it is cut to kMaxLength.
Synthesis::Synthesis(SoundRecipe recipe, int rate) : recipe_(std::move(recipe)) {
  out_.name = recipe_.name;
  out_.rate = rate;
  out_.loop = recipe_.loop;
  out_.voiceLimit = recipe_.voiceLimit;
  out_.volume = recipe_.volume;
  float length = recipe_.length;
  if (length <= 0.f)
    for (const Layer& l : recipe_.layers) length = std::max(length, endOf(l));
  length = std::min(length, kMaxLength);
  length_ = size_t(std::lround(length * float(rate)));
  finished_ = recipe_.layers.empty() && length_ == 0;
}

size_t Synthesis::run(size_t budget) {
  if (finished_) return 0;
  // The samples are made on the first call, so a job waiting in a queue costs no memory.
  if (out_.samples.size() != length_) out_.samples.assign(length_, 0.f);
  const int rate = out_.rate;
  size_t made = 0;
  while (layer_ < recipe_.layers.size()) {
    const Layer& l = recipe_.layers[layer_];
    // Set up once per layer, since run() may return in the middle of one; repeating this on
    // re-entry would restart its pattern, notes and noise.
    if (!layerStarted_) {
      noise_ = seedOf(recipe_.name, layer_);
      step_ = note_ = 0;
      layerStarted_ = true;
    }
    const size_t steps = l.pattern.empty() ? 1 : l.pattern.size();
    while (step_ < steps) {
      float at = l.start, gain = l.gain;
      if (!l.pattern.empty()) {
        const char c = l.pattern[step_];
        // A rest uses up a step but no note. With pattern "X.x" and notes 0 and 7, the third step
        // plays 7 at half gain.
        if (c != 'X' && c != 'x') {
          ++step_;
          continue;
        }
        at += float(step_) * l.step;
        if (c == 'x') gain *= 0.5f;
      }
      // Tested before the step advances, so the next call picks up this same hit. A hit already
      // begun is completed: with a budget of 1000 and hits of 4410 samples, one hit is made and
      // 4410 returned.
      if (made >= budget) return made;
      const float semis = l.notes.empty() ? 0.f : l.notes[note_ % l.notes.size()];
      // Scales both ends of the sweep, so its shape in semitones is the same for every note; 12
      // semitones give a factor of 2.
      const float k = std::exp2(semis / 12.f);
      const size_t from = size_t(std::lround(at * float(rate)));
      // Advanced before the skip below, or a hit starting past the end would be met again forever.
      ++step_;
      ++note_;
      if (from >= out_.samples.size() && !recipe_.loop) continue;
      // The state is copied in and written back after the hit, so successive noise hits differ
      // instead of repeating one burst.
      Noise noise{noise_};
      made += renderHit(l, l.freq * k, l.to * k, gain, rate, noise, out_.samples,
                        recipe_.loop ? from % std::max<size_t>(1, out_.samples.size()) : from,
                        recipe_.loop);
      noise_ = noise.state;
    }
    ++layer_;
    layerStarted_ = false;
  }
  // Needs every hit in place, hence last. It raises quiet sounds as well as lowering loud ones: a
  // peak of 1.4 with a recipe peak of 0.7 halves each sample. Silence is left alone to avoid
  // dividing by 0.
  const float peak = peakOf(out_);
  if (peak > 0.f) {
    const float k = recipe_.peak / peak;
    for (float& x : out_.samples) x *= k;
  }
  finished_ = true;
  return made;
}

// Moves the samples out, so the object should not be used for its data afterwards.
SoundData Synthesis::take() {
  run(SIZE_MAX);
  return std::move(out_);
}

SoundData synthesise(const SoundRecipe& recipe, int rate) { return Synthesis(recipe, rate).take(); }

uint64_t checksum(const SoundData& sound) {
  uint64_t h = 1469598103934665603ull;
  for (float s : sound.samples) {
    // Rounding to 16 bits hides most tiny float differences, and hashing the low byte first keeps
    // the result independent of the machine's byte order.
    const auto q = uint16_t(int16_t(std::lround(std::clamp(s, -1.f, 1.f) * 32767.f)));
    h = (h ^ (q & 0xff)) * 1099511628211ull;
    h = (h ^ (q >> 8)) * 1099511628211ull;
  }
  return h;
}

float peakOf(const SoundData& sound) {
  float p = 0.f;
  for (float s : sound.samples) p = std::max(p, std::abs(s));
  return p;
}

float rmsOf(const SoundData& sound) {
  if (sound.samples.empty()) return 0.f;
  double sum = 0.0;
  for (float s : sound.samples) sum += double(s) * double(s);
  return float(std::sqrt(sum / double(sound.samples.size())));
}

// The pointer refers into `sounds` and is invalid once that vector grows or is destroyed.
const SoundRecipe* SoundBank::find(std::string_view name) const {
  for (const SoundRecipe& r : sounds)
    if (r.name == name) return &r;
  return nullptr;
}

// ---- the data format --------------------------------------------------------------------------

namespace {

using nlohmann::json;

// Shares the caller's error text and prefixes messages with `where`, which is updated as parsing
// moves into a layer.
struct Reader {
  std::string& error;
  std::string where;

  bool fail(const std::string& field, const std::string& why) {
    // The first message is kept. Returning false lets a check fail and report in one expression.
    if (error.empty()) error = where + ": " + field + " " + why;
    return false;
  }
  // A number in [lo, hi] when present.
  bool number(const json& j, const char* field, float& out, float lo, float hi) {
    auto it = j.find(field);
    // An absent field leaves `out` untouched, so the default in the struct stands.
    if (it == j.end()) return true;
    if (!it->is_number()) return fail(field, "is not a number");
    const double v = it->get<double>();
    if (!std::isfinite(v) || v < lo || v > hi)
      return fail(field, "must lie between " + trim(lo) + " and " + trim(hi));
    out = float(v);
    return true;
  }
  static std::string trim(float v) {
    std::string s = std::to_string(v);
    // to_string() gives six decimals: "0.010000" becomes "0.01" and "60.000000" becomes "60.",
    // whose point is removed next. The point also protects the zero of 60.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  // Refuses a misspelt field, which would otherwise silently leave its default in force.
  bool onlyKnown(const json& j, std::initializer_list<const char*> known) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok) return fail(it.key(), "is not a known field");
    }
    return true;
  }
};

bool readLayer(Reader& r, const json& j, Layer& l) {
  if (!j.is_object()) return r.fail("layer", "is not an object");
  if (!r.onlyKnown(j, {"wave", "freq", "to", "start", "length", "attack", "decay", "gain",
                       "lowpass", "highpass", "vibrato", "pattern", "step", "notes"}))
    return false;
  if (auto it = j.find("wave"); it != j.end()) {
    const std::string w = it->is_string() ? it->get<std::string>() : std::string();
    if (w == "sine")
      l.wave = Wave::Sine;
    else if (w == "square")
      l.wave = Wave::Square;
    else if (w == "triangle")
      l.wave = Wave::Triangle;
    else if (w == "saw")
      l.wave = Wave::Saw;
    else if (w == "noise")
      l.wave = Wave::Noise;
    else
      return r.fail("wave", "must be sine, square, triangle, saw or noise");
  }
  if (!r.number(j, "freq", l.freq, 20.f, 12000.f) || !r.number(j, "to", l.to, 0.f, 12000.f) ||
      !r.number(j, "start", l.start, 0.f, kMaxLength) ||
      !r.number(j, "length", l.length, 0.001f, kMaxLength) ||
      !r.number(j, "attack", l.attack, 0.f, 2.f) || !r.number(j, "decay", l.decay, 0.f, 10.f) ||
      !r.number(j, "gain", l.gain, 0.f, 1.f) || !r.number(j, "lowpass", l.lowpass, 0.f, 12000.f) ||
      !r.number(j, "highpass", l.highpass, 0.f, 12000.f) ||
      !r.number(j, "step", l.step, 0.01f, 2.f))
    return false;
  // Zero is allowed as a marker, so this gap between 0 and 20 needs a check of its own after the
  // range test.
  if (l.to > 0.f && l.to < 20.f) return r.fail("to", "must be 0 (no sweep) or at least 20");
  if (auto it = j.find("vibrato"); it != j.end()) {
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
      return r.fail("vibrato", "must be [rate in Hz, depth in semitones]");
    // Unlike the other numbers, vibrato values out of range are clamped, not refused.
    l.vibratoRate = std::clamp((*it)[0].get<float>(), 0.f, 30.f);
    l.vibratoDepth = std::clamp((*it)[1].get<float>(), 0.f, 12.f);
  }
  if (auto it = j.find("pattern"); it != j.end()) {
    if (!it->is_string() || it->get<std::string>().size() > 256)
      return r.fail("pattern", "must be a text of at most 256 steps");
    l.pattern = it->get<std::string>();
  }
  if (auto it = j.find("notes"); it != j.end()) {
    if (!it->is_array() || it->size() > 256) return r.fail("notes", "must be a list of semitones");
    for (const json& n : *it) {
      if (!n.is_number() || std::abs(n.get<double>()) > 48.0)
        return r.fail("notes", "must hold semitone offsets between -48 and 48");
      l.notes.push_back(n.get<float>());
    }
  }
  return true;
}

}  // namespace

std::optional<SoundBank> parseSoundBank(std::string_view text, std::string& error) {
  // Must be emptied first, because fail() writes only into an empty text.
  error.clear();
  // With exceptions turned off, malformed text yields a discarded value, tested next.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  SoundBank bank;
  Reader top{error, "sound bank"};
  // number() works on floats, so whole-number fields pass through one and are truncated: a rate of
  // 22050.5 becomes 22050.
  float rate = float(bank.rate);
  if (!top.onlyKnown(doc, {"rate", "sounds"}) || !top.number(doc, "rate", rate, 8000.f, 48000.f))
    return std::nullopt;
  bank.rate = int(rate);
  auto sounds = doc.find("sounds");
  if (sounds == doc.end() || !sounds->is_object() || sounds->empty()) {
    top.fail("sounds", "must name at least one sound");
    return std::nullopt;
  }
  float bankWork = 0.f, bankLength = 0.f;
  // This JSON type keeps its keys sorted, so the bank lists sounds by name, not in the order of
  // the text.
  for (auto it = sounds->begin(); it != sounds->end(); ++it) {
    SoundRecipe rec;
    rec.name = it.key();
    Reader r{error, "sound \"" + rec.name + "\""};
    const json& s = it.value();
    if (!s.is_object()) {
      r.fail("", "is not an object");
      return std::nullopt;
    }
    float limit = float(rec.voiceLimit);
    if (!r.onlyKnown(s, {"layers", "peak", "length", "loop", "limit", "volume"}) ||
        !r.number(s, "peak", rec.peak, 0.01f, 0.95f) ||
        !r.number(s, "length", rec.length, 0.f, kMaxLength) ||
        !r.number(s, "limit", limit, 1.f, 16.f) || !r.number(s, "volume", rec.volume, 0.f, 1.f))
      return std::nullopt;
    rec.voiceLimit = int(limit);
    if (auto l = s.find("loop"); l != s.end()) {
      if (!l->is_boolean()) {
        r.fail("loop", "must be true or false");
        return std::nullopt;
      }
      rec.loop = l->get<bool>();
    }
    if (rec.loop && rec.length <= 0.f) {
      r.fail("length", "must be given for a loop");
      return std::nullopt;
    }
    auto layers = s.find("layers");
    if (layers == s.end() || !layers->is_array() || layers->empty() || layers->size() > 32) {
      r.fail("layers", "must list one to 32 layers");
      return std::nullopt;
    }
    float work = 0.f;
    for (size_t i = 0; i < layers->size(); ++i) {
      r.where = "sound \"" + rec.name + "\" layer " + std::to_string(i + 1);
      Layer layer;
      if (!readLayer(r, (*layers)[i], layer)) return std::nullopt;
      // Counts the hits run() will play. Pattern "X.x." with hits of 0.5 s adds 1 second of work,
      // and a pattern of rests adds none.
      size_t hits = layer.pattern.empty() ? 1 : 0;
      for (char c : layer.pattern) hits += c == 'X' || c == 'x';
      work += float(hits) * std::min(layer.length, kMaxLength);
      rec.layers.push_back(std::move(layer));
    }
    if (work > kMaxWork) {
      r.where = "sound \"" + rec.name + "\"";
      r.fail("layers", "hold more than " + Reader::trim(kMaxWork) +
                           " seconds of hits in all; that is too much to make at start-up");
      return std::nullopt;
    }
    // Follows the same length rule as the Synthesis constructor, so the total matches the samples
    // that will be kept.
    float length = rec.length;
    if (length <= 0.f)
      for (const Layer& l : rec.layers) length = std::max(length, endOf(l));
    bankLength += std::min(length, kMaxLength);
    bankWork += work;
    if (bankLength > kMaxBankLength) {
      top.fail("sounds", "last more than " + Reader::trim(kMaxBankLength) + " seconds in all");
      return std::nullopt;
    }
    if (bankWork > kMaxBankWork) {
      top.fail("sounds", "hold more than " + Reader::trim(kMaxBankWork) +
                             " seconds of hits in all; that is too much to make at start-up");
      return std::nullopt;
    }
    // Tested before adding, so the sound that would exceed kMaxSounds refuses the whole bank.
    if (bank.sounds.size() >= kMaxSounds) {
      top.fail("sounds", "may name at most " + std::to_string(kMaxSounds) + " sounds");
      return std::nullopt;
    }
    bank.sounds.push_back(std::move(rec));
  }
  return bank;
}

}  // namespace eng::audio
