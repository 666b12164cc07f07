// sounds.js - the device's sounds as the page and the replay report play
// them: short tones of our own, made with Web Audio, one pattern a sound
// file the tool plays. The more urgent the level, the more, shorter and
// higher the tones:
//   \Windows\Alarm1.wav  level 1 (10 km, 5 km): one long low tone, 440 Hz
//   \Windows\Alarm2.wav  level 2 (1 km): two tones, 587 Hz
//   \Windows\Alarm3.wav  level 3 (500 m; 450 m to 150 m): three tones, 784 Hz
//   \Windows\Alarm4.wav  level 4 (100 m; 125 m to 0 m): six quick tones
//                        alternating 1175 and 1568 Hz
//   \Windows\Infbeg.wav  the key sound (Left and Right): one short tick, 1760 Hz
// A new sound stops the one playing, as the device's asynchronous
// PlaySound does.
'use strict';
(function () {
  const SOUNDS = {
    'alarm1.wav': { level: 1, name: 'alarm level 1', tones: [[440, 0.35, 0]] },
    'alarm2.wav': { level: 2, name: 'alarm level 2', tones: [[587, 0.18, 0.1], [587, 0.18, 0]] },
    'alarm3.wav': { level: 3, name: 'alarm level 3', tones: [[784, 0.12, 0.06], [784, 0.12, 0.06], [784, 0.12, 0]] },
    'alarm4.wav': { level: 4, name: 'alarm level 4',
                    tones: [[1175, 0.08, 0], [1568, 0.08, 0], [1175, 0.08, 0], [1568, 0.08, 0], [1175, 0.08, 0], [1568, 0.08, 0]] },
    'infbeg.wav': { level: 0, name: 'key sound', tones: [[1760, 0.04, 0]] },
  };
  // The sound of a device path ("\Windows\Alarm3.wav", any case), or null.
  function soundFor(path) {
    const m = /^\\windows\\([a-z0-9]+\.wav)$/i.exec(String(path || ''));
    return m ? SOUNDS[m[1].toLowerCase()] || null : null;
  }
  let playing = null;
  // Starts the sound of path on ctx at its time `at` (the context's clock);
  // gives its end, or null when there is no sound for the path.
  function play(ctx, path, at) {
    const sound = soundFor(path);
    if (!sound) return null;
    stop();
    const out = ctx.createGain();
    out.gain.value = 0.3;
    out.connect(ctx.destination);
    const nodes = [];
    let t = Math.max(at, ctx.currentTime);
    for (const [frequency, duration, gap] of sound.tones) {
      const o = ctx.createOscillator();
      o.type = 'triangle';
      o.frequency.value = frequency;
      const g = ctx.createGain();
      g.gain.setValueAtTime(0, t);
      g.gain.linearRampToValueAtTime(1, t + 0.005);
      g.gain.setValueAtTime(1, t + duration - 0.01);
      g.gain.linearRampToValueAtTime(0, t + duration);
      o.connect(g);
      g.connect(out);
      o.start(t);
      o.stop(t + duration);
      nodes.push(o);
      t += duration + gap;
    }
    playing = { nodes, out };
    return t;
  }
  function stop() {
    if (!playing) return;
    for (const o of playing.nodes) { try { o.stop(); } catch (e) { /* not started yet */ } }
    playing.out.disconnect();
    playing = null;
  }
  window.vtaSounds = { soundFor, play, stop };
})();
