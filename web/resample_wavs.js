// Copies the generated asset folder for the browser build, resampling every 16-bit PCM WAV
// clip to a lower rate (the download is mostly sound; the game's mixer resamples clips of
// any rate to the device). A windowed-sinc low-pass below the new Nyquist frequency keeps
// the result free of aliasing. Other files are copied as they are.
//   node resample_wavs.js RATE IN_DIR OUT_DIR
'use strict';

const fs = require('fs');
const path = require('path');

const [rateArg, inDir, outDir] = process.argv.slice(2);
const rate = Number(rateArg);
if (!(rate > 0) || !inDir || !outDir) {
  console.error('usage: node resample_wavs.js RATE IN_DIR OUT_DIR');
  process.exit(2);
}

// The chunks of a RIFF/WAVE file: format and samples, or null when it is not 16-bit PCM.
function readWav(buf) {
  if (buf.length < 12 || buf.toString('ascii', 0, 4) !== 'RIFF' ||
      buf.toString('ascii', 8, 12) !== 'WAVE') return null;
  let fmt = null, data = null;
  for (let at = 12; at + 8 <= buf.length;) {
    const id = buf.toString('ascii', at, at + 4);
    const size = buf.readUInt32LE(at + 4);
    const body = at + 8;
    if (id === 'fmt ') {
      fmt = { format: buf.readUInt16LE(body), channels: buf.readUInt16LE(body + 2),
              rate: buf.readUInt32LE(body + 4), bits: buf.readUInt16LE(body + 14) };
    } else if (id === 'data') {
      data = buf.subarray(body, Math.min(buf.length, body + size));
    }
    at = body + size + (size & 1);
  }
  if (!fmt || !data || fmt.format !== 1 || fmt.bits !== 16 || fmt.channels < 1) return null;
  const frames = Math.floor(data.length / (2 * fmt.channels));
  const channels = [];
  for (let c = 0; c < fmt.channels; c++) {
    const s = new Float32Array(frames);
    for (let i = 0; i < frames; i++) s[i] = data.readInt16LE((i * fmt.channels + c) * 2) / 32768;
    channels.push(s);
  }
  return { rate: fmt.rate, channels };
}

function writeWav(file, sampleRate, channels) {
  const frames = channels[0].length, n = channels.length;
  const buf = Buffer.alloc(44 + frames * n * 2);
  buf.write('RIFF', 0, 'ascii');
  buf.writeUInt32LE(36 + frames * n * 2, 4);
  buf.write('WAVEfmt ', 8, 'ascii');
  buf.writeUInt32LE(16, 16);
  buf.writeUInt16LE(1, 20);
  buf.writeUInt16LE(n, 22);
  buf.writeUInt32LE(sampleRate, 24);
  buf.writeUInt32LE(sampleRate * n * 2, 28);
  buf.writeUInt16LE(n * 2, 32);
  buf.writeUInt16LE(16, 34);
  buf.write('data', 36, 'ascii');
  buf.writeUInt32LE(frames * n * 2, 40);
  for (let i = 0; i < frames; i++)
    for (let c = 0; c < n; c++) {
      const v = Math.max(-1, Math.min(1, channels[c][i]));
      buf.writeInt16LE(Math.round(v * 32767), 44 + (i * n + c) * 2);
    }
  fs.writeFileSync(file, buf);
}

// Band-limited resampling: each output sample is the input convolved with a Blackman-
// windowed sinc whose cut-off sits a little below the lower of the two Nyquist frequencies.
function resample(input, from, to) {
  const ratio = to / from;
  const cutoff = 0.45 * Math.min(1, ratio);  // in cycles per input sample
  const half = Math.ceil(16 / Math.min(1, ratio));  // taps on each side
  const frames = Math.floor(input.length * ratio);
  const out = new Float32Array(frames);
  for (let j = 0; j < frames; j++) {
    const centre = j / ratio;
    const first = Math.max(0, Math.ceil(centre - half));
    const last = Math.min(input.length - 1, Math.floor(centre + half));
    let sum = 0, weight = 0;
    for (let i = first; i <= last; i++) {
      const x = i - centre;
      const w = 0.42 + 0.5 * Math.cos(Math.PI * x / half) + 0.08 * Math.cos(2 * Math.PI * x / half);
      const s = x === 0 ? 2 * cutoff : Math.sin(2 * Math.PI * cutoff * x) / (Math.PI * x);
      sum += input[i] * s * w;
      weight += s * w;
    }
    out[j] = weight > 0 ? sum / weight : 0;
  }
  return out;
}

let clips = 0, before = 0, after = 0;
function mirror(from, to) {
  fs.mkdirSync(to, { recursive: true });
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const src = path.join(from, entry.name), dst = path.join(to, entry.name);
    if (entry.isDirectory()) { mirror(src, dst); continue; }
    const buf = fs.readFileSync(src);
    const wav = entry.name.toLowerCase().endsWith('.wav') ? readWav(buf) : null;
    if (!wav || wav.rate <= rate) { fs.writeFileSync(dst, buf); continue; }
    writeWav(dst, rate, wav.channels.map((c) => resample(c, wav.rate, rate)));
    clips++;
    before += buf.length;
    after += fs.statSync(dst).size;
  }
}

fs.rmSync(outDir, { recursive: true, force: true });
mirror(inDir, outDir);
console.log(`resample_wavs: ${clips} clips to ${rate} Hz, ` +
            `${(before / 1048576).toFixed(1)} MB -> ${(after / 1048576).toFixed(1)} MB`);
