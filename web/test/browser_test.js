// Plays the browser build in headless Chromium the way a phone delivers it: a landscape
// phone viewport at device pixel ratio 3 with touch input (real touch events through the
// DevTools protocol). Checks that the splash reaches the menu, that a tap on the halves
// button opens that game, that the volume set on the options screen survives a reload and
// that the bot plays one game (halves, or PLAYROOM_WEB_BOT_GAME) to its end through
// index.html?autoplay=GAME. Prints the download size and the load time.
//   node browser_test.js BUILD_DIR
// Screenshots go to BUILD_DIR/screenshots. Exits non-zero on the first failed check.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

const buildDir = path.resolve(process.argv[2] || 'build-web');
const shotDir = path.join(buildDir, 'screenshots');
// Debian's Chromium: the setting, else the one on PATH, else its usual place.
function findChromium() {
  if (process.env.PLAYROOM_CHROMIUM) return process.env.PLAYROOM_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir || '.', 'chromium');
    try { fs.accessSync(candidate, fs.constants.X_OK); return candidate; } catch (e) { /* next */ }
  }
  return '/usr/bin/chromium';
}
const chromiumPath = findChromium();
const viewport = { width: 844, height: 390 };
// The game the bot plays (PLAYROOM_WEB_BOT_GAME, else halves).
const botGame = process.env.PLAYROOM_WEB_BOT_GAME || 'halves';
const scale = 3;

let failures = 0, passes = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (ok) passes++; else failures++;
  return ok;
}

// ---- a static server on the loopback address ----
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// `served.root` may change while the server runs (a second build at the same address).
const served = { root: '' };
function serve(root) {
  served.root = root;
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const root = served.root;
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    if (!file.startsWith(root)) { res.writeHead(403); res.end(); return; }
    if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- what the browser downloads ----
function reportSizes() {
  let raw = 0, packed = 0;
  const parts = [];
  for (const name of ['index.html', 'playroom.js', 'playroom.wasm', 'playroom.data']) {
    const body = fs.readFileSync(path.join(buildDir, name));
    const gz = zlib.gzipSync(body, { level: 9 }).length;
    raw += body.length;
    packed += gz;
    parts.push(`${name} ${(gz / 1048576).toFixed(2)} MB`);
  }
  console.log(`download: ${(packed / 1048576).toFixed(2)} MB gzip-compressed ` +
              `(${(raw / 1048576).toFixed(2)} MB raw): ${parts.join(', ')}`);
}

// ---- the page ----
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Game {
  constructor(page, cdp, log) { this.page = page; this.cdp = cdp; this.log = log; }

  ask(fn, arg) {
    return this.page.evaluate(([f, a]) => {
      if (!window.Module || !Module.calledRun) return null;
      return a === undefined ? Module.ccall(f, 'string', [], [])
                             : Module.ccall(f, f === 'playroom_slider' ? 'number' : 'string',
                                            ['string'], [a]);
    }, [fn, arg]);
  }
  scene() { return this.ask('playroom_scene'); }
  text(name) { return this.ask('playroom_text', name); }
  slider(name) { return this.ask('playroom_slider', name); }
  async rect(name) {
    const r = await this.ask('playroom_rect', name);
    if (!r) return null;
    const [x, y, width, height] = r.split(' ').map(Number);
    return { x, y, width, height };
  }

  async until(what, test, seconds) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const value = await test();
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out after ${seconds} s waiting for ${what}`);
      await sleep(100);
    }
  }
  async untilScene(name, seconds = 20) {
    await this.until(`the scene "${name}"`, async () => (await this.scene()) === name, seconds);
  }
  // The named object's rectangle once it is on screen and has stopped moving.
  async settled(name, seconds = 15) {
    let last = null;
    return this.until(`"${name}" on screen`, async () => {
      const r = await this.rect(name);
      const onScreen = r && r.width > 1 && r.height > 1 && r.x + r.width > 0 &&
                       r.y + r.height > 0 && r.x < viewport.width && r.y < viewport.height;
      const same = onScreen && last && Math.abs(r.x - last.x) < 0.5 &&
                   Math.abs(r.y - last.y) < 0.5 && Math.abs(r.width - last.width) < 0.5;
      last = onScreen ? r : null;
      return same ? r : null;
    }, seconds);
  }

  // Touches as a finger makes them: touchStart, a few moves, touchEnd.
  async touch(type, x, y) {
    await this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
    });
  }
  async tap(x, y) {
    await this.touch('touchStart', x, y);
    await sleep(80);
    await this.touch('touchEnd', x, y);
    await sleep(150);
  }
  async drag(x0, y0, x1, y1, steps = 10) {
    await this.touch('touchStart', x0, y0);
    await sleep(60);
    for (let i = 1; i <= steps; i++) {
      await this.touch('touchMove', x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
      await sleep(30);
    }
    await sleep(60);
    await this.touch('touchEnd', x1, y1);
    await sleep(150);
  }
  async tapObject(name) {
    const r = await this.settled(name);
    await this.tap(r.x + r.width / 2, r.y + r.height / 2);
  }
}

async function open(context, query, log) {
  const page = await context.newPage();
  page.on('console', (msg) => {
    const text = msg.text();
    log.push(text);
    if (process.env.PLAYROOM_WEB_TEST_VERBOSE) console.log('  [page] ' + text);
  });
  page.on('pageerror', (err) => { log.push('pageerror: ' + err.message); console.log('  [page error] ' + err.message); });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  return { page, game: new Game(page, cdp, log) };
}

async function navigate(game, url) {
  await game.page.goto(url, { waitUntil: 'load' });
  // Navigation start to the first frame the game drew, in milliseconds.
  return game.until('the first frame', () => game.page.evaluate(
    () => (window.Module && Module.playroomFirstFrame) || (window.Module && Module.playroomExit !== undefined && -1) || 0), 30);
}

// Opens the options through the parent gate, from the menu.
async function openOptions(game) {
  await game.tapObject('OptionsButton');
  const problem = await game.until('the gate\'s problem', async () => {
    const t = await game.text('Problem');
    return t && /\d+\s*\+\s*\d+/.test(t) ? t : null;
  }, 10);
  const [, a, b] = problem.match(/(\d+)\s*\+\s*(\d+)/);
  const sum = String(Number(a) + Number(b));
  await sleep(600);  // the gate's window grows in
  let answer = null;
  for (let i = 0; i < 4 && !answer; i++)
    if ((await game.text('Answer' + i)).trim() === sum) answer = 'Answer' + i;
  if (!check(answer !== null, `the gate offers the answer to "${problem.trim()}"`)) return false;
  await game.tapObject(answer);
  await game.settled('AudioSlider', 10);
  return true;
}

// ---- like an installed app: manifest, full screen, offline, updates ----
async function installableAndOffline(context, page, game, base, log) {
  // The manifest parses, names its icons, and they load as pictures.
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const m = await (await fetch(link.href)).json();
    const icons = [];
    for (const icon of m.icons) {
      const blob = await (await fetch(icon.src)).blob();
      const bitmap = await createImageBitmap(blob);
      icons.push(`${icon.sizes}:${bitmap.width}x${bitmap.height}:${icon.purpose}`);
    }
    return { display: m.display, orientation: m.orientation, start: m.start_url, icons };
  }).catch((e) => ({ error: e.message }));
  check(manifest.display === 'fullscreen' && manifest.orientation === 'landscape' &&
        manifest.icons && manifest.icons.includes('192x192:192x192:any') &&
        manifest.icons.includes('512x512:512x512:maskable'),
        'the manifest parses and its icons load (' + JSON.stringify(manifest) + ')');
  const cdp = await context.newCDPSession(page);
  const installability = await cdp.send('Page.getInstallabilityErrors').catch((e) => ({ error: e.message }));
  const errors = (installability.installabilityErrors || []).map((e) => e.errorId);
  check(!installability.error && errors.length === 0,
        'Chromium reports no installability errors' + (errors.length ? ': ' + errors.join(', ') : ''));

  // The first touch asked for the full screen (headless Chromium may refuse it: the game plays on).
  const asked = await page.evaluate(() => window.playroomAsked);
  check(asked && asked.fullscreen, 'the first touch asked for the full screen (' + JSON.stringify(asked) + ')');

  // Offline after the first visit: the menu comes, a tap opens a game, the volume stays.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await game.until('the offline copy to control the page', () => page.evaluate(
    () => !!navigator.serviceWorker.controller), 30);
  await game.untilScene('menu', 30);
  await context.setOffline(true);
  try {
    await navigate(game, base + 'index.html');
    await game.untilScene('menu', 30);
    check(true, 'offline, a reload reaches the menu');
    await page.screenshot({ path: path.join(shotDir, 'offline_menu.png') });
    await game.tapObject('Game_memo').catch(() => game.tapObject('Game_halves'));
    await game.until('a game to open offline', async () => {
      const sc = await game.scene();
      return sc && sc !== 'menu' && sc !== 'splash' ? sc : null;
    }, 20);
    check(true, 'offline, a tap opens a game');
    await navigate(game, base + 'index.html');
    await game.untilScene('menu', 30);
    if (await openOptions(game)) {
      const kept = await game.slider('AudioSlider');
      check(Math.abs(kept - (lastVolume ?? kept)) < 0.02,
            `offline, the volume is still there (${kept.toFixed(2)})`);
      await game.tapObject('BackButton');
    }
  } finally {
    await context.setOffline(false);
  }

  // A second build with a changed file at the same address: after a reload (which finds and
  // installs it) and a restart, the new build runs, and the cache holds only its files.
  const second = fs.mkdtempSync(path.join(require('os').tmpdir(), 'playroom-build2-'));
  try {
    for (const f of fs.readdirSync(buildDir))
      if (fs.statSync(path.join(buildDir, f)).isFile()) fs.copyFileSync(path.join(buildDir, f), path.join(second, f));
    const page2 = fs.readFileSync(path.join(second, 'index.html'), 'utf8')
      .replace('<title>Playroom</title>', '<title>Playroom</title>\n<meta name="playroom-build" content="second">');
    fs.writeFileSync(path.join(second, 'index.html'), page2);
    require('child_process').execFileSync('node', [path.join(__dirname, 'make_sw.js'),
      path.join(__dirname, 'sw.js'), second], { stdio: 'ignore' });
    served.root = second;
    await navigate(game, base + 'index.html');
    // (A page that reloads into the new build destroys the context being asked: not yet.)
    const safely = (fn) => page.evaluate(fn).catch(() => null);
    await game.until('the second build to install', () => safely(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      return !!(reg && reg.waiting);
    }), 60);
    // The restart: the game opened again.
    await page.goto(base + 'index.html', { waitUntil: 'load' }).catch(() => {});
    const marker = await game.until('the second build to run', () => safely(
      () => !!document.querySelector('meta[name=playroom-build]')), 30).catch(() => false);
    check(marker, 'after a reload and a restart the second build runs');
    await game.until('the menu of the second build', async () => (await game.scene().catch(() => null)) === 'menu', 30);
    const cached = await page.evaluate(async () => {
      const names = await caches.keys();
      const files = [];
      for (const n of names) for (const r of await (await caches.open(n)).keys()) files.push(new URL(r.url).pathname);
      return { names, files };
    });
    const want = JSON.parse(fs.readFileSync(path.join(second, 'sw.js'), 'utf8').match(/const FILES = (.*);/)[1])
      .map((f) => f.replace(/^\./, ''));
    const version = fs.readFileSync(path.join(second, 'sw.js'), 'utf8').match(/const VERSION = '(\w+)'/)[1];
    check(cached.names.length === 1 && cached.names[0] === 'playroom-' + version &&
          cached.files.length === want.length && want.every((f) => cached.files.includes(f)),
          'the cache holds only the second build\'s files (' + cached.names.join(', ') + ')');
  } finally {
    served.root = buildDir;
    fs.rmSync(second, { recursive: true, force: true });
  }
}

let lastVolume = null;

async function main() {
  reportSizes();
  fs.mkdirSync(shotDir, { recursive: true });
  const server = await serve(buildDir);
  const base = `http://127.0.0.1:${server.address().port}/`;
  // WebGL on the CPU; no background connections (the test machine has no network).
  const browserArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                       '--autoplay-policy=no-user-gesture-required', '--disable-background-networking',
                       '--disable-component-update', '--disable-sync', '--disable-quic', '--no-first-run'];
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: browserArgs });
  // The phone's browser keeps a profile (an incognito context is never installable).
  const profile = fs.mkdtempSync(path.join(require('os').tmpdir(), 'playroom-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, headless: true, args: browserArgs,
    viewport, deviceScaleFactor: scale, isMobile: true, hasTouch: true,
  });
  const log = [];
  try {
    const { page, game } = await open(context, '', log);

    // Splash to menu; the load time is measured on this first visit.
    const firstFrame = await navigate(game, base + 'index.html');
    const ready = await page.evaluate(() => Module.playroomRuntimeReady);
    console.log(`load: navigation start to the splash's first frame: ${firstFrame.toFixed(0)} ms ` +
                `(data loaded and code compiled after ${ready.toFixed(0)} ms)`);
    const backing = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.width, c.height, c.clientWidth, c.clientHeight];
    });
    check(backing[0] === viewport.width * scale && backing[1] === viewport.height * scale,
          `the canvas draws at the device pixel ratio (${backing.join(' x ')})`);
    check((await game.scene()) === 'splash', 'the game starts on the splash');
    await game.untilScene('menu', 30);
    check(true, 'the splash reaches the menu');
    await game.settled('Game_halves', 20);
    await sleep(500);
    await page.screenshot({ path: path.join(shotDir, 'menu.png') });
    const screen = (await game.ask('playroom_screen')).split(' ').map(Number);
    check(screen[0] === backing[0] && screen[1] === backing[1] && screen[2] === 96 * scale,
          `the game's screen follows the canvas (${screen.join(' ')})`);
    // Turned to portrait, the canvas and the game's screen follow.
    await page.setViewportSize({ width: viewport.height, height: viewport.width });
    const turned = await game.until('the portrait size', async () => {
      const s = (await game.ask('playroom_screen')).split(' ').map(Number);
      return s[0] === viewport.height * scale && s[1] === viewport.width * scale ? s : null;
    }, 10).catch(() => null);
    check(turned !== null, 'the game follows a turn to portrait');
    // Upright, the paused game shows the turn-the-phone picture and takes no input.
    const hint = await game.until('the turn-the-phone picture', () => game.rect('Phone'), 10).catch(() => null);
    check(hint !== null, 'a portrait screen shows the turn-the-phone picture');
    await sleep(500);
    await page.screenshot({ path: path.join(shotDir, 'portrait.png') });
    await game.tap(viewport.height / 2, viewport.width / 2);
    await game.tap(viewport.height / 4, viewport.width / 2);
    await sleep(800);
    check((await game.scene()) === 'menu', 'no input goes through the picture');
    await page.setViewportSize(viewport);
    await game.until('the picture to go', async () => !(await game.rect('Phone')), 10).catch(() => null);
    check(!(await game.rect('Phone')), 'turned back to landscape, the game goes on');
    await game.until('the landscape size', async () =>
      (await game.ask('playroom_screen')).startsWith(`${viewport.width * scale} `), 10);
    await game.settled('Game_halves', 20);
    const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);

    // A tap on the halves button opens the game.
    await game.tapObject('Game_halves');
    await game.untilScene('halves', 20);
    check(true, 'a tap on the halves button opens the halves game');
    await sleep(2500);
    await page.screenshot({ path: path.join(shotDir, 'halves.png') });
    const after = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);
    check(scrolled.every((v, i) => v === [0, 0, 1][i]) && after.every((v, i) => v === [0, 0, 1][i]),
          'touches neither scroll nor zoom the page');

    // The volume set on the options screen survives a reload.
    await navigate(game, base + 'index.html');
    await game.untilScene('menu', 30);
    if (await openOptions(game)) {
      const before = await game.slider('AudioSlider');
      const target = before > 0.5 ? 0.2 : 0.8;
      const r = await game.settled('AudioSlider');
      const y = r.y + r.height / 2;
      // A drag along the bar to the new value, ending with a tap on the same spot.
      const x = r.x + r.width * target;
      await game.drag(r.x + r.width * (before > 0.5 ? 0.9 : 0.1), y, x, y);
      await game.tap(x, y);
      const set = await game.slider('AudioSlider');
      check(Math.abs(set - before) > 0.2, `the slider moved (${before.toFixed(2)} -> ${set.toFixed(2)})`);
      await game.tapObject('BackButton');
      await game.until('the options to close', async () => !(await game.rect('AudioSlider')), 10);
      await game.until('the settings to be stored', () => page.evaluate(
        () => Module.playroomSyncIdle && Module.playroomSyncIdle()), 10);
      await sleep(300);
      await navigate(game, base + 'index.html');
      await game.untilScene('menu', 30);
      if (await openOptions(game)) {
        const kept = await game.slider('AudioSlider');
        lastVolume = kept;
        check(Math.abs(kept - set) < 0.02,
              `the volume survives a reload (set ${set.toFixed(2)}, read back ${kept.toFixed(2)})`);
      }
    }
    await installableAndOffline(context, page, game, base, log);
    await page.close();

    // The bot plays one game (opened from the menu) to the celebration and the game tells the
    // page it ended. One game only: a tour of every game would take far too long in real time.
    const botLog = [];
    // Its own page at pixel ratio 1: the run is long, and WebGL runs on the CPU here.
    const botContext = await browser.newContext({
      viewport, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
    });
    const query = '?autoplay=' + encodeURIComponent(botGame);
    const bot = await open(botContext, query, botLog);
    await navigate(bot.game, base + 'index.html' + query);
    const status = await bot.game.until('the bot to finish', () => bot.page.evaluate(
      () => (window.Module && Module.playroomExit !== undefined) ? String(Module.playroomExit) : null), 600);
    check(status === '0', `the bot's run ends with status 0 (got ${status})`);
    const table = botLog.filter((l) => l.startsWith('autoplay: '));
    if (table.length) console.log(table.map((l) => '  ' + l).join('\n'));
    const row = new RegExp('^autoplay: ' + botGame.replace(/[^\w]/g, '\\$&') + '\\s+played to the end');
    check(table.some((l) => row.test(l)), `the bot played ${botGame} to its end`);
    check(botLog.some((l) => l.includes('web: the game ended')), 'the end is logged to the console');
    await bot.page.close();
    await botContext.close();

    const errors = log.concat(botLog).filter((l) => /^error: |pageerror|Aborted/.test(l));
    check(errors.length === 0, 'no errors in the log' + (errors.length ? ': ' + errors.slice(0, 5).join(' | ') : ''));
  } catch (err) {
    check(false, err.message);
    console.log(log.slice(-30).map((l) => '  [page] ' + l).join('\n'));
  } finally {
    await context.close().catch(() => {});
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`browser: ${passes} passed, ${failures} failed`);
  process.exit(failures ? 1 : 0);
}

main();
