// The game's side of the page: a dedicated worker that loads one program's
// module and runs its blocking control flow. Keys arrive as messages; the
// module awaits them (ASYNCIFY), so this worker's event loop never stops.
// A page with shared memory (cross-origin isolated: the service worker's
// headers, or a server's) loads the threaded program from threads/: its
// search runs on every core, its helper threads in workers of their own.
// Any other page loads the plain program, which searches on this worker alone.
'use strict';

const threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
const programDir = threaded ? 'threads/' : '';

const keys = [];
let keyWaiter = null;

// The threaded program's helper threads are a pool of workers, one fewer
// than the search's threads (?threads=N, else the cores, at most 8), that
// load beside the program without holding up its first picture. Keys wait
// until they all have loaded: a search starts only after a key, and a helper
// still loading then would never start (it reports to this worker's event
// loop, which the search holds), nor would the search end.
let helpersLoaded = !threaded;
const heldKeys = [];

function helperThreads(args) {
  const given = args.indexOf('--threads');
  const threads = given >= 0 ? Number(args[given + 1]) : Math.min(navigator.hardwareConcurrency || 1, 8);
  return Number.isInteger(threads) && threads >= 1 && threads <= 64 ? threads - 1 : 0;
}

function whenHelpersLoaded() {
  const pool = self.Module.PThread ? self.Module.PThread.unusedWorkers : [];
  if (pool.every((w) => w.loaded)) {
    helpersLoaded = true;
    takeKeys(heldKeys.splice(0));
  } else {
    setTimeout(whenHelpersLoaded, 5);
  }
}

function takeKeys(bytes) {
  keys.push(...bytes);
  if (keyWaiter && keys.length) {
    const resume = keyWaiter;
    keyWaiter = null;
    resume(keys.shift());
  }
}

// A yield that lets queued messages in, without a timer's minimum delay.
const yieldChannel = new MessageChannel();
const yielders = [];
yieldChannel.port1.onmessage = () => {
  const resume = yielders.shift();
  if (resume) resume();
};

// The program's code is fetched and compiled while its script loads.
function compiled(program) {
  const response = fetch(`${programDir}${program}.wasm`, { credentials: 'same-origin' });
  if (WebAssembly.compileStreaming) return WebAssembly.compileStreaming(response);
  return response.then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
}

function start(program, args) {
  const code = compiled(program);
  self.Module = {
    instantiateWasm: (imports, receive) => {
      code.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((e) => postMessage({ type: 'error', text: `${program} could not load: ${e}` }));
      return {};
    },
    arguments: args,
    // the threaded program's helpers: they load the same script, from here
    mainScriptUrlOrBlob: new URL(`${programDir}${program}.js`, self.location.href).href,
    locateFile: (file, dir) => `${dir}${programDir}${file}`,
    kivoHelperThreads: helperThreads(args),
    kivoKeys: keys,
    kivoHelpersReady: () => helpersLoaded,
    kivoAwaitKey: () =>
      keys.length ? Promise.resolve(keys.shift()) : new Promise((resolve) => { keyWaiter = resolve; }),
    kivoYield: () => new Promise((resolve) => {
      yielders.push(resolve);
      yieldChannel.port2.postMessage(0);
    }),
    print: (text) => postMessage({ type: 'print', text }),
    printErr: (text) => postMessage({ type: 'print', text }),
    onAbort: (what) => postMessage({ type: 'error', text: `the program stopped: ${what}` }),
  };
  importScripts(`${programDir}${program}.js`);
  if (!helpersLoaded) whenHelpersLoaded();
}

self.onmessage = (event) => {
  const m = event.data;
  if (m.type === 'start') {
    start(m.program, m.args);
  } else if (m.type === 'keys') {
    if (helpersLoaded) takeKeys(m.bytes);
    else heldKeys.push(...m.bytes);
  }
};
