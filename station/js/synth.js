// Renders a song's compact music description into 16-bit mono PCM and wraps it as a WAV file.
// The station ships no recordings: every song is played from a few lines of numbered notation
// (the digits 1 to 7 are the degrees of the song's major scale), rendered when it starts.
//
// Melody notation, one token per beat unless shortened:
//   1..7   a scale degree; 0 a rest; "-" holds the previous note one beat longer
//   '  ,   after a degree: one octave up / down (may repeat)
//   # b    before a degree: a semitone up / down
//   _      after a degree: half the length (may repeat, "__" is a quarter beat); "." adds half
//   |      bar line, ignored by the renderer (it only helps reading and checking)
// Chords, one token per bar: a degree builds the triad of the scale on it ("6" is the minor
// triad on la); a trailing "7" adds the seventh; "4+5" splits the bar between two chords.
(function (root, define) {
    'use strict';
    var synth = define();
    // A worker's whole script, built from the text of the function below (it uses no outside
    // names): it renders each {music, options} it is sent and sends back {wav, seconds}, handing
    // the bytes over rather than copying them.
    synth.workerSource = 'var synth = (' + define.toString() + ')();\n' +
        'onmessage = function (e) {\n' +
        '    var r = synth.renderWav(e.data.music, e.data.options);\n' +
        '    postMessage(r, [r.wav]);\n' +
        '};\n';
    root.StationSynth = synth;
    if (typeof module !== 'undefined' && module.exports) module.exports = synth;
})(typeof window !== 'undefined' ? window : this, function () {
    'use strict';

    var SAMPLE_RATE = 22050;
    var MAJOR = [0, 2, 4, 5, 7, 9, 11];
    var TABLE_SIZE = 2048;

    function mtof(m) { return 440 * Math.pow(2, (m - 69) / 12); }

    // ---- notation ----------------------------------------------------------------------------

    function parseMelody(text) {
        var notes = [];  // {beat, beats, degree (0 = rest), octave, shift}
        var beat = 0;
        text.split(/[\s|]+/).forEach(function (tok) {
            if (!tok) return;
            if (/^-+$/.test(tok)) {
                if (notes.length) notes[notes.length - 1].beats += tok.length;
                beat += tok.length;
                return;
            }
            var m = /^([#b]?)([0-7])([',]*)([_=]*)(\.?)$/.exec(tok);
            if (!m) throw new Error('bad melody token "' + tok + '"');
            var len = 1;
            for (var i = 0; i < m[4].length; i++) len /= (m[4][i] === '=' ? 4 : 2);
            if (m[5]) len *= 1.5;
            var octave = 0;
            for (var j = 0; j < m[3].length; j++) octave += m[3][j] === "'" ? 1 : -1;
            notes.push({ beat: beat, beats: len, degree: +m[2], octave: octave,
                         shift: m[1] === '#' ? 1 : (m[1] === 'b' ? -1 : 0) });
            beat += len;
        });
        return { notes: notes, beats: beat };
    }

    // Bar lengths in beats, for checking a melody against its metre.
    function barLengths(text) {
        return text.split('|').map(function (bar) {
            return bar.trim() ? parseMelody(bar).beats : 0;
        });
    }

    function degreeSemitone(degree, octave, shift) {
        var d = degree - 1;
        return MAJOR[((d % 7) + 7) % 7] + 12 * (Math.floor(d / 7) + octave) + shift;
    }

    function parseChords(text, meter) {
        var bars = [];
        text.split(/\s+/).forEach(function (tok) {
            if (!tok || tok === '|') return;
            var parts = tok.split('+');
            var each = meter / parts.length;
            bars.push(parts.map(function (p, i) {
                var m = /^([1-7])(7?)$/.exec(p);
                if (!m) throw new Error('bad chord token "' + p + '"');
                var deg = +m[1];
                var tones = [0, 2, 4].concat(m[2] ? [6] : []).map(function (step) {
                    return degreeSemitone(deg + step, 0, 0);
                });
                return { start: i * each, beats: each, root: degreeSemitone(deg, 0, 0),
                         tones: tones };
            }));
        });
        return bars;
    }

    // ---- instruments -------------------------------------------------------------------------

    function makeTable(harmonics) {
        var t = new Float32Array(TABLE_SIZE + 1);
        var peak = 0;
        for (var i = 0; i < TABLE_SIZE; i++) {
            var v = 0;
            for (var h = 0; h < harmonics.length; h++) {
                if (harmonics[h]) v += harmonics[h] * Math.sin(2 * Math.PI * (h + 1) * i / TABLE_SIZE);
            }
            t[i] = v;
            peak = Math.max(peak, Math.abs(v));
        }
        for (var k = 0; k < TABLE_SIZE; k++) t[k] /= peak;
        t[TABLE_SIZE] = t[0];
        return t;
    }

    // attack, decay time constant (0 = sustained), sustain level, release, vibrato depth.
    var VOICES = {
        piano:   { h: [1, 0.55, 0.3, 0.18, 0.1, 0.06, 0.04], a: 0.004, tau: 0.9, rel: 0.12, gain: 0.55 },
        epiano:  { h: [1, 0.2, 0.04, 0.12, 0.02, 0.03], a: 0.006, tau: 1.3, rel: 0.15, gain: 0.5, trem: 0.12 },
        strings: { h: [1, 0.5, 0.3, 0.2, 0.13, 0.08, 0.05, 0.03], a: 0.16, sus: 0.85, rel: 0.35, vib: 0.005, gain: 0.34 },
        flute:   { h: [1, 0.16, 0.06, 0.02], a: 0.07, sus: 0.9, rel: 0.12, vib: 0.004, gain: 0.45, breath: 0.04 },
        saw:     { h: [1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14, 0.12, 0.1], a: 0.01, tau: 2.5, sus: 0.6, rel: 0.09, gain: 0.3 },
        square:  { h: [1, 0, 0.33, 0, 0.2, 0, 0.14, 0, 0.1], a: 0.004, sus: 0.75, tau: 1.5, rel: 0.05, gain: 0.26 },
        pad:     { h: [1, 0.3, 0.12, 0.05], a: 0.45, sus: 0.9, rel: 0.7, vib: 0.002, gain: 0.2 },
        bass:    { h: [1, 0.45, 0.18, 0.08], a: 0.005, tau: 0.7, sus: 0.25, rel: 0.08, gain: 0.5 },
        bell:    { bell: true, a: 0.002, tau: 0.8, rel: 0.2, gain: 0.42 },
        pluck:   { pluck: true, tau: 1.6, gain: 0.55 }
    };
    var tables = {};
    function tableFor(name) {
        if (!tables[name]) tables[name] = makeTable(VOICES[name].h);
        return tables[name];
    }
    var sineTable = makeTable([1]);

    // A tiny deterministic noise source, so the same song always renders the same bytes.
    function noiseSource(seed) {
        var s = seed >>> 0 || 1;
        return function () {
            s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
            return (s / 4294967296) * 2 - 1;
        };
    }

    // Songs repeat their notes many times over, so each distinct note is synthesised once per
    // song and then mixed in wherever it sounds.
    function renderTone(out, voiceName, start, seconds, freq, vel, noise, cache) {
        var v = VOICES[voiceName];
        var sr = SAMPLE_RATE;
        var s0 = Math.round(start * sr);
        var held = Math.max(1, Math.round(seconds * sr));
        var rel = v.pluck ? Math.round(0.05 * sr) : Math.round((v.rel || 0.1) * sr);
        var n = Math.min(held + rel, out.length - s0);
        if (n <= 0 || freq >= sr / 2) return;
        var key = voiceName + '|' + freq.toFixed(2) + '|' + held + '|' + vel.toFixed(3);
        var note = cache[key];
        if (!note) {
            note = new Float32Array(held + rel);
            synthTone(note, v, voiceName, held, rel, freq, vel, noise);
            cache[key] = note;
        }
        for (var i = 0; i < n; i++) out[s0 + i] += note[i];
    }

    function synthTone(out, v, voiceName, held, rel, freq, vel, noise) {
        var sr = SAMPLE_RATE;
        var s0 = 0;
        var n = out.length;
        var gain = v.gain * vel;
        if (v.pluck) {
            renderPluck(out, s0, n, held, freq, gain, v.tau, noise);
            return;
        }
        // Decay shortens for higher notes, as a struck or plucked string does. The envelope runs
        // by multiplication per sample: a rendered song is millions of samples.
        var tau = v.tau ? v.tau * Math.pow(262 / freq, 0.35) : 0;
        var sus = v.sus === undefined ? (tau ? 0 : 1) : v.sus;
        var attack = Math.max(1, Math.round((v.a || 0.005) * sr));
        var decayStep = tau ? Math.exp(-1 / (tau * sr)) : 1;
        var decay = 1, env = 0, level = 0, relStep = 0;
        var table = v.bell ? sineTable : tableFor(voiceName);
        var phase = 0, inc = freq * TABLE_SIZE / sr;
        var phase2 = 0, inc2 = inc * 4, phase3 = 0, inc3 = inc * 2.76;
        var bellDecay = 1, bellStep = Math.exp(-1 / (0.12 * sr));
        var lfo = 0, vibInc = 5.2 * TABLE_SIZE / sr, tremInc = 4.5 * TABLE_SIZE / sr;
        var vibFrom = Math.round(0.25 * sr);
        var vib = v.vib || 0, trem = v.trem || 0, breath = v.breath || 0, bell = !!v.bell;
        for (var i = 0; i < n; i++) {
            if (i < held) {
                // Sustained voices rise straight to their level; struck ones overshoot and decay.
                if (i < attack) env = (tau ? 1 : sus) * i / attack;
                else { env = sus + (1 - sus) * decay; decay *= decayStep; }
                level = env;
            } else {
                if (i === held) relStep = level / rel;
                env -= relStep;
                if (env < 0) env = 0;
            }
            var li = lfo | 0;
            var f = inc;
            if (vib && i > vibFrom) f = inc * (1 + vib * sineTable[li]);
            var idx = phase | 0;
            var x = table[idx] + (table[idx + 1] - table[idx]) * (phase - idx);
            if (bell) {
                x += (0.35 * sineTable[phase2 | 0] + 0.2 * bellDecay * sineTable[phase3 | 0]) * bellDecay;
                bellDecay *= bellStep;
                phase2 += inc2; if (phase2 >= TABLE_SIZE) phase2 -= TABLE_SIZE;
                phase3 += inc3; if (phase3 >= TABLE_SIZE) phase3 -= TABLE_SIZE;
            }
            if (trem) x *= 1 - trem * (0.5 + 0.5 * sineTable[((lfo * tremInc / vibInc) | 0) % TABLE_SIZE]);
            if (breath) x += breath * noise() * env;
            out[s0 + i] += gain * env * x;
            phase += f;
            if (phase >= TABLE_SIZE) phase -= TABLE_SIZE;
            lfo += vibInc;
            if (lfo >= TABLE_SIZE) lfo -= TABLE_SIZE;
        }
    }

    // A plucked string: a noise burst circulating in a delay line that a gentle low-pass drains.
    function renderPluck(out, s0, n, held, freq, gain, tau, noise) {
        var sr = SAMPLE_RATE;
        var len = Math.max(2, Math.round(sr / freq));
        var line = new Float32Array(len);
        var prev = 0;
        for (var k = 0; k < len; k++) {  // a softened burst: less scratch, more body
            prev = 0.6 * prev + 0.4 * noise();
            line[k] = prev;
        }
        var loss = Math.pow(0.001, 1 / (tau * Math.pow(262 / freq, 0.5) * freq));
        var damp = Math.round(0.05 * sr);
        var pos = 0;
        for (var i = 0; i < n; i++) {
            var next = (pos + 1) % len;
            var y = 0.5 * (line[pos] + line[next]) * loss;
            line[pos] = y;
            var g = gain * 1.8;
            if (i > held) g *= Math.max(0, 1 - (i - held) / damp);
            out[s0 + i] += g * y;
            pos = next;
        }
    }

    function renderDrum(out, kind, start, vel, noise, cache) {
        var s0 = Math.round(start * SAMPLE_RATE);
        var key = kind + '|' + vel;
        var hit = cache[key];
        if (!hit) {
            hit = new Float32Array(Math.round({ kick: 0.32, snare: 0.2, hat: 0.05, open: 0.22, clap: 0.18 }[kind] * SAMPLE_RATE));
            synthDrum(hit, kind, vel, noise);
            cache[key] = hit;
        }
        var n = Math.min(hit.length, out.length - s0);
        for (var i = 0; i < n; i++) out[s0 + i] += hit[i];
    }

    function synthDrum(out, kind, vel, noise) {
        var sr = SAMPLE_RATE;
        var s0 = 0;
        var rate = { kick: 9, snare: 22, hat: 70, open: 14, clap: 25 }[kind];
        var n = out.length;
        var ph = 0, last = 0, amp = 1, step = Math.exp(-rate / sr);
        var sweep = 1, sweepStep = Math.exp(-28 / sr);
        var clapHead = Math.round(0.03 * sr);
        for (var i = 0; i < n; i++) {
            var x = 0;
            if (kind === 'kick') {
                ph += 2 * Math.PI * (48 + 110 * sweep) / sr;
                sweep *= sweepStep;
                x = Math.sin(ph) * amp * 0.9;
            } else if (kind === 'snare') {
                ph += 2 * Math.PI * 190 / sr;
                x = (0.55 * noise() + 0.35 * Math.sin(ph)) * amp;
            } else if (kind === 'clap') {
                if (i < clapHead) x = 0.5 * noise() * (1 - ((i * 100 / sr) % 1) * 0.6);
                else { x = 0.5 * noise() * amp; amp *= step; }
            } else {
                var w = noise();
                x = (w - last) * 0.3 * amp;
                last = w;
            }
            if (kind !== 'clap') amp *= step;
            out[s0 + i] += x * vel;
        }
    }

    // Sixteen steps a bar in 4/4 (twelve in 3/4): k kick, s snare, c clap, h hat, o open hat.
    var DRUMS = {
        soft:  { 4: ['k.......k.......', '........s.......', '..h...h...h...h.'],
                 3: ['k...........', '............', '....h...h...'] },
        pop:   { 4: ['k.....k.k.......', '....s.......s...', 'h.h.h.h.h.h.h.h.'],
                 3: ['k...........', '....s...s...', 'h.h.h.h.h.h.'] },
        rock:  { 4: ['k.....k.k.k.....', '....s.......s...', 'h.h.h.h.h.h.h.h.'],
                 3: ['k.....k.....', '....s...s...', 'h.h.h.h.h.h.'] },
        dance: { 4: ['k...k...k...k...', '....c.......c...', '..o...o...o...o.'],
                 3: ['k...k...k...', '....c.......', '..o...o...o.'] },
        march: { 4: ['k.......k.......', '....s.......s.s.', '................'],
                 3: ['k...........', '....s...s...', '............'] }
    };
    var DRUM_NAMES = { k: 'kick', s: 'snare', c: 'clap', h: 'hat', o: 'open' };

    // A small Schroeder reverb: four damped combs into two all-passes, mixed in lightly. The
    // filters are unrolled into locals: this loop runs once for every sample of the song.
    function reverb(buf, wet) {
        var k = SAMPLE_RATE / 44100;
        var l1 = new Float32Array(Math.round(1116 * k)), l2 = new Float32Array(Math.round(1188 * k));
        var l3 = new Float32Array(Math.round(1277 * k)), l4 = new Float32Array(Math.round(1356 * k));
        var a1 = new Float32Array(Math.round(556 * k)), a2 = new Float32Array(Math.round(441 * k));
        var p1 = 0, p2 = 0, p3 = 0, p4 = 0, q1 = 0, q2 = 0;
        var s1 = 0, s2 = 0, s3 = 0, s4 = 0;
        var fb = 0.8, damp = 0.25, keep = 1 - damp;
        var n1 = l1.length, n2 = l2.length, n3 = l3.length, n4 = l4.length, m1 = a1.length, m2 = a2.length;
        for (var i = 0; i < buf.length; i++) {
            var x = buf[i] * 0.25;
            var y1 = l1[p1], y2 = l2[p2], y3 = l3[p3], y4 = l4[p4];
            s1 = y1 * keep + s1 * damp; l1[p1] = x + s1 * fb; if (++p1 === n1) p1 = 0;
            s2 = y2 * keep + s2 * damp; l2[p2] = x + s2 * fb; if (++p2 === n2) p2 = 0;
            s3 = y3 * keep + s3 * damp; l3[p3] = x + s3 * fb; if (++p3 === n3) p3 = 0;
            s4 = y4 * keep + s4 * damp; l4[p4] = x + s4 * fb; if (++p4 === n4) p4 = 0;
            var acc = y1 + y2 + y3 + y4;
            var b1 = a1[q1]; a1[q1] = acc + b1 * 0.5; acc = b1 - acc * 0.5; if (++q1 === m1) q1 = 0;
            var b2 = a2[q2]; a2[q2] = acc + b2 * 0.5; acc = b2 - acc * 0.5; if (++q2 === m2) q2 = 0;
            buf[i] += wet * acc;
        }
    }

    // ---- arrangement -------------------------------------------------------------------------

    // The song's natural length: an intro of two bars, the melody repeated to about a minute
    // and a half, then a closing bar.
    function plan(music, length) {
        var meter = music.meter || 4;
        var beat = 60 / music.bpm;
        var mel = parseMelody(music.melody);
        var passSeconds = mel.beats * beat;
        var introBars = 2;
        var passes = Math.max(2, Math.min(8, Math.round((90 - 3 * meter * beat) / passSeconds)));
        var natural = (introBars * meter + passes * mel.beats + meter * 2) * beat;
        if (length && length < 30) introBars = 0;  // short test songs start on the tune
        return { meter: meter, beat: beat, melody: mel, introBars: introBars,
                 length: length || natural, natural: natural };
    }

    function render(music, options) {
        options = options || {};
        var p = plan(music, options.length);
        var sr = SAMPLE_RATE;
        var total = Math.max(1, Math.round(p.length * sr));
        var out = new Float32Array(total);
        var noise = noiseSource(options.seed || 7);
        var cache = {};
        var chords = parseChords(music.chords, p.meter);
        var melodyBars = p.melody.beats / p.meter;
        var root = music.root;
        var lead = music.lead || 'piano';
        var drums = DRUMS[music.drums] ? DRUMS[music.drums][p.meter] : null;
        var accomp = music.accomp || 'pad';
        var accVoice = music.accompVoice || (accomp === 'pad' ? 'pad' : 'piano');
        var bassStyle = music.bass || 'root';
        var beat = p.beat;
        var barSeconds = p.meter * beat;
        var bars = Math.ceil(p.length / barSeconds) + 1;
        var melodyStart = p.introBars * barSeconds;
        // The natural ending: two bars of the tonic chord after the last pass of the tune.
        var endOfMusic = options.length ? p.length : p.natural - 2 * barSeconds;

        for (var bar = 0; bar < bars; bar++) {
            var t0 = bar * barSeconds;
            if (t0 >= p.length) break;
            var inTune = t0 >= melodyStart - 1e-6;
            var tuneBar = inTune ? Math.round((t0 - melodyStart) / barSeconds) : 0;
            var pass = inTune ? Math.floor(tuneBar / melodyBars) : -1;
            var closing = t0 >= endOfMusic - 1e-6;
            var chordBar = closing ? [{ start: 0, beats: p.meter, root: 0, tones: [0, 4, 7] }]
                                   : chords[(inTune ? tuneBar : bar) % chords.length];
            chordBar.forEach(function (ch) {
                var cs = t0 + ch.start * beat, cl = ch.beats * beat;
                accompany(out, accomp, accVoice, cs, cl, ch, root, beat, noise, closing, cache);
                if (bassStyle !== 'none') bassLine(out, bassStyle, cs, cl, ch, root, beat, noise, cache);
            });
            if (drums && !closing && (pass >= 1 || (pass === 0 && music.drumsFromStart))) {
                var step = beat / 4;
                drums.forEach(function (lane) {
                    for (var s = 0; s < lane.length; s++) {
                        var k = lane[s];
                        if (k !== '.') renderDrum(out, DRUM_NAMES[k], t0 + s * step,
                                                  (s % 4 === 0 ? 0.5 : 0.36), noise, cache);
                    }
                });
            }
            if (inTune && !closing && tuneBar % melodyBars === 0) {
                melodyPass(out, p, music, lead, t0, pass, endOfMusic, noise, cache);
            }
        }
        if (!options.dry) reverb(out, music.reverb === undefined ? 0.3 : music.reverb);
        fade(out, p.length);
        return { samples: out, seconds: total / sr, natural: p.natural };
    }

    function melodyPass(out, p, music, lead, t0, pass, end, noise, cache) {
        var beat = p.beat;
        var root = music.root;
        p.melody.notes.forEach(function (n) {
            if (!n.degree) return;
            var start = t0 + n.beat * beat;
            if (start >= end) return;
            var len = Math.min(n.beats * beat * 0.96, end - start);
            var midi = root + degreeSemitone(n.degree, n.octave, n.shift);
            var accent = n.beat % p.meter === 0 ? 1 : 0.85;
            renderTone(out, lead, start, len, mtof(midi), accent, noise, cache);
            // Every second pass a soft second voice doubles the tune an octave down.
            if (pass % 2 === 1 && music.double !== false) {
                renderTone(out, music.doubleVoice || 'pad', start, len, mtof(midi - 12), 0.5, noise, cache);
            }
        });
    }

    function chordMidis(ch, root, base) {
        // Voice the chord in the octave above `base`, lowest note first.
        return ch.tones.map(function (s) {
            var m = root + s;
            while (m < base) m += 12;
            while (m >= base + 12) m -= 12;
            return m;
        }).sort(function (a, b) { return a - b; });
    }

    function accompany(out, style, voice, start, len, ch, root, beat, noise, closing, cache) {
        var notes = chordMidis(ch, root, 52);
        var i;
        if (closing || style === 'pad') {
            notes.forEach(function (m) { renderTone(out, voice, start, len * 0.98, mtof(m), 0.5, noise, cache); });
        } else if (style === 'arp') {
            var up = notes[0] + 12;
            var seq = [notes[0], notes[1], notes[2], up, notes[2], notes[1], up, notes[1]];
            var steps = Math.round(len / (beat / 2));
            for (i = 0; i < steps; i++) {
                renderTone(out, voice, start + i * beat / 2, beat * 0.9, mtof(seq[i % seq.length]),
                           i % 2 ? 0.24 : 0.3, noise, cache);
            }
        } else if (style === 'strum') {
            var pattern = [0, 1.5, 2.5, 3];
            pattern.forEach(function (b) {
                if (b * beat >= len - 1e-6) return;
                notes.concat([notes[0] + 12]).forEach(function (m, k) {
                    renderTone(out, voice, start + b * beat + k * 0.012, beat * 0.9, mtof(m), 0.3, noise, cache);
                });
            });
        } else if (style === 'block' || style === 'offbeat') {
            var beats = Math.round(len / beat);
            for (i = 0; i < beats; i++) {
                var at = start + i * beat + (style === 'offbeat' ? beat / 2 : 0);
                notes.forEach(function (m) {
                    renderTone(out, voice, at, beat * 0.4, mtof(m), 0.27, noise, cache);
                });
            }
        } else if (style === 'waltz') {
            for (i = 1; i < Math.round(len / beat); i++) {
                notes.forEach(function (m) {
                    renderTone(out, voice, start + i * beat, beat * 0.5, mtof(m), 0.26, noise, cache);
                });
            }
        } else if (style === 'power') {
            var eighths = Math.round(len / (beat / 2));
            for (i = 0; i < eighths; i++) {
                [notes[0], notes[0] + 7].forEach(function (m) {
                    renderTone(out, voice, start + i * beat / 2, beat * 0.42, mtof(m - 12), 0.3, noise, cache);
                });
            }
        }
    }

    function bassLine(out, style, start, len, ch, root, beat, noise, cache) {
        var low = chordMidis(ch, root, 36)[0];
        var n = Math.round(len / beat), i;
        if (style === 'root') {
            for (i = 0; i < n; i += 2) renderTone(out, 'bass', start + i * beat, Math.min(2, n - i) * beat * 0.9, mtof(low), 0.8, noise, cache);
        } else if (style === 'pulse') {
            for (i = 0; i < n * 2; i++) renderTone(out, 'bass', start + i * beat / 2, beat * 0.4, mtof(low), i % 2 ? 0.55 : 0.75, noise, cache);
        } else if (style === 'octave') {
            for (i = 0; i < n * 2; i++) renderTone(out, 'bass', start + i * beat / 2, beat * 0.4, mtof(low + (i % 2) * 12), 0.7, noise, cache);
        } else if (style === 'walk') {
            var walk = [0, 4, 7, 9];
            for (i = 0; i < n; i++) renderTone(out, 'bass', start + i * beat, beat * 0.85, mtof(low + walk[i % 4]), 0.7, noise, cache);
        }
    }

    function fade(out, seconds) {
        var sr = SAMPLE_RATE;
        var f = Math.min(1.5, seconds * 0.15);
        var n = Math.round(f * sr);
        for (var i = 0; i < n && i < out.length; i++) out[out.length - 1 - i] *= i / n;
        var inN = Math.min(out.length, Math.round(0.01 * sr));
        for (var k = 0; k < inN; k++) out[k] *= k / inN;
    }

    // ---- WAV ---------------------------------------------------------------------------------

    function toWav(samples) {
        var peak = 0;
        for (var i = 0; i < samples.length; i++) peak = Math.max(peak, Math.abs(samples[i]));
        var scale = peak > 0 ? 0.8 / peak : 0;
        var bytes = new ArrayBuffer(44 + samples.length * 2);
        var view = new DataView(bytes);
        function text(off, s) { for (var k = 0; k < s.length; k++) view.setUint8(off + k, s.charCodeAt(k)); }
        text(0, 'RIFF'); view.setUint32(4, 36 + samples.length * 2, true); text(8, 'WAVE');
        text(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 1, true);
        view.setUint16(22, 1, true); view.setUint32(24, SAMPLE_RATE, true);
        view.setUint32(28, SAMPLE_RATE * 2, true); view.setUint16(32, 2, true);
        view.setUint16(34, 16, true); text(36, 'data'); view.setUint32(40, samples.length * 2, true);
        var pcm = new Int16Array(bytes, 44);
        for (var j = 0; j < samples.length; j++) {
            pcm[j] = Math.max(-32767, Math.min(32767, Math.round(samples[j] * scale * 32767)));
        }
        return bytes;
    }

    return {
        SAMPLE_RATE: SAMPLE_RATE,
        parseMelody: parseMelody,
        barLengths: barLengths,
        parseChords: parseChords,
        naturalLength: function (music) { return plan(music).natural; },
        render: render,
        renderWav: function (music, options) {
            var r = render(music, options);
            return { wav: toWav(r.samples), seconds: r.seconds };
        }
    };
});
