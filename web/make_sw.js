// Writes BUILD_DIR/sw.js from web/sw.js: the list of files the offline copy holds and a cache
// version that is a digest of their contents, so every build that ships something different
// gets a cache of its own.
//   node make_sw.js SOURCE_SW BUILD_DIR
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [template, buildDir] = process.argv.slice(2);
const files = ['index.html', 'playroom.js', 'playroom.wasm', 'playroom.data', 'manifest.webmanifest',
               'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
const digest = crypto.createHash('sha256');
for (const f of files) {
  const body = fs.readFileSync(path.join(buildDir, f));  // a missing file fails the build
  digest.update(f + '\0' + body.length + '\0');
  digest.update(body);
}
const version = digest.digest('hex').slice(0, 16);
const list = ['./'].concat(files.map((f) => './' + f));
const out = fs.readFileSync(template, 'utf8')
  .replace('@VERSION@', version)
  .replace('@FILES@', JSON.stringify(list));
fs.writeFileSync(path.join(buildDir, 'sw.js'), out);
console.log('make_sw: cache playroom-' + version + ' of ' + files.length + ' files');
