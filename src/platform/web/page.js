// The page's side of the phone: sound through an AudioWorklet fed by the game's mixer, the
// screen wake lock, persistent storage, the notch's safe-area insets and the offline worker.
// The game calls these through small EM_JS functions (WebServices.cpp, WebMain.cpp).

// --- sound ------------------------------------------------------------------------------------
// The worklet runs on the audio thread, which cannot reach the game's memory (no threads in
// this build), so the page's thread mixes blocks on the worklet's request and posts them over;
// the worklet keeps a few queued, plays them and asks for one more each time a block is used.
// It also keeps the peak of what it played, which tests read (Module.quibbetAudioProbe).
const quibbetWorklet = `
class QuibbetOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = []; this.head = 0; this.used = 0; this.peak = 0; this.played = 0;
    this.port.onmessage = (e) => {
      if (e.data.samples) this.queue.push(e.data.samples);
      else if (e.data.probe) { this.port.postMessage({probe: true, peak: this.peak, played: this.played}); this.peak = 0; this.played = 0; }
    };
  }
  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length) {
      const b = this.queue[0];
      const n = Math.min(out.length - i, b.length - this.head);
      for (let k = 0; k < n; ++k) {
        const x = b[this.head + k];
        out[i + k] = x;
        const a = x < 0 ? -x : x;
        if (a > this.peak) this.peak = a;
      }
      i += n; this.head += n; this.played += n;
      if (this.head === b.length) { this.queue.shift(); this.head = 0; this.port.postMessage({need: 1}); }
    }
    out.fill(0, i);
    return true;
  }
}
registerProcessor("quibbet-output", QuibbetOutput);
`;

Module.quibbetAudio = null;

// Starts the context (from a player's touch, which browsers require) or resumes it; returns its
// sample rate the first time, 0 after that or without Web Audio.
Module.quibbetAudioStart = (block) => {
  const a = Module.quibbetAudio;
  if (a) {
    if (a.ctx.state !== "running") a.ctx.resume();
    return 0;
  }
  const AC = window.AudioContext || window.webkitAudioContext;
  if (!AC) return 0;
  const ctx = new AC({latencyHint: "interactive"});
  if (!ctx.audioWorklet) {
    ctx.close();
    return 0;
  }
  const audio = Module.quibbetAudio = {ctx, node: null, block, silent: 0, probes: []};
  const url = URL.createObjectURL(new Blob([quibbetWorklet], {type: "text/javascript"}));
  ctx.audioWorklet.addModule(url).then(() => {
    URL.revokeObjectURL(url);
    const node = new AudioWorkletNode(ctx, "quibbet-output", {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
    node.port.onmessage = (e) => {
      if (e.data.need) Module.quibbetAudioFeed();
      else if (e.data.probe) audio.probes.splice(0).forEach((resolve) => resolve({peak: e.data.peak, played: e.data.played}));
    };
    node.connect(ctx.destination);
    audio.node = node;
    for (let i = 0; i < 3; ++i) Module.quibbetAudioFeed();  // about 32 ms queued at 48 kHz
  }, (e) => console.warn("sound: the audio worklet could not start:", e));
  ctx.resume();
  return ctx.sampleRate;
};

// One block from the mixer to the worklet. A context with nothing to play for about 2 s is
// suspended (its callbacks cost the page's thread even when silent) and resumed by the next
// sound.
Module.quibbetAudioFeed = () => {
  const a = Module.quibbetAudio;
  if (!a || !a.node) return;
  const p = Module._qb_web_mix(a.block) >> 2;
  const samples = HEAPF32.slice(p, p + a.block);
  a.node.port.postMessage({samples}, [samples.buffer]);
  a.silent = Module._qb_web_voices() > 0 ? 0 : a.silent + 1;
  if (a.silent * a.block > 2 * a.ctx.sampleRate && a.ctx.state === "running") a.ctx.suspend();
};

Module.quibbetAudioResume = () => {
  const a = Module.quibbetAudio;
  if (a && a.ctx.state === "suspended") {
    a.silent = 0;
    a.ctx.resume();
  }
};

// The peak and the count of samples the worklet played since the last probe.
Module.quibbetAudioProbe = () => new Promise((resolve) => {
  const a = Module.quibbetAudio;
  if (!a || !a.node) return resolve({peak: 0, played: 0, running: false});
  a.probes.push((r) => resolve(Object.assign(r, {running: a.ctx.state === "running"})));
  a.node.port.postMessage({probe: true});
});

// --- the screen kept on while a toy is open -------------------------------------------------
// The game says whether it wants the screen on (a toy open: yes; the menu: no); the lock is
// taken while it does and the page is visible, and taken again when the page comes back (the
// browser drops it whenever the page is hidden).
Module.quibbetWake = {wanted: false, lock: null, taking: false, taken: 0};
Module.quibbetKeepScreenOn = (on) => {
  const w = Module.quibbetWake;
  w.wanted = !!on;
  if (!navigator.wakeLock) return;
  if (w.wanted && !w.lock && !w.taking && document.visibilityState === "visible") {
    w.taking = true;
    navigator.wakeLock.request("screen").then((lock) => {
      w.taking = false;
      w.taken++;
      w.lock = lock;
      lock.addEventListener("release", () => { if (w.lock === lock) w.lock = null; });
      if (!w.wanted) Module.quibbetKeepScreenOn(false);  // the menu came while it was asked for
    }, (e) => {
      w.taking = false;
      console.warn("screen: the wake lock was refused:", e.message || e);
    });
  } else if (!w.wanted && w.lock) {
    const lock = w.lock;
    w.lock = null;
    lock.release();
  }
};
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "visible") Module.quibbetKeepScreenOn(Module.quibbetWake.wanted);
});

// --- kept data ------------------------------------------------------------------------------
// Asked once, on the first press (browsers grant it more readily after a gesture, and some
// only then); the answer is recorded in the settings (WebMain.cpp) as web/persisted.
Module.quibbetPersist = () => {
  if (!navigator.storage || !navigator.storage.persist) return Promise.resolve(-1);
  return navigator.storage.persist().then((granted) => (granted ? 1 : 0), () => 0);
};

// --- the notch ------------------------------------------------------------------------------
// The safe-area insets in CSS pixels: left, top, right, bottom.
Module.quibbetSafeArea = () => {
  const el = document.getElementById("safe-area");
  if (!el) return [0, 0, 0, 0];
  const s = getComputedStyle(el);
  return [s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom].map((v) => parseFloat(v) || 0);
};

// --- haptics --------------------------------------------------------------------------------
Module.quibbetCanVibrate = () => typeof navigator.vibrate === "function";

// --- offline ---------------------------------------------------------------------------------
// The worker is registered once the game has started, so its downloads never compete with the
// first frame's. Only over http(s) and on a secure origin (localhost counts).
Module.quibbetRegisterWorker = () => {
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.register("sw.js").catch((e) => console.warn("offline: the worker could not be registered:", e.message || e));
};

// A version downloaded in an earlier visit waits until no page runs the old one. A page that
// starts while one still does (just closed, or another tab) takes the new version before the
// game starts, never once it plays.
if ("serviceWorker" in navigator && window.isSecureContext) {
  navigator.serviceWorker.getRegistration().then((reg) => {
    if (!reg || !reg.waiting || !reg.active || Module.quibbetFirstFrameMs) return;
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (!Module.quibbetFirstFrameMs) location.reload();
    });
    reg.waiting.postMessage("take over");
  }, () => {});
}
