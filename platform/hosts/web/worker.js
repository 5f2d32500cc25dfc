// The game's side of the page: a dedicated worker that loads one program's
// module and runs its blocking control flow. Keys arrive as messages; the
// module awaits them (ASYNCIFY), so this worker's event loop never stops.
'use strict';

const keys = [];
let keyWaiter = null;

// A yield that lets queued messages in, without a timer's minimum delay.
const yieldChannel = new MessageChannel();
const yielders = [];
yieldChannel.port1.onmessage = () => {
  const resume = yielders.shift();
  if (resume) resume();
};

// The program's code is fetched and compiled while its script loads.
function compiled(program) {
  const response = fetch(`${program}.wasm`, { credentials: 'same-origin' });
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
    kivoKeys: keys,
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
  importScripts(`${program}.js`);
}

self.onmessage = (event) => {
  const m = event.data;
  if (m.type === 'start') {
    start(m.program, m.args);
  } else if (m.type === 'keys') {
    keys.push(...m.bytes);
    if (keyWaiter && keys.length) {
      const resume = keyWaiter;
      keyWaiter = null;
      resume(keys.shift());
    }
  }
};
