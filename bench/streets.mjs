// Writes a "DATA.$I$" for each city named on the command line from the real-world
// OpenStreetMap vector tiles of a public fixtures package (the benchmark's real street
// networks): every road of the city's tiles, in the order the tiles and their features come,
// chained into one polyline as a network exported way after way is, projected to metres and
// rounded to four decimals, a vertex equal to the one before it left out. The sections are either M perpendicular ones at even stations,
// 10 to 100 m to each side (lines), or M zero-length ones, half on vertices and half 5 m
// beside a segment (points). Numbers from a seeded generator, so the same tiles give the
// same files.
//
// usage: node streets.mjs PACKAGE_DIR OUTDIR CITY:M:lines|points[:SEED] ...
//   PACKAGE_DIR: node_modules of the fixtures package and its decoders; CITY: a folder of
//   its real-world tiles (bangkok, chicago, osm-qa-montevideo, ...).
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

import shared from './exchange_input.js';

const { generator, round4, stationSections, writeInput } = shared;

const [packageDir, outDir, ...wanted] = process.argv.slice(2);
if (!packageDir || !outDir || wanted.length === 0) {
  console.error('usage: node streets.mjs PACKAGE_DIR OUTDIR CITY:M:lines|points[:SEED] ...');
  process.exit(2);
}

// The decoders, from the folder the benchmark installed them in.
const require = createRequire(path.join(path.resolve(packageDir), 'noop.js'));
const load = async (name) => import(pathToFileURL(require.resolve(name)).href);
const { VectorTile } = await load('@mapbox/vector-tile');
const Pbf = (await load('pbf')).default;

const EARTH = 6371000;
const tilesDir = path.join(packageDir, '@mapbox/mvt-fixtures/real-world');

// The roads of a tile as lists of [lon, lat]: the "road" layer of a streets tileset, or the
// features of an OpenStreetMap QA tile that carry a "highway" tag.
function roads(file) {
  const [z, x, y] = path.basename(file, '.mvt').split('-').map(Number);
  const tile = new VectorTile(new Pbf(fs.readFileSync(file)));
  const out = [];
  for (const [name, layer] of Object.entries(tile.layers)) {
    for (let i = 0; i < layer.length; ++i) {
      const feature = layer.feature(i);
      const road = name === 'road' || (feature.properties && feature.properties.highway !== undefined);
      if (!road || feature.type !== 2) continue;  // lines only
      const geo = feature.toGeoJSON(x, y, z).geometry;
      const lines = geo.type === 'LineString' ? [geo.coordinates] : geo.type === 'MultiLineString' ? geo.coordinates : [];
      for (const line of lines) if (line.length >= 2) out.push(line);
    }
  }
  return out;
}

for (const spec of wanted) {
  const [city, mText, kind, seedText] = spec.split(':');
  const dir = path.join(tilesDir, city);
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.mvt')).sort();
  const ways = files.flatMap((f) => roads(path.join(dir, f)));
  if (ways.length === 0) {
    console.error(`streets: no roads in ${dir}`);
    process.exit(1);
  }
  // Equirectangular about the network's middle latitude.
  let lat0 = 0, count = 0;
  for (const w of ways) for (const [, lat] of w) lat0 += lat, ++count;
  lat0 /= count;
  const kx = (EARTH * Math.PI / 180) * Math.cos(lat0 * Math.PI / 180), ky = EARTH * Math.PI / 180;
  const xs = [], ys = [];
  // A way that starts where the last one ended joins it there: its first vertex is not
  // written again, nor any vertex equal to the one before it (no zero-length segments,
  // whose first would bound every zero-length section's answer).
  for (const w of ways) {
    for (const [lon, lat] of w) {
      const x = round4(lon * kx), y = round4(lat * ky);
      if (xs.length > 0 && x === xs[xs.length - 1] && y === ys[ys.length - 1]) continue;
      xs.push(x);
      ys.push(y);
    }
  }

  const m = Number(mText);
  const random = generator(Number(seedText || 1) * 7919 + m);
  const lines = [];
  if (kind === 'points') {
    for (let k = 0; k < m; ++k) {
      const v = Math.min(xs.length - 2, Math.floor(random() * (xs.length - 1)));
      if (k % 2 === 0) {
        lines.push([xs[v], ys[v], xs[v], ys[v]]);
        continue;
      }
      const dx = xs[v + 1] - xs[v], dy = ys[v + 1] - ys[v], len = Math.hypot(dx, dy);
      const t = 0.1 + 0.8 * random();
      const px = round4(xs[v] + t * dx - (len > 0 ? 5 * dy / len : 0));
      const py = round4(ys[v] + t * dy + (len > 0 ? 5 * dx / len : 0));
      lines.push([px, py, px, py]);
    }
  } else {
    lines.push(...stationSections(xs, ys, m, () => [10 + 90 * random(), 10 + 90 * random()]).lines);
  }
  writeInput(outDir, `${city}-${kind}`, xs, ys, lines);
  console.log(`streets: ${city}: ${ways.length} ways, ${xs.length} vertices, ${lines.length} ${kind}`);
}
