// Writes a "DATA.$I$" for each country named on the command line from a GeoJSON map of
// country outlines (the benchmark's real geometry): the mainland's outline (the polygon
// ring with the most vertices) projected to metres, and M sections perpendicular to it at
// even stations, 50 m to 2 km long, each reaching a random share of its length to either
// side. Numbers from a seeded generator, so the same map gives the same files.
//
// usage: node outlines.js MAP.geo.json OUTDIR CODE:M[:SEED] ...   (CODE as in the map's A3)
'use strict';
const fs = require('fs');

const [mapPath, outDir, ...wanted] = process.argv.slice(2);
if (!mapPath || !outDir || wanted.length === 0) {
  console.error('usage: node outlines.js MAP.geo.json OUTDIR CODE:M[:SEED] ...');
  process.exit(2);
}

const { generator, round4, stationSections, writeInput } = require('./exchange_input.js');

const map = JSON.parse(fs.readFileSync(mapPath, 'utf8'));
const byCode = new Map();
for (const f of map.features) byCode.set(f.properties && f.properties.A3, f.geometry);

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
  const m = Number(mText);
  const random = generator(Number(seedText || 1) * 7919 + m);
  const { lines, total } = stationSections(xs, ys, m, () => {
    const length = 50 + random() * 1950, left = length * (0.2 + 0.6 * random());
    return [left, length - left];
  });
  writeInput(outDir, code, xs, ys, lines);
  console.log(`outlines: ${code}: ${xs.length} vertices, ${lines.length} sections, outline ${(total / 1000).toFixed(0)} km`);
}
