// Writes a "DATA.$I$" for each country named on the command line from a GeoJSON map of
// country outlines (the benchmark's real geometry): the mainland's outline (the polygon
// ring with the most vertices) projected to metres, and M sections perpendicular to it at
// even stations, 50 m to 2 km long, each reaching a random share of its length to either
// side. Numbers from a seeded generator, so the same map gives the same files.
//
// usage: node outlines.js MAP.geo.json OUTDIR CODE:M[:SEED] ...   (CODE as in the map's A3)
'use strict';
const fs = require('fs');
const path = require('path');

const [mapPath, outDir, ...wanted] = process.argv.slice(2);
if (!mapPath || !outDir || wanted.length === 0) {
  console.error('usage: node outlines.js MAP.geo.json OUTDIR CODE:M[:SEED] ...');
  process.exit(2);
}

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

const map = JSON.parse(fs.readFileSync(mapPath, 'utf8'));
const byCode = new Map();
for (const f of map.features) byCode.set(f.properties && f.properties.A3, f.geometry);

const round4 = (v) => Math.round(v * 1e4) / 1e4;
const EARTH = 6371000;

for (const spec of wanted) {
  const [code, mText, seedText] = spec.split(':');
  const geometry = byCode.get(code);
  if (!geometry) {
    console.error(`outlines: no country ${code} in the map`);
    process.exit(1);
  }
  const polygons = geometry.type === 'Polygon' ? [geometry.coordinates] : geometry.coordinates;
  let ring = polygons[0][0];
  for (const p of polygons) if (p[0].length > ring.length) ring = p[0];

  // Equirectangular about the ring's middle latitude: lengths true to a few per cent.
  let lat0 = 0;
  for (const [, lat] of ring) lat0 += lat;
  lat0 /= ring.length;
  const kx = (EARTH * Math.PI / 180) * Math.cos(lat0 * Math.PI / 180), ky = EARTH * Math.PI / 180;
  const xs = [], ys = [];
  for (const [lon, lat] of ring) {
    xs.push(round4(lon * kx));
    ys.push(round4(lat * ky));
  }

  // Stations by length along the outline.
  const along = [0];
  for (let i = 1; i < xs.length; ++i) along.push(along[i - 1] + Math.hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]));
  const total = along[along.length - 1];
  const m = Number(mText);
  const random = generator(Number(seedText || 1) * 7919 + m);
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
    const length = 50 + random() * 1950, left = length * (0.2 + 0.6 * random());
    lines.push([px + left * nx, py + left * ny, px - (length - left) * nx, py - (length - left) * ny].map(round4));
  }

  const out = [`${xs.length}`];
  for (let v = 0; v < xs.length; ++v) out.push(`${xs[v].toFixed(4)} ${ys[v].toFixed(4)}`);
  out.push(`${lines.length}`);
  for (const l of lines) out.push(l.map((v) => v.toFixed(4)).join(' '));
  fs.mkdirSync(outDir, { recursive: true });
  fs.writeFileSync(path.join(outDir, `${code}.input`), out.join('\r\n') + '\r\n');
  console.log(`outlines: ${code}: ${xs.length} vertices, ${lines.length} sections, outline ${(total / 1000).toFixed(0)} km`);
}
