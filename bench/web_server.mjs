// SPDX-License-Identifier: MIT
// The page's server under clients that ask and never read: its resident memory at rest (after
// as many answers taken by clients that read), while 50 connections each pipeline 200 requests
// for the module's script and read nothing, and after they have gone; what it holds for them;
// how long a new client waits meanwhile; and 2,000 requests on connections of their own at
// once. The server runs in a process of its own, as `make serve` runs it.
// Usage: node bench/web_server.mjs BUILD_WEB   (SERVE: another serve.mjs to measure instead)
import { fork } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const CLIENTS = 50;
const PIPELINED = 200;
const TARGET = '/hexora.js';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const MB = (bytes) => `${(bytes / 2 ** 20).toFixed(1)} MB`;

if (process.argv[2] === '--serve') {
  // The server's process: serves the folder and answers the bench's questions about itself.
  const { serve } = await import(pathToFileURL(process.argv[4]).href);
  const server = await serve(process.argv[3], { port: 0 });
  process.on('message', () => {
    global.gc();
    process.send({ heap: process.memoryUsage().heapUsed, held: server.held?.() ?? null });
  });
  process.send({ port: server.address().port });
} else {
  await measure(process.argv[2]);
}

async function measure(build) {
  if (!build) {
    console.error('usage: node bench/web_server.mjs BUILD_WEB');
    process.exit(2);
  }
  const serveFile = resolve(process.env.SERVE || new URL('../platform/web/serve.mjs', import.meta.url).pathname);
  const child = fork(new URL(import.meta.url).pathname, ['--serve', build, serveFile],
    { execArgv: ['--expose-gc'] });
  const { port } = await once(child, 'message').then(([m]) => m);
  const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${child.pid}/status`, 'utf8'))[1]) * 1024;
  const inside = async () => {
    child.send('?');
    const [{ heap, held }] = await once(child, 'message');
    return `${MB(heap)} of live heap${held ? `, ${held.waiting} requests waiting, ` +
      `${(held.buffered / 1024).toFixed(0)} KB held for ${held.connections} connections` : ''}`;
  };
  // Resident memory once it has stopped moving: the same to 0.1 MB over half a second.
  const settled = async () => {
    let last = -1, now = rss();
    for (let i = 0; i < 60 && Math.abs(now - last) > 100 * 1024; i++) {
      await sleep(500);
      [last, now] = [now, rss()];
    }
    return now;
  };
  const agent = new http.Agent({ keepAlive: true });
  const get = (path, on = agent) => new Promise((done, failed) => {
    const started = performance.now();
    http.get({ host: '127.0.0.1', port, path, agent: on }, (response) => {
      response.resume();
      response.on('end', () => done({ status: response.statusCode, ms: performance.now() - started }));
    }).on('error', failed);
  });
  try {
    console.log(`== the page's server (${serveFile}), ${process.version}`);
    // At rest: after as many answers as the clients below ask for, taken by clients that read
    // them, so that the work of answering has left its mark on the heap the same way.
    await Promise.all(Array.from({ length: CLIENTS }, async () => {
      for (let i = 0; i < PIPELINED; i++) await get(TARGET);
    }));
    agent.destroy();
    const rest = await settled();
    console.log(`at rest, after ${CLIENTS} clients took ${PIPELINED} answers each: ${MB(rest)} ` +
      `resident; ${await inside()}`);

    let peak = rest;
    const watch = setInterval(() => { peak = Math.max(peak, rss()); }, 50);
    const request = `GET ${TARGET} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`;
    const sockets = [];
    for (let i = 0; i < CLIENTS; i++) {
      const socket = net.connect(port, '127.0.0.1');
      socket.pause();
      socket.on('error', () => {});
      await once(socket, 'connect');
      socket.write(request.repeat(PIPELINED));
      sockets.push(socket);
    }
    const held = await settled();
    const waits = [];
    for (let i = 0; i < 20; i++) waits.push((await get('/', false)).ms);
    console.log(`${CLIENTS} connections that each sent ${PIPELINED} requests ` +
      `(${(request.length * PIPELINED / 1024).toFixed(1)} KB) and read nothing: ${MB(held)} resident ` +
      `(${held >= rest ? '+' : ''}${MB(held - rest)}), at most ${MB(peak)}; ${await inside()}; a new ` +
      `client's answer meanwhile in ${median(waits).toFixed(1)} ms (median of 20)`);
    for (const socket of sockets) socket.destroy();
    const gone = await settled();
    await sleep(15000);
    clearInterval(watch);
    console.log(`once they have gone: ${MB(gone)} resident, 15 s later ${MB(rss())}; ${await inside()}`);

    // 2,000 requests at once, each on a connection of its own.
    const started = performance.now();
    const answers = await Promise.allSettled(Array.from({ length: 2000 }, () => get('/', false)));
    const ok = answers.filter((a) => a.status === 'fulfilled' && a.value.status === 200).length;
    console.log(`2,000 requests at once, a connection each: ${ok} answered 200 in ` +
      `${(performance.now() - started).toFixed(0)} ms; ${MB(rss())} resident after`);
  } finally {
    child.kill();
  }
}
