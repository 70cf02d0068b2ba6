// Reference Socket.IO server for the interop tests and the ingest benchmark.
// Prints {"port": N} on its first line; exits when stdin closes.
// Arguments: --port=N (0 = any), --transports=websocket,polling, --cookie=1
// (the handshake sets the "io" cookie; every request's Cookie header is logged)
const http = require('http');
const { Server } = require('socket.io');

const args = Object.fromEntries(process.argv.slice(2).map((a) => {
  const [k, v] = a.replace(/^--/, '').split('=');
  return [k, v ?? ''];
}));
const transports = (args.transports || 'polling,websocket').split(',');
const httpServer = http.createServer();
const cookieLog = [];
const logCookie = (kind) => (req) => {
  if (req.url.startsWith('/socket.io/')) cookieLog.push({ kind, handshake: !req.url.includes('sid='), cookie: req.headers.cookie || '' });
};
const io = new Server(httpServer, {
  transports,
  cookie: args.cookie ? { name: 'io', path: '/', httpOnly: true, sameSite: 'lax' } : false,
  pingInterval: Number(args.pingInterval || 25000),
  pingTimeout: Number(args.pingTimeout || 20000),
});

// After the Server: engine.io replaces the request listeners it finds when it attaches.
if (args.cookie) {
  httpServer.prependListener('request', logCookie('request'));
  httpServer.prependListener('upgrade', logCookie('upgrade'));
}

let writes = 0;
io.on('connection', (socket) => {
  socket.emit('connection', { authenticated: Boolean(socket.handshake.auth && socket.handshake.auth.token) });
  const subscribed = new Set();
  let streamTimer = null;

  socket.on('echo', (payload, ack) => {
    if (typeof ack === 'function') ack(payload);
    else socket.emit('echo:reply', payload);
  });
  socket.on('auth:info', (_payload, ack) => ack(socket.handshake.auth));
  socket.on('transport:info', (_payload, ack) => ack({ transport: socket.conn.transport.name }));
  socket.on('kick', () => socket.disconnect(true));
  socket.on('cookies:seen', (_payload, ack) => ack(cookieLog));
  // Ends the whole Engine.IO session, as a restarting server would: the client reconnects.
  socket.on('drop', () => socket.conn.close());
  socket.on('subscribe:project', () => {});
  socket.on('subscribe:tag', ({ tagIds }) => {
    tagIds.forEach((id) => subscribed.add(id));
    socket.emit('test:subscribed', { tagIds });
    if (!streamTimer) {
      let n = 0;
      streamTimer = setInterval(() => {
        n += 1;
        const data = [...subscribed].map((tagId) => ({ tagId, value: n, quality: 'good', timestamp: Date.now() }));
        socket.emit('data:batch', { data });
      }, 20);
    }
  });
  socket.on('write:tag', (payload, ack) => {
    writes += 1;
    if (typeof ack === 'function') ack({ success: true });
  });
  socket.on('stats', (_payload, ack) => ack({ writes }));
  socket.on('ping', () => socket.emit('pong', { timestamp: Date.now() }));
  // Ingest benchmark: `count` batches of `size` values at `rate` values per
  // second (0: as fast as possible), then "burst:done".
  socket.on('burst', ({ count, size, rate }) => {
    const batch = [];
    for (let i = 0; i < size; i += 1) batch.push({ tagId: `T${i}`, value: i * 0.5, quality: 'good', timestamp: 1700000000000 });
    let sent = 0;
    const sendSome = (n) => {
      for (let b = 0; b < n && sent < count; b += 1, sent += 1) socket.emit('data:batch', { data: batch });
      if (sent >= count) socket.emit('burst:done', { count, size });
      return sent >= count;
    };
    if (!rate) { sendSome(count); return; }
    const perTick = Math.max(1, Math.round((rate * 0.01) / size));
    const timer = setInterval(() => { if (sendSome(perTick)) clearInterval(timer); }, 10);
  });
  socket.on('disconnect', () => clearInterval(streamTimer));
});

io.of('/terminal').on('connection', (socket) => {
  socket.on('input', (payload) => socket.emit('output', { echoed: payload }));
});

const guarded = io.of('/guarded');
guarded.use((socket, next) => {
  if (socket.handshake.auth && socket.handshake.auth.token === 'good') next();
  else next(new Error('token_expired'));
});
guarded.on('connection', (socket) => socket.emit('welcome', { ok: true }));

httpServer.listen(Number(args.port || 0), '127.0.0.1', () => {
  process.stdout.write(`${JSON.stringify({ port: httpServer.address().port })}\n`);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
