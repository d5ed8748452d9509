// The web page in headless chromium: the built-in demo and the LATTICE demo run a fixed number
// of frames with scripted input and must show quillrun's pictures of the same frames; sound
// reaches the worklet; a state saved in the page round-trips; a bad file shows a message and
// the page plays on.
//   node browser_test.mjs BUILD_WEB QUILLRUN DEMOS_DIR [--bench FRAMES] [--shots DIR]
// With --bench it only measures the page's frames per second against quillrun's.
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const tools = path.resolve(here, '../../web/test');
const require = createRequire(path.join(tools, 'package.json'));
const puppeteer = require('puppeteer-core');

const [buildWeb, quillrun, demos, ...rest] = process.argv.slice(2);
const option = (name) => {
  const i = rest.indexOf(name);
  return i >= 0 ? rest[i + 1] : null;
};
const benchFrames = parseInt(option('--bench') || '0', 10);
const shots = option('--shots');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-web-'));
let failures = 0;
const check = (ok, what) => {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) ++failures;
};

// A zip archive of the files ({name, data}), deflated.
function zip(files) {
  const crcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (b) => {
    let c = 0xffffffff;
    for (const v of b) c = crcTable[(c ^ v) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const locals = [];
  const central = [];
  let offset = 0;
  for (const f of files) {
    const name = Buffer.from(f.name);
    const packed = zlib.deflateRawSync(f.data);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(8, 8);
    head.writeUInt32LE(crc(f.data), 14);
    head.writeUInt32LE(packed.length, 18);
    head.writeUInt32LE(f.data.length, 22);
    head.writeUInt16LE(name.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    head.copy(entry, 10, 8, 30);
    entry.writeUInt32LE(offset, 42);
    locals.push(head, name, packed);
    central.push(entry, name);
    offset += 30 + name.length + packed.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// A static server of the build folder, as any web host would serve it, and a page of another
// site's kind that holds the page in an iframe.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.css': 'text/css'};
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  if (name === '/embedding.html') {
    response.writeHead(200, {'Content-Type': 'text/html'});
    response.end('<!DOCTYPE html><iframe id="game" src="quillmark.html?manual=1" ' +
                 'width="700" height="560" allow="autoplay; fullscreen; gamepad"></iframe>');
    return;
  }
  const root = path.resolve(buildWeb);
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) ||
      fs.statSync(file).isDirectory()) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

// quillrun's picture of the last frame, as RGBA bytes. Each run gets its own copy of the
// board demos, which write their storage beside them.
function quillrunPicture(name, frames, presses, content) {
  const folder = fs.mkdtempSync(path.join(work, 'run-'));
  for (const f of fs.readdirSync(demos))
    if (/\.(cdf|bin|csmp|cins|cmus)$/.test(f)) fs.copyFileSync(path.join(demos, f), path.join(folder, f));
  const png = path.join(work, name + '-quillrun.png');
  const args = ['--frames', String(frames), '--aspect', 'native', '--screenshot', png];
  for (const p of presses) args.push('--press', p);
  if (content) args.push(path.join(folder, content));
  execFileSync(quillrun, args, {stdio: 'ignore'});
  return execFileSync('convert', [png, '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 24});
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: 'new',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--disable-gpu'],
  userDataDir: path.join(work, 'profile'),
});
try {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 640});
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  if (process.env.QUILL_WEB_VERBOSE) page.on('console', (m) => console.log('page: ' + m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  await page.goto(base + 'quillmark.html?manual=1');
  await page.waitForSelector('body[data-ready]', {timeout: 30000}).catch((e) => {
    throw new Error('the page did not start: ' + logs.join('; '));
  });

  // The canvas as drawn, compared with quillrun's picture pixel for pixel.
  const canvasPixels = () => page.evaluate(() => {
    const c = document.getElementById('picture');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    return {width: c.width, height: c.height, data: Array.from(d.data)};
  });
  const samePicture = async (name, expected) => {
    const got = await canvasPixels();
    if (shots) {
      fs.mkdirSync(shots, {recursive: true});
      await (await page.$('#picture')).screenshot({path: path.join(shots, name + '.png')});
      fs.copyFileSync(path.join(work, name + '-quillrun.png'), path.join(shots, name + '-quillrun.png'));
    }
    let differing = 0;
    for (let i = 0; i < expected.length; ++i) if (got.data[i] !== expected[i]) ++differing;
    check(got.width * got.height * 4 === expected.length && differing === 0,
          `${name}: the page's picture (${got.width} x ${got.height}) equals quillrun's` +
          (differing ? ` (${differing} bytes differ)` : ''));
  };
  const step = (frames, words) => page.evaluate((n, w) => window.quill.step(n, w), frames, words);

  if (benchFrames > 0) {
    // Best of three rounds each, interleaved, so that a busy machine hurts both alike. The
    // page's frame includes its picture and sound; quillrun is timed bare and with its sound
    // rendered (--wav).
    const native = (extra) => parseFloat(execFileSync(quillrun,
      ['--frames', String(benchFrames), '--bench', ...extra]).toString().match(/([0-9.]+) frames\/s/)[1]);
    let web = 0;
    let bare = 0;
    let withSound = 0;
    for (let round = 0; round < 3; ++round) {
      web = Math.max(web, (await page.evaluate((n) => window.quill.bench(n), benchFrames)).fps);
      bare = Math.max(bare, native([]));
      withSound = Math.max(withSound, native(['--wav', path.join(work, 'bench.wav')]));
    }
    console.log(`page: ${web.toFixed(0)} frames/s (${benchFrames} frames, picture and sound)`);
    console.log(`quillrun --bench: ${bare.toFixed(0)} frames/s; the page runs at ${(100 * web / bare).toFixed(0)}%`);
    console.log(`quillrun --bench --wav: ${withSound.toFixed(0)} frames/s; the page runs at ` +
                `${(100 * web / withSound).toFixed(0)}%`);
  } else {
    // The built-in demo: 60 frames still, then player 1 holds right and the right button on
    // the keyboard (the desktop's keys: the arrows and C).
    await step(60, [0, 0, 0]);
    await page.keyboard.down('ArrowRight');
    await page.keyboard.down('KeyC');
    await step(60, null);
    await page.keyboard.up('ArrowRight');
    await page.keyboard.up('KeyC');
    await samePicture('demo', quillrunPicture('demo', 120, ['p1right@61-120', 'p1a@61-120']));

    // Sound: the frames' blocks reach the worklet, which plays them.
    await page.evaluate(() => window.quill.startSound());
    await step(30, [0, 0, 0]);
    await new Promise((r) => setTimeout(r, 700));
    const sound = await page.evaluate(() => window.quill.sound());
    check(sound.running && sound.received >= 30 * 800 && sound.played > 0,
          `sound: the worklet received ${sound.received} frames and played ${sound.played}`);

    // A state saved in the page round-trips: loading it shows its frame again, and the frames
    // after it are the same as the first time.
    const state = await page.evaluate(() => window.quill.saveState());
    const before = await canvasPixels();
    await step(40, [0, 0x04, 0]);
    const after = await canvasPixels();
    const loaded = await page.evaluate((s) => window.quill.loadState(s), state);
    const restored = await canvasPixels();
    await step(40, [0, 0x04, 0]);
    const again = await canvasPixels();
    check(state && loaded && restored.data.every((v, i) => v === before.data[i]) &&
          again.data.every((v, i) => v === after.data[i]),
          `state: ${state ? state.length : 0} bytes saved and loaded back, the same frames follow`);
    // Through the page's own buttons: a slot in IndexedDB, and a state file uploaded.
    await page.select('#slot', '3');
    await page.click('#save');
    await page.waitForFunction(() => window.quill.stored('state:demo:3').then((v) => v !== null));
    const inSlot = await canvasPixels();
    await step(25, [0, 0x01, 0]);
    // The buttons work asynchronously (IndexedDB, the file's bytes): wait for the picture.
    const waitForPicture = async (expected) => {
      for (let tries = 0; tries < 50; ++tries) {
        const got = await canvasPixels();
        if (got.data.every((v, k) => v === expected.data[k])) return true;
        await new Promise((r) => setTimeout(r, 100));
      }
      return false;
    };
    await page.click('#load');
    const fromSlot = await waitForPicture(inSlot);
    // Download state writes a file; stepping on and uploading it shows its frame again.
    const downloads = path.join(work, 'downloads');
    fs.mkdirSync(downloads);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    const downloadedAt = await canvasPixels();
    await page.click('#download');
    const stateFile = path.join(downloads, 'demo.qstate');
    for (let tries = 0; tries < 50 && !fs.existsSync(stateFile); ++tries)
      await new Promise((r) => setTimeout(r, 100));
    await step(25, [0, 0x02, 0]);
    let uploaded = false;
    if (fs.existsSync(stateFile)) {
      await (await page.$('#upload')).uploadFile(stateFile);
      uploaded = await waitForPicture(downloadedAt);
    }
    check(fromSlot && uploaded,
          'state: the Save and Load buttons keep a slot; a downloaded state file uploads again');
    const damaged = await page.evaluate((s) => window.quill.loadState(s.slice(0, s.length / 2)), state);
    check(!damaged && (await page.evaluate(() => window.quill.message())) !== '',
          'state: a damaged state is refused with a message');

    // A bad file: a clear message, and the demo plays on.
    const title = await page.evaluate(() => window.quill.title());
    const bad = await page.evaluate(() => window.quill.openFiles([
      {name: 'broken.a78', data: Array.from({length: 300}, (_, i) => i & 0xff)}]));
    const message = await page.evaluate(() => window.quill.message());
    const framesBefore = await page.evaluate(() => window.quill.frames());
    await step(10, [0, 0, 0]);
    const running = (await page.evaluate(() => window.quill.frames())) === framesBefore + 10 &&
                    (await page.evaluate(() => window.quill.title())) === title;
    check(!bad && /broken\.a78/.test(message) && message.length > 20 && running,
          `bad file: "${message.replace(/\n/g, ' ')}"; the game runs on`);
    const alone = await page.evaluate((d) => window.quill.openFiles([{name: 'lattice.cdf', data: d}]),
                                      Array.from(fs.readFileSync(path.join(demos, 'lattice.cdf'))));
    check(!alone && /not given: lattice\.bin/.test(await page.evaluate(() => window.quill.message())),
          'bad file: a descriptor given without its files names the ones missing');
    const gone = await page.evaluate(() => window.quill.loadUrl('boards/nothing.a78'));
    check(!gone && /cannot be fetched.*404/.test(await page.evaluate(() => window.quill.message())),
          'bad file: a ?cart= address that is not there is told');
    const badZip = await page.evaluate(() => window.quill.openFiles([
      {name: 'game.zip', data: [0x50, 0x4b, 3, 4, 1, 2, 3]}]));
    check(!badZip && /zip/.test(await page.evaluate(() => window.quill.message())),
          'bad file: a damaged zip archive is refused with a message');

    // The LATTICE demo from the static folder, its descriptor's files fetched beside it.
    const ok = await page.evaluate(() => window.quill.loadUrl('boards/lattice.cdf'));
    check(ok, 'LATTICE: boards/lattice.cdf loads from its URL');
    await step(90, [0, 0, 0]);
    await step(60, [0, 0x02 | 0x20, 0]);
    await samePicture('lattice', quillrunPicture('lattice', 150, ['p1down@91-150', 'p1a@91-150'],
                                                 'lattice.cdf'));

    // Its EEPROM (each start adds one to a count) is kept in the browser across page loads.
    const stored = () => page.evaluate(() => window.quill.stored('storage:lattice.cdf:lattice.eep'));
    await page.evaluate(() => window.quill.saveStorage());
    const first = await stored();
    await page.reload();
    await page.waitForSelector('body[data-ready]', {timeout: 30000});
    await page.evaluate(() => window.quill.loadUrl('boards/lattice.cdf'));
    await step(30, [0, 0, 0]);
    await page.evaluate(() => window.quill.saveStorage());
    const second = await stored();
    check(first && second && first.length === second.length && first.some((v, i) => v !== second[i]),
          'LATTICE: the EEPROM image is kept in IndexedDB and read at the next start');

    // The same game dropped as a zip, its files in a folder.
    const files = ['lattice.cdf', 'lattice.bin', 'music.csmp', 'music.cins', 'tune.cmus', 'jingle.cmus']
      .map((f) => ({name: 'game/' + f, data: fs.readFileSync(path.join(demos, f))}));
    const archive = Array.from(zip(files));
    const zipped = await page.evaluate((d) => window.quill.openFiles([{name: 'lattice.zip', data: d}]),
                                       archive);
    check(zipped && (await page.evaluate(() => window.quill.title())) === 'Quillmark LATTICE Demo',
          'zip: the LATTICE demo loads from a zip archive');
    // Damaged archives: every answer is a game or a message, never a hang or a script error.
    const answers = await page.evaluate(async (d) => {
      let seed = 7;
      const random = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 4294967296;
      let messages = 0;
      let others = 0;
      for (let n = 0; n < 60; ++n) {
        const bytes = Uint8Array.from(d);
        for (let k = 0; k < 8; ++k) bytes[Math.floor(random() * bytes.length)] = random() * 256;
        try { await readZip(bytes); } catch (e) { if (e instanceof Error) ++messages; else ++others; }
      }
      return {messages, others};
    }, archive);
    check(answers.others === 0, `zip: 60 damaged archives read or refused (${answers.messages} refused)`);

    // In an iframe of another page.
    await page.goto(base + 'embedding.html');
    const frame = await (await page.waitForSelector('#game')).contentFrame();
    await frame.waitForSelector('body[data-ready]', {timeout: 30000});
    const embedded = await frame.evaluate(() => window.quill.step(20, [0, 0, 0]));
    check(embedded === 20, 'iframe: the page runs inside another page');

    // A phone: the touch buttons show and press the joystick.
    const phone = await browser.newPage();
    await phone.setViewport({width: 390, height: 780, isMobile: true, hasTouch: true});
    await phone.goto(base + 'quillmark.html?manual=1');
    await phone.waitForSelector('body[data-ready]', {timeout: 30000});
    const right = await phone.$('#touch button[data-bit=p1right]');
    const box = right && (await right.boundingBox());
    let touched = null;
    if (box) {
      await phone.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
      touched = await phone.evaluate(() => window.quill.inputs());
      await phone.touchscreen.touchEnd();
    }
    const released = await phone.evaluate(() => window.quill.inputs());
    check(box && touched[1] === 0x08 && released[1] === 0,
          'touch: the buttons show on a small screen and hold the joystick while touched');
    await phone.close();

    // Two game pads of the standard mapping: the first is player 1, the second player 2.
    const pads = await browser.newPage();
    await pads.evaluateOnNewDocument(() => {
      const pad = (index, pressed, axes) => ({
        index, mapping: 'standard', connected: true, axes,
        buttons: Array.from({length: 17}, (_, i) => ({pressed: pressed.includes(i), value: 0})),
      });
      navigator.getGamepads = () => [pad(0, [15, 1, 9], [0, 0]), null, pad(2, [0], [0, -1])];
    });
    await pads.goto(base + 'quillmark.html?manual=1');
    await pads.waitForSelector('body[data-ready]', {timeout: 30000});
    const padWords = await pads.evaluate(() => window.quill.inputs());
    check(padWords[0] === 0x80 && padWords[1] === (0x08 | 0x20) && padWords[2] === (0x01 | 0x10),
          `gamepads: two standard pads give players 1 and 2 (${padWords.join(', ')})`);
    await pads.close();

    // Free running: the sound clock paces the frames (60 a second, not the screen's rate).
    await page.goto(base + 'quillmark.html');
    await page.waitForSelector('body[data-ready]', {timeout: 30000});
    await page.evaluate(() => window.quill.startSound());
    await new Promise((r) => setTimeout(r, 500));
    const start = await page.evaluate(() => [window.quill.frames(), performance.now()]);
    await new Promise((r) => setTimeout(r, 2000));
    const end = await page.evaluate(() => [window.quill.frames(), performance.now()]);
    const rate = (end[0] - start[0]) / ((end[1] - start[1]) / 1000);
    check(rate > 0 && rate < 66, `pacing: ${rate.toFixed(1)} frames a second while free running`);
  }
  const errors = logs.filter((l) => /page error/.test(l));
  check(errors.length === 0, 'no script errors' + (errors.length ? ': ' + errors.join('; ') : ''));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, {recursive: true, force: true});
}
process.exit(failures ? 1 : 0);
