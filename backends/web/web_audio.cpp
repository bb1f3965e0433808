// The browser's sound output, straight on Web Audio: each mixed block becomes an AudioBuffer
// scheduled right after the previous one, about 80 ms ahead of the context's clock. The page opens
// it after its first picture (app/main.cpp). The context starts on the first tap or key (browsers
// allow sound only after a gesture), is suspended while the page is hidden or the game asks, and
// is exposed as window.velquinAudio for the page's tests.
// Until it runs, blocks are mixed and dropped, so sounds started meanwhile do not pile up.
// Coming back to the page resumes nothing by itself: a phone runs no frame while the page is
// hidden, so the game learns of the return only on its next frame, and may then stay paused
// behind its layer. The sound runs again when a frame of the running game asks for samples.
#include <emscripten/emscripten.h>

#include "backends/audio_device.h"
#include "engine/core/log.h"

// clang-format off
EM_JS(int, vq_audio_open, (), {
  var C = window.AudioContext || window.webkitAudioContext;
  if (!C) return 0;
  var a;
  try { a = { ctx: new C(), at: 0, want: true, tapped: false }; } catch (e) { return 0; }
  // Asked every time, not only when the state differs: a resume still under way reads as
  // 'suspended', and a suspend skipped then would let the late resume win (sound behind the
  // pause layer after coming back). The context carries out the calls in order.
  a.apply = function() {
    var run = a.want && a.tapped && !document.hidden;
    (run ? a.ctx.resume() : a.ctx.suspend()).catch(function() {});
  };
  var tap = function() { a.tapped = true; a.apply(); };
  ['pointerdown', 'touchend', 'keydown'].forEach(function(n) {
    window.addEventListener(n, tap, true);
  });
  document.addEventListener('visibilitychange', function() {
    if (document.hidden) a.apply();
  });
  window.velquinAudio = a;
  a.apply();  // a browser that lets sound start at once still waits for the first tap
  return a.ctx.sampleRate | 0;
});
EM_JS(int, vq_audio_wanted, (), {
  var a = window.velquinAudio, c = a.ctx;
  if (c.state != 'running') {
    // The game runs and wants sound (it asks only then): back on the page, or a resume lost.
    if (c.state == 'suspended' && a.want && a.tapped && !document.hidden) a.apply();
    return -1;
  }
  if (a.at < c.currentTime + 0.01) a.at = c.currentTime + 0.03;
  return Math.max(0, Math.floor((c.currentTime + 0.08 - a.at) * c.sampleRate));
});
EM_JS(void, vq_audio_write, (const float* p, int n), {
  var a = window.velquinAudio, c = a.ctx;
  var b = c.createBuffer(1, n, c.sampleRate);
  b.getChannelData(0).set(HEAPF32.subarray(p >> 2, (p >> 2) + n));
  var s = c.createBufferSource();
  s.buffer = b;
  s.connect(c.destination);
  s.start(a.at);
  a.at += n / c.sampleRate;
});
EM_JS(void, vq_audio_run, (int on), {
  var a = window.velquinAudio;
  a.want = !!on;
  a.apply();
});
// clang-format on

namespace eng::backend {
namespace {

class WebAudio final : public AudioDevice {
 public:
  explicit WebAudio(int rate) : rate_(rate) {}
  int sampleRate() const override { return rate_; }
  int wanted(float realDt) override {
    const int n = vq_audio_wanted();
    drop_ = n < 0;
    if (!drop_) return n;
    owed_ += double(realDt) * rate_;
    const int k = int(owed_);
    owed_ -= k;
    return k;
  }
  void write(const float* samples, int frames) override {
    if (!drop_) vq_audio_write(samples, frames);
  }
  void setRunning(bool running) override { vq_audio_run(running ? 1 : 0); }
  const char* name() const override { return "Web Audio"; }

 private:
  int rate_;
  bool drop_ = true;
  double owed_ = 0.0;
};

}  // namespace

std::unique_ptr<AudioDevice> makeAudioDevice() {
  const int rate = vq_audio_open();
  if (rate <= 0) {
    eng::log::info(eng::LogCategory::Platform, "velquin: this browser has no Web Audio; silent");
    return nullptr;
  }
  return std::make_unique<WebAudio>(rate);
}

}  // namespace eng::backend
