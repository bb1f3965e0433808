/*
 * Mixes effect voices and two music voices into one mono buffer, then applies the master fade and
 * a peak limiter. Sounds and their unfinished recipe jobs sit in two parallel lists indexed by
 * sound id, and voices hold ids rather than pointers, so the lists may grow during playback. A job
 * becomes samples either bit by bit in warm() or at once when an effect voice is first rendered. A
 * voice that is cut leaves its last sample in a shared decaying tail, which avoids a click.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace eng::audio {
namespace {
constexpr float kMasterRamp = 0.005f;  // seconds from silent to full (and back)
constexpr float kCutFall = 0.003f;     // time constant of a cut voice's fade
constexpr float kRelease = 0.12f;      // time constant of the limiter's recovery
}  // namespace

// A rate of 0 marks that no earlier rate exists, so the first call scales by 1.
Mixer::Mixer(int outputRate) : rate_(0) { setOutputRate(outputRate); }

void Mixer::setOutputRate(int rate) {
  rate = std::clamp(rate, 8000, 192000);
  // Steps count source samples per output sample: going from 44100 to 22050 Hz gives k = 2, and
  // each voice moves twice as far per sample.
  const double k = rate_ > 0 ? double(rate_) / double(rate) : 1.0;
  for (Voice& v : voices_) v.step *= k;
  for (Voice& v : musicVoices_) {
    v.step *= k;
    v.ramp *= float(k);
  }
  rate_ = rate;
  const float fs = float(rate);
  masterStep_ = 1.f / (kMasterRamp * fs);
  // Per-sample factors that bring a value down to 1/e after the time constant.
  release_ = std::exp(-1.f / (kRelease * fs));
  tailFall_ = std::exp(-1.f / (kCutFall * fs));
}

SoundId Mixer::add(SoundData sound) {
  sounds_.push_back(std::move(sound));
  // The empty slot keeps jobs_ in line with sounds_.
  jobs_.emplace_back();
  return SoundId(sounds_.size() - 1);
}

SoundId Mixer::addRecipe(const SoundRecipe& recipe, int rate) {
  auto job = std::make_unique<Synthesis>(recipe, rate);
  SoundData meta = job->data();  // name, rate, loop, limit and volume; no samples yet
  sounds_.push_back(std::move(meta));
  jobs_.push_back(job->finished() ? nullptr : std::move(job));
  return SoundId(sounds_.size() - 1);
}

bool Mixer::waiting(SoundId id) const {
  return id >= 0 && size_t(id) < jobs_.size() && jobs_[size_t(id)] != nullptr;
}

int Mixer::waitingCount() const {
  int n = 0;
  for (const auto& j : jobs_) n += j != nullptr;
  return n;
}

bool Mixer::prepare(SoundId id) {
  if (!sound(id)) return false;
  if (auto& job = jobs_[size_t(id)]) {
    sounds_[size_t(id)] = job->take();
    job.reset();
  }
  return true;
}

bool Mixer::warm(size_t budget) {
  while (budget > 0) {
    // Looked up again on each pass, so waiting music goes before the other recipes, which follow
    // in id order.
    SoundId id = waiting(musicId_) ? musicId_ : kNoSound;
    for (size_t i = 0; id == kNoSound && i < jobs_.size(); ++i)
      if (jobs_[i]) id = SoundId(i);
    if (id == kNoSound) return false;
    auto& job = jobs_[size_t(id)];
    const size_t made = job->run(budget);
    if (job->finished()) {
      sounds_[size_t(id)] = job->take();
      job.reset();
    }
    // The comparison keeps the unsigned budget from wrapping when a job made more than asked.
    budget = made >= budget ? 0 : budget - made;
  }
  return waitingCount() > 0;
}

SoundId Mixer::find(std::string_view name) const {
  for (size_t i = 0; i < sounds_.size(); ++i)
    if (sounds_[i].name == name) return SoundId(i);
  return kNoSound;
}

const SoundData* Mixer::sound(SoundId id) const {
  return id >= 0 && size_t(id) < sounds_.size() ? &sounds_[size_t(id)] : nullptr;
}

void Mixer::clear() {
  // Voices are cut before the lists are emptied, since render indexes sounds_ by the voice's id.
  // Ids given out earlier are void after this, and new ones start from 0 again.
  for (Voice& v : voices_) cut(v);
  for (Voice& v : musicVoices_) cut(v);
  musicId_ = kNoSound;
  sounds_.clear();
  jobs_.clear();
}

void Mixer::start(Voice& v, SoundId id, float gain, float pitch) {
  const SoundData& s = sounds_[size_t(id)];
  v.id = id;
  v.pos = 0.0;
  // A 22050 Hz sound at pitch 2 on a 44100 Hz output steps by exactly 1.
  v.step = double(std::clamp(pitch, 0.25f, 4.f)) * double(s.rate) / double(rate_);
  v.gain = gain;
  v.target = gain;
  v.ramp = 0.f;
  // The rising number records age, which play() uses to find the oldest voice.
  v.order = ++order_;
  v.last = 0.f;
  v.wait = 0;
}

void Mixer::cut(Voice& v) {
  if (v.id == kNoSound) return;
  tail_ += v.last;
  v.id = kNoSound;
  v.last = 0.f;
}

int Mixer::play(SoundId id, float volume, float pitch, float delay) {
  const SoundData* s = sound(id);
  // A recipe still waiting has no samples yet but may start; render makes them.
  if (!s || (s->samples.empty() && !waiting(id))) return -1;
  const float gain = std::clamp(volume, 0.f, 1.f) * s->volume;
  int same = 0, oldestSame = -1, free = -1, oldest = 0;
  for (int i = 0; i < kVoices; ++i) {
    const Voice& v = voices_[size_t(i)];
    if (v.id == kNoSound) {
      if (free < 0) free = i;
      continue;
    }
    // The second test replaces the initial guess of voice 0 when that voice is free.
    if (v.order < voices_[size_t(oldest)].order || voices_[size_t(oldest)].id == kNoSound)
      oldest = i;
    if (v.id == id) {
      ++same;
      if (oldestSame < 0 || v.order < voices_[size_t(oldestSame)].order) oldestSame = i;
    }
  }
  int chosen = free;
  // The sound's own limit comes before free voices: with a limit of 2 and two playing, a third
  // start takes over the older one. The minimum of 1 ensures oldestSame is set here.
  if (same >= std::max(1, s->voiceLimit)) {
    chosen = oldestSame;
  } else if (chosen < 0) {
    chosen = oldest;
  }
  Voice& v = voices_[size_t(chosen)];
  if (v.id != kNoSound) {
    ++steals_;
    cut(v);
  }
  start(v, id, gain, pitch);
  v.wait = int(std::clamp(delay, 0.f, 2.f) * float(rate_));
  return chosen;
}

void Mixer::setMusic(SoundId id, float fade) {
  if (id == musicId_) return;
  if (id != kNoSound && !sound(id)) return;
  musicId_ = id;
  const float samples = std::max(1.f, fade * float(rate_));
  Voice& old = musicVoices_[size_t(musicCurrent_)];
  if (old.id != kNoSound) {
    old.target = 0.f;
    // Fading from the present gain makes a half-risen track take the full fade time too. The small
    // minimum keeps the ramp below zero, so even a silent voice reaches its end and is freed.
    old.ramp = -std::max(old.gain, 1e-6f) / samples;
  }
  if (id == kNoSound) return;
  // The two slots swap roles; a change during a crossfade cuts the track still fading out in the
  // slot being reused.
  musicCurrent_ ^= 1;
  Voice& next = musicVoices_[size_t(musicCurrent_)];
  cut(next);
  start(next, id, 0.f, 1.f);
  next.target = 1.f;
  next.ramp = 1.f / samples;
}

void Mixer::stopEffects() {
  for (Voice& v : voices_) cut(v);
}

bool Mixer::render(Voice& v, float* out, int frames, float bus, bool music) {
  if (waiting(v.id)) {
    if (music) {  // silent and in place until warm() has made it; one fading out just ends
      // Neither position nor ramp moves, so the track later starts at its beginning with its whole
      // fade-in.
      if (v.target > 0.f) return true;
      v.id = kNoSound;
      return false;
    }
    prepare(v.id);
  }
  const SoundData& s = sounds_[size_t(v.id)];
  if (s.samples.empty()) {
    v.id = kNoSound;
    v.last = 0.f;
    return false;
  }
  const float* d = s.samples.data();
  const size_t n = s.samples.size();
  const double len = double(n);
  int i = 0;
  if (v.wait > 0) {
    // A delay can span blocks: with 700 samples to wait and blocks of 512, the first stays silent
    // and the second starts at 188.
    i = std::min(v.wait, frames);
    v.wait -= i;
  }
  for (; i < frames; ++i) {
    if (v.ramp != 0.f) {
      v.gain += v.ramp;
      if ((v.ramp > 0.f && v.gain >= v.target) || (v.ramp < 0.f && v.gain <= v.target)) {
        v.gain = v.target;
        v.ramp = 0.f;
        // A finished fade-out frees the voice, with nothing left for the tail.
        if (v.target <= 0.f) {
          v.id = kNoSound;
          v.last = 0.f;
          return false;
        }
      }
    }
    const size_t k = size_t(v.pos);
    const float f = float(v.pos - double(k));
    const float a = d[k];
    // The last sample blends towards the first one in a loop and towards silence otherwise.
    const float b = k + 1 < n ? d[k + 1] : (s.loop ? d[0] : 0.f);
    const float x = (a + (b - a) * f) * v.gain * bus;
    out[i] += x;
    v.last = x;
    v.pos += v.step;
    if (v.pos >= len) {
      if (!s.loop) {
        v.id = kNoSound;
        v.last = 0.f;
        return false;
      }
      // Subtracting the length keeps the fraction, so the loop has no timing jump: 100.5 of 100
      // becomes 0.5.
      v.pos -= len;
    }
  }
  return true;
}

void Mixer::mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + frames, 0.f);
  for (Voice& v : voices_)
    if (v.id != kNoSound) render(v, out, frames, 1.f, false);
  for (Voice& v : musicVoices_)
    if (v.id != kNoSound) render(v, out, frames, musicVolume_, true);
  for (int i = 0; i < frames; ++i) {
    if (master_ != masterTarget_) {
      // min and max land exactly on the target, so the inequality test above ends the ramp.
      master_ = masterTarget_ > master_ ? std::min(masterTarget_, master_ + masterStep_)
                                        : std::max(masterTarget_, master_ - masterStep_);
    }
    const float x = (out[i] + tail_) * master_;
    tail_ *= tailFall_;
    const float a = std::abs(x);
    // The envelope jumps to a new peak at once and recovers slowly. As it is never below the
    // current sample, the scaled result stays within kCeiling: at twice the ceiling, the gain is
    // one half.
    envelope_ = std::max(a, envelope_ * release_);
    const float y = envelope_ > kCeiling ? x * (kCeiling / envelope_) : x;
    out[i] = y;
    outPeak_ = std::max(outPeak_, std::abs(y));
  }
  if (std::abs(tail_) < 1e-7f) tail_ = 0.f;
}

int Mixer::activeVoices() const {
  int n = 0;
  for (const Voice& v : voices_) n += v.id != kNoSound;
  return n;
}

int Mixer::playingCount(SoundId id) const {
  int n = 0;
  // Without the second test, asking for kNoSound would count the free voices.
  for (const Voice& v : voices_) n += v.id == id && id != kNoSound;
  return n;
}

float Mixer::limiterGain() const { return envelope_ > kCeiling ? kCeiling / envelope_ : 1.f; }

}  // namespace eng::audio
