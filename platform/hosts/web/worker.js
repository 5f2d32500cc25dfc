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

function start(program, args) {
  self.Module = {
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
