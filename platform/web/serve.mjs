// Serves the browser build on 127.0.0.1 with the headers that make the page cross-origin
// isolated, which shared memory needs: `node serve.mjs DIR [PORT]` (port 0 picks a free one).
// Only files of the page's kinds are served, from DIR and below; anything else is not found.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.dat': 'application/octet-stream',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
};

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

// The file that a request path names inside root, or null.
export function fileFor(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (path.endsWith('/')) path += 'index.html';
  if (path.includes('\0') || path.split('/').some((part) => part.startsWith('.'))) return null;
  const file = resolve(join(root, path));
  if (!file.startsWith(resolve(root) + sep)) return null;
  return TYPES[extname(file)] ? file : null;
}

// Starts a server for root; isolated: false leaves the isolation headers off (the page must
// then say that it cannot run). Resolves to the server once it listens.
export function serve(root, { port = 8080, isolated = true } = {}) {
  const server = createServer(async (request, response) => {
    const headers = { 'Cache-Control': 'no-cache', ...(isolated ? ISOLATION : {}) };
    const file = fileFor(root, request.url || '/');
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, headers).end();
      return;
    }
    try {
      if (!file || !(await stat(file)).isFile()) throw new Error('not found');
      const body = await readFile(file);
      response.writeHead(200, { ...headers, 'Content-Type': TYPES[extname(file)],
        'Content-Length': body.length });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const [root, port = '8080'] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  serve(root, { port: Number(port) }).then(
    (server) => console.log(`Hexora: http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`),
    (error) => {
      console.error(`serve: ${error.message}`);
      process.exit(1);
    });
}
