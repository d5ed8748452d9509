// The page: runs the module's console, draws its picture, plays its sound and reads the
// keyboard, gamepads and touch buttons. Content comes from the file picker, a drop, the
// ?cart= parameter or, with none of them, the built-in demo. States, settings and the games'
// storage images (EEPROMs) are kept in IndexedDB.
//
// Parameters: ?cart=URL (a game: .a78, .bin, .cdf with the files it names beside it, or .zip),
// ?manual=1 (no frame loop: a script steps the frames through window.quill), ?bench=N (run N
// frames unpaced and show the speed).
'use strict';

(() => {
const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);
const canvas = $('picture');
const context2d = canvas.getContext('2d');

// Input words (common/InputWords.h).
const BITS = {
  reset: [0, 0x80], select: [0, 0x40], pause: [0, 0x10],
  p1up: [1, 0x01], p1down: [1, 0x02], p1left: [1, 0x04], p1right: [1, 0x08],
  p1b: [1, 0x10], p1a: [1, 0x20], p1vcs: [1, 0x80],
  p2up: [2, 0x01], p2down: [2, 0x02], p2left: [2, 0x04], p2right: [2, 0x08],
  p2b: [2, 0x10], p2a: [2, 0x20], p2vcs: [2, 0x80],
};
// The desktop program's default keys.
const KEYS = {
  KeyW: 'reset', KeyE: 'select', KeyQ: 'pause',
  ArrowUp: 'p1up', ArrowDown: 'p1down', ArrowLeft: 'p1left', ArrowRight: 'p1right',
  KeyC: 'p1a', KeyX: 'p1b', KeyZ: 'p1vcs',
  KeyI: 'p2up', KeyK: 'p2down', KeyJ: 'p2left', KeyL: 'p2right',
  KeyG: 'p2a', KeyF: 'p2b', KeyD: 'p2vcs',
};

let M = null;      // the module
let api = null;    // its calls
let content = null; // {key, folder, main}: what is loaded, null for the demo
let frames = 0;
const held = {keys: new Set(), touch: new Set()};
let scripted = null; // [switches, p1, p2] set by a script in manual mode
let settings = {scaling: 'integer', region: 0, xboard: 1};
// The module's options (web/WebSession.h).
const OPTION_REGION = 0;
const OPTION_XBOARD = 1;

// ---- messages
let messageTimer = 0;
function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = false;
  clearTimeout(messageTimer);
  messageTimer = setTimeout(() => { box.hidden = true; }, 8000);
  console.log('quillmark: ' + text);
}

// ---- IndexedDB: one store of keys and values
const db = (() => {
  let opened = null;
  const open = () => opened || (opened = new Promise((resolve, reject) => {
    const request = indexedDB.open('quillmark', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('kv');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  }));
  const run = (mode, work) => open().then((d) => new Promise((resolve, reject) => {
    const store = d.transaction('kv', mode).objectStore('kv');
    const request = work(store);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  }));
  return {
    get: (key) => run('readonly', (s) => s.get(key)).catch(() => undefined),
    put: (key, value) => run('readwrite', (s) => s.put(value, key)).catch(() => undefined),
    keys: (prefix) => run('readonly', (s) => s.getAllKeys(IDBKeyRange.bound(prefix, prefix + '\uffff')))
      .catch(() => []),
  };
})();

// ---- video
function pictureSize() {
  return {width: api.width(), height: api.height()};
}

// As the desktop program's television aspect: the picture (with its border columns, and all
// of PAL's rows) fills a 4:3 rectangle of 320 s x 240 s, s whole with integer scaling.
function layout() {
  const area = $('screen').getBoundingClientRect();
  let scale = Math.min(area.width / 320, area.height / 240);
  if (settings.scaling === 'integer') scale = Math.max(1, Math.floor(scale));
  canvas.style.width = Math.round(320 * scale) + 'px';
  canvas.style.height = Math.round(240 * scale) + 'px';
  canvas.className = settings.scaling;
}

let image = null;
function draw() {
  const {width, height} = pictureSize();
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    image = null;
    layout();
  }
  if (!image) image = context2d.createImageData(width, height);
  const pixels = api.picture();
  image.data.set(M.HEAPU8.subarray(pixels, pixels + width * height * 4));
  context2d.putImageData(image, 0, 0);
}

// ---- sound: an AudioWorklet fed from a ring; its counters pace the frames
const sound = {context: null, node: null, played: 0, received: 0, buffered: 0, posted: 0};

async function startSound() {
  if (sound.context) {
    if (sound.context.state !== 'running') sound.context.resume();
    return;
  }
  try {
    const context = new AudioContext({sampleRate: 48000, latencyHint: 'interactive'});
    sound.context = context;
    await context.audioWorklet.addModule('sound-worklet.js');
    const node = new AudioWorkletNode(context, 'quill-sound', {outputChannelCount: [2]});
    node.port.onmessage = (e) => {
      sound.played = e.data.played;
      sound.received = e.data.received;
      sound.buffered = e.data.buffered;
    };
    node.connect(context.destination);
    sound.node = node;
    if (context.state !== 'running') context.resume();
  } catch (e) {
    showMessage('The sound cannot start: ' + e.message);
  }
}

function sendSound() {
  const count = api.sampleFrames();
  if (!sound.node || count === 0) return;
  const samples = new Int16Array(M.HEAP16.buffer, api.samples(), count * 2);
  const block = new Float32Array(count * 2);
  for (let i = 0; i < block.length; ++i) block[i] = samples[i] / 32768;
  sound.node.port.postMessage(block, [block.buffer]);
  sound.posted += count;
}

// Frames held in the ring (posted but not yet played, as far as the worklet has told).
function soundAhead() {
  return sound.posted - sound.played;
}

// ---- input
function pollGamepads(words) {
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  let player = 0;
  for (const pad of pads) {
    if (!pad || pad.mapping !== 'standard' || player > 1) continue;
    const p = player === 0 ? 'p1' : 'p2';
    const on = (i) => pad.buttons[i] && pad.buttons[i].pressed;
    const set = (name) => { words[BITS[name][0]] |= BITS[name][1]; };
    if (on(12) || pad.axes[1] < -0.5) set(p + 'up');
    if (on(13) || pad.axes[1] > 0.5) set(p + 'down');
    if (on(14) || pad.axes[0] < -0.5) set(p + 'left');
    if (on(15) || pad.axes[0] > 0.5) set(p + 'right');
    if (on(0)) set(p + 'b');
    if (on(1)) set(p + 'a');
    if (on(2)) set(p + 'vcs');
    if (on(3)) set('pause');
    if (on(8)) set('select');
    if (on(9)) set('reset');
    ++player;
  }
}

function inputWords() {
  if (scripted) return scripted;
  const words = [0, 0, 0];
  for (const name of [...held.keys, ...held.touch]) words[BITS[name][0]] |= BITS[name][1];
  pollGamepads(words);
  return words;
}

addEventListener('keydown', (e) => {
  startSound();
  const name = KEYS[e.code];
  if (!name || e.target.tagName === 'SELECT') return;
  held.keys.add(name);
  e.preventDefault();
});
addEventListener('keyup', (e) => {
  const name = KEYS[e.code];
  if (name) held.keys.delete(name);
});
addEventListener('blur', () => held.keys.clear());
addEventListener('pointerdown', () => startSound());

function setupTouch() {
  const small = matchMedia('(pointer: coarse)').matches || Math.min(screen.width, screen.height) < 600;
  $('touch').hidden = !small;
  for (const button of document.querySelectorAll('#touch button')) {
    const name = button.dataset.bit;
    const down = (e) => { e.preventDefault(); held.touch.add(name); startSound(); };
    const up = (e) => { e.preventDefault(); held.touch.delete(name); };
    button.addEventListener('pointerdown', down);
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('pointerleave', up);
  }
}

// ---- running frames
function runFrame() {
  const [switches, p1, p2] = inputWords();
  api.setInputs(switches, p1, p2);
  api.runFrame();
  ++frames;
  sendSound();
}

// The sound clock paces the frames: a frame runs whenever the ring holds less than the target;
// until the sound runs, the page's clock does at the console's rate.
let lastTime = 0;
let owed = 0;
function loop(now) {
  requestAnimationFrame(loop);
  if (document.hidden) return;
  const rate = api.isPal() ? 50 : 60;
  const perFrame = api.isPal() ? 960 : 800;
  let ran = 0;
  if (sound.node && sound.context.state === 'running') {
    const target = 3 * perFrame;
    while (soundAhead() < target && ran < 4) {
      runFrame();
      ++ran;
    }
  } else {
    owed += Math.min(0.1, (now - (lastTime || now)) / 1000) * rate;
    while (owed >= 1 && ran < 4) {
      runFrame();
      --owed;
      ++ran;
    }
  }
  lastTime = now;
  if (ran) draw();
}

// ---- content
const CONTENT_ROOT = '/content';
let loads = 0;

function mkdirs(path) {
  let at = '';
  for (const part of path.split('/').filter(Boolean)) {
    at += '/' + part;
    try { M.FS.mkdir(at); } catch (e) { /* exists */ }
  }
}

// The file names a descriptor names, relative to its folder: every line after the first three
// that looks like a file name (a dot, no spaces or brackets).
function descriptorNames(text) {
  return text.split(/\r?\n/).slice(3).map((l) => l.trim().replace(/\\/g, '/'))
    .filter((l) => /^[^\s()]+\.[A-Za-z0-9]+$/.test(l) && !l.split('/').includes('..'));
}

function pickMain(files) {
  const byType = (ext) => files.find((f) => f.name.toLowerCase().endsWith(ext));
  return byType('.cdf') || byType('.a78') || byType('.bin') || null;
}

// Writes the files into a fresh folder and loads the main one; on failure the message shows
// and the previous content goes on.
async function loadFiles(files, label) {
  const zips = files.filter((f) => f.name.toLowerCase().endsWith('.zip'));
  for (const z of zips) {
    try {
      files = files.concat(await readZip(z.data));
    } catch (e) {
      showMessage(e.message);
      return false;
    }
  }
  files = files.filter((f) => !f.name.toLowerCase().endsWith('.zip'));
  const main = pickMain(files);
  if (!main) {
    showMessage('No game found in ' + label + ': give an .a78, .bin or .cdf file.');
    return false;
  }
  // Files in zips may sit in a folder: the main file's folder is the content's folder.
  const base = main.name.includes('/') ? main.name.slice(0, main.name.lastIndexOf('/') + 1) : '';
  const key = main.name.slice(base.length).toLowerCase();
  await saveStorage();
  const folder = CONTENT_ROOT + '/' + (++loads);
  mkdirs(folder);
  const written = {};
  for (const f of files) {
    if (!f.name.startsWith(base)) continue;
    const name = f.name.slice(base.length);
    if (name.split('/').includes('..')) continue;
    if (name.includes('/')) mkdirs(folder + '/' + name.slice(0, name.lastIndexOf('/')));
    M.FS.writeFile(folder + '/' + name, f.data);
    written[name] = true;
  }
  // The game's storage images as the browser kept them.
  for (const k of await db.keys('storage:' + key + ':')) {
    const name = k.slice(('storage:' + key + ':').length);
    const data = await db.get(k);
    if (data && !name.split('/').includes('..')) M.FS.writeFile(folder + '/' + name, data);
  }
  // The files a descriptor names that were not given, for the message if it is refused.
  let missing = [];
  if (key.endsWith('.cdf')) {
    missing = descriptorNames(new TextDecoder().decode(main.data)).filter((n) => !written[n]);
  }
  return start({key, folder, main: folder + '/' + main.name.slice(base.length), missing});
}

function snapshot(folder) {
  const files = {};
  const walk = (dir, prefix) => {
    for (const name of M.FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      if (M.FS.isDir(M.FS.stat(path).mode)) walk(path, prefix + name + '/');
      else files[prefix + name] = M.FS.readFile(path);
    }
  };
  walk(folder, '');
  return files;
}

function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// Starts content (null: the demo). On a refusal the message shows and what ran before runs on.
function start(next) {
  const previous = content;
  const result = api.load(next ? next.main : '');
  if (result !== 0) {
    let text = (M.UTF8ToString(api.message(result)) || 'The file cannot be loaded.') +
               (next ? '\n' + next.main.slice(next.main.lastIndexOf('/') + 1) : '');
    if (next && next.missing && next.missing.length) {
      text += '\nGive the descriptor together with the files it names (or a zip of them); ' +
              'not given: ' + next.missing.join(', ');
    }
    showMessage(text);
    if (previous !== undefined && api.load(previous ? previous.main : '') !== 0) api.load('');
    return false;
  }
  // What the folder held at the first start: the storage images that differ from it later
  // are kept in the browser.
  if (next && !next.files) next.files = snapshot(next.folder);
  content = next;
  $('title').textContent = M.UTF8ToString(api.title());
  image = null;
  layout();
  draw();
  return true;
}

// Writes the game's storage images back and keeps those that changed in the browser.
async function saveStorage() {
  if (!content || !api.isLoaded()) return;
  if (!api.syncStorage()) {
    showMessage('The game\'s saved data could not be written.');
    return;
  }
  const now = snapshot(content.folder);
  for (const [name, data] of Object.entries(now)) {
    if (sameBytes(content.files[name], data)) continue;
    await db.put('storage:' + content.key + ':' + name, data);
  }
  content.files = now;
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
  return new Uint8Array(await response.arrayBuffer());
}

async function loadUrl(url) {
  try {
    const address = new URL(url, location.href);
    const name = decodeURIComponent(address.pathname.slice(address.pathname.lastIndexOf('/') + 1));
    const data = await fetchBytes(address.href);
    const files = [{name, data}];
    if (name.toLowerCase().endsWith('.cdf')) {
      for (const sibling of descriptorNames(new TextDecoder().decode(data))) {
        // A file the game creates (its storage image) may be missing.
        try {
          files.push({name: sibling, data: await fetchBytes(new URL(sibling, address).href)});
        } catch (e) { /* left out */ }
      }
    }
    return await loadFiles(files, name);
  } catch (e) {
    showMessage('The game cannot be fetched: ' + e.message);
    return false;
  }
}

async function openFiles(list) {
  const files = [];
  for (const f of list) files.push({name: f.name, data: new Uint8Array(await f.arrayBuffer())});
  if (files.length) return loadFiles(files, files.map((f) => f.name).join(', '));
  return false;
}

// ---- states
function stateKey(slot) {
  return 'state:' + (content ? content.key : 'demo') + ':' + slot;
}

function saveStateBytes() {
  const size = api.saveState();
  if (!size) return null;
  const at = api.stateData();
  return M.HEAPU8.slice(at, at + size);
}

function loadStateBytes(bytes) {
  const at = M._malloc(bytes.length);
  M.HEAPU8.set(bytes, at);
  const ok = api.loadState(at, bytes.length) === 1;
  M._free(at);
  if (ok) draw();
  else showMessage('This state does not belong to the game or is damaged; nothing changed.');
  return ok;
}

function setupBar() {
  for (let i = 0; i < 10; ++i) $('slot').add(new Option('Slot ' + i, i));
  $('open').onchange = (e) => { openFiles([...e.target.files]); e.target.value = ''; };
  $('reset').onclick = () => api.reset();
  $('save').onclick = async () => {
    const bytes = saveStateBytes();
    if (bytes) await db.put(stateKey($('slot').value), bytes);
  };
  $('load').onclick = async () => {
    const bytes = await db.get(stateKey($('slot').value));
    if (bytes) loadStateBytes(bytes);
    else showMessage('The slot is empty.');
  };
  $('download').onclick = () => {
    const bytes = saveStateBytes();
    if (!bytes) return;
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes]));
    a.download = (content ? content.key.replace(/\.[^.]*$/, '') : 'demo') + '.qstate';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  };
  $('upload').onchange = async (e) => {
    const f = e.target.files[0];
    e.target.value = '';
    if (f) loadStateBytes(new Uint8Array(await f.arrayBuffer()));
  };
  $('scaling').value = settings.scaling;
  $('scaling').onchange = () => {
    settings.scaling = $('scaling').value;
    db.put('settings', settings);
    layout();
  };
  $('region').value = settings.region;
  $('region').onchange = () => {
    settings.region = parseInt($('region').value, 10);
    db.put('settings', settings);
    api.setOption(OPTION_REGION, settings.region);
    start(content); // the standard is chosen when a game starts
  };
  $('xboard').value = settings.xboard;
  $('xboard').onchange = () => {
    settings.xboard = parseInt($('xboard').value, 10);
    db.put('settings', settings);
    api.setOption(OPTION_XBOARD, settings.xboard);
  };
  $('fullscreen').onclick = () => {
    const screenBox = $('screen');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
  };
  addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  // Drag and drop.
  let depth = 0;
  addEventListener('dragenter', (e) => { e.preventDefault(); ++depth; $('drop').hidden = false; });
  addEventListener('dragleave', () => { if (--depth <= 0) { depth = 0; $('drop').hidden = true; } });
  addEventListener('dragover', (e) => e.preventDefault());
  addEventListener('drop', (e) => {
    e.preventDefault();
    depth = 0;
    $('drop').hidden = true;
    openFiles([...e.dataTransfer.files]);
  });
  // The game's saved data is kept when the page is hidden or closed.
  document.addEventListener('visibilitychange', () => { if (document.hidden) saveStorage(); });
}

// ---- the scripting interface (tests, and pages that embed this one)
function exposeApi() {
  window.quill = {
    frames: () => frames,
    inputs: () => inputWords(),
    // Runs frames with the given input words, or with the keys, gamepads and touch buttons
    // held (words left out).
    step(count, words) {
      scripted = words || null;
      for (let i = 0; i < count; ++i) runFrame();
      scripted = null;
      draw();
      return frames;
    },
    picture() {
      const {width, height} = pictureSize();
      const at = api.picture();
      return {width, height, data: Array.from(M.HEAPU8.subarray(at, at + width * height * 4))};
    },
    sound: () => ({played: sound.played, received: sound.received, posted: sound.posted,
                   running: !!sound.context && sound.context.state === 'running'}),
    startSound,
    saveState: () => { const b = saveStateBytes(); return b ? Array.from(b) : null; },
    loadState: (bytes) => loadStateBytes(Uint8Array.from(bytes)),
    loadUrl,
    openFiles: (files) => loadFiles(files.map((f) => ({name: f.name, data: Uint8Array.from(f.data)})),
                                    'the files given'),
    message: () => ($('message').hidden ? '' : $('message').textContent),
    title: () => $('title').textContent,
    saveStorage,
    stored: async (key) => { const v = await db.get(key); return v ? Array.from(v) : null; },
    bench(count) {
      const t0 = performance.now();
      M._qm_runFrames(count);
      const seconds = (performance.now() - t0) / 1000;
      draw();
      return {frames: count, seconds, fps: count / seconds};
    },
  };
}

async function main() {
  M = await createQuillmark();
  const c = (name, ret, args) => M.cwrap('qm_' + name, ret, args);
  api = {
    init: M._qm_init, load: c('load', 'number', ['string']), unload: M._qm_unload,
    syncStorage: M._qm_syncStorage, message: M._qm_message, title: M._qm_title,
    reset: M._qm_reset, setInputs: M._qm_setInputs, setOption: M._qm_setOption,
    runFrame: M._qm_runFrame, picture: M._qm_picture, width: M._qm_width, height: M._qm_height,
    isPal: M._qm_isPal, samples: M._qm_samples, sampleFrames: M._qm_sampleFrames,
    saveState: M._qm_saveState, stateData: M._qm_stateData, loadState: M._qm_loadState,
    isLoaded: M._qm_isLoaded,
  };
  api.init();
  const stored = await db.get('settings');
  if (stored) settings = Object.assign(settings, stored);
  api.setOption(OPTION_REGION, settings.region);
  api.setOption(OPTION_XBOARD, settings.xboard);
  setupBar();
  setupTouch();
  exposeApi();
  start(null);
  const cart = params.get('cart');
  if (cart) await loadUrl(cart);
  const bench = parseInt(params.get('bench') || '0', 10);
  if (bench > 0) {
    const result = window.quill.bench(bench);
    showMessage(result.frames + ' frames in ' + result.seconds.toFixed(3) + ' s: ' +
                result.fps.toFixed(0) + ' frames/s');
    window.quillBench = result;
  }
  if (!params.get('manual') && !bench) requestAnimationFrame(loop);
  document.body.dataset.ready = '1';
}

main().catch((e) => showMessage('The page cannot start: ' + e.message));
})();
