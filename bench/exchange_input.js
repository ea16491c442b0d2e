// What the benchmark's real-geometry scripts (outlines.js, streets.mjs) share: a seeded
// generator, the rounding a file holds, sections perpendicular to a polyline at even
// stations, and the "DATA.$I$" text.
'use strict';
const fs = require('fs');
const path = require('path');

// A small seeded generator (mulberry32): the same numbers on every machine.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const round4 = (v) => Math.round(v * 1e4) / 1e4;

// m sections perpendicular to the polyline at stations evenly spread by length, each
// reaching sides() = [left, right] metres to either side, rounded as a file holds them.
function stationSections(xs, ys, m, sides) {
  const along = [0];
  for (let i = 1; i < xs.length; ++i) along.push(along[i - 1] + Math.hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]));
  const total = along[along.length - 1];
  const lines = [];
  let i = 0;
  for (let k = 0; k < m; ++k) {
    const s = (k + 0.5) * total / m;
    while (i + 2 < along.length && along[i + 1] < s) ++i;
    const len = Math.hypot(xs[i + 1] - xs[i], ys[i + 1] - ys[i]);
    if (len === 0) continue;
    const f = (s - along[i]) / len;
    const px = xs[i] + f * (xs[i + 1] - xs[i]), py = ys[i] + f * (ys[i + 1] - ys[i]);
    const nx = -(ys[i + 1] - ys[i]) / len, ny = (xs[i + 1] - xs[i]) / len;
    const [left, right] = sides();
    lines.push([px + left * nx, py + left * ny, px - right * nx, py - right * ny].map(round4));
  }
  return { lines, total };
}

// OUTDIR/NAME.input: the vertices, then the sections, four decimals, CR LF.
function writeInput(outDir, name, xs, ys, lines) {
  const out = [`${xs.length}`];
  for (let v = 0; v < xs.length; ++v) out.push(`${xs[v].toFixed(4)} ${ys[v].toFixed(4)}`);
  out.push(`${lines.length}`);
  for (const l of lines) out.push(l.map((v) => v.toFixed(4)).join(' '));
  fs.mkdirSync(outDir, { recursive: true });
  fs.writeFileSync(path.join(outDir, `${name}.input`), out.join('\r\n') + '\r\n');
}

module.exports = { generator, round4, stationSections, writeInput };
