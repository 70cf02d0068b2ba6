// Reference Socket.IO client driven by the interop tests and the benchmark.
// Arguments: --url=http://127.0.0.1:N --token=T --transports=websocket,polling
//            --scenario=session|refused|ingest|terminal [--tags=a,b] [--writable=tag] [--readonly=tag]
//            [--commands=a;b] (terminal: run each, print the answers)
// Prints one JSON line per finding and exits.
const { io } = require('socket.io-client');

const args = Object.fromEntries(process.argv.slice(2).map((a) => {
  const [k, ...v] = a.replace(/^--/, '').split('=');
  return [k, v.join('=')];
}));
const transports = (args.transports || 'websocket,polling').split(',');
const out = (o) => process.stdout.write(`${JSON.stringify(o)}\n`);
const target = args.scenario === 'terminal' ? `${args.url}/terminal` : args.url;
const socket = io(target, { transports, auth: { token: args.token }, reconnection: false });
const fail = (why) => { out({ error: why }); process.exit(1); };
setTimeout(() => fail('scenario timed out'), 20000).unref();

if (args.scenario === 'refused') {
  socket.on('connect', () => fail('connected with a bad token'));
  socket.on('connect_error', (err) => { out({ connectError: err.message }); process.exit(0); });
} else if (args.scenario === 'session') {
  const tags = (args.tags || '').split(',').filter(Boolean);
  const seen = new Set();
  let hello = null;
  socket.on('connection', (payload) => { hello = payload; });
  const onValues = (items) => items.forEach((item) => seen.add(item.tagId));
  socket.on('data:update', (item) => onValues([item]));
  socket.on('data:batch', ({ data }) => onValues(data));
  socket.on('connect', async () => {
    socket.emit('subscribe:project', { projectId: args.project });
    socket.emit('subscribe:tag', { tagIds: tags });
    const pong = await new Promise((resolve) => { socket.once('pong', resolve); socket.emit('ping', {}); });
    const good = await socket.timeout(5000).emitWithAck('write:tag', { tagId: args.writable, value: 4 });
    const bad = await socket.timeout(5000).emitWithAck('write:tag', { tagId: args.readonly, value: 1 });
    const waitAll = () => new Promise((resolve) => {
      const check = () => (tags.every((t) => seen.has(t)) ? resolve() : setTimeout(check, 10));
      check();
    });
    await waitAll();
    out({ hello, pong: typeof pong.timestamp, good, bad, seen: [...seen].sort(), transport: socket.io.engine.transport.name });
    socket.close();
    process.exit(0);
  });
  socket.on('connect_error', (err) => fail(`connect_error ${err.message}`));
} else if (args.scenario === 'ingest') {
  // Benchmark: asks the server for `count` batches of `size` values at `rate`
  // values/s, reads every value and reports the time and CPU it took.
  const count = Number(args.count);
  const size = Number(args.size);
  const rate = Number(args.rate || 0);
  let values = 0;
  let started = 0;
  const startCpu = process.cpuUsage();
  socket.on('data:batch', ({ data }) => {
    for (const item of data) if (item.tagId !== undefined) values += 1;
  });
  socket.on('burst:done', () => {
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const cpu = process.cpuUsage(startCpu);
    out({ values, seconds, cpuSeconds: (cpu.user + cpu.system) / 1e6 });
    socket.close();
    process.exit(0);
  });
  socket.on('connect', () => {
    started = process.hrtime.bigint();
    socket.emit('burst', { count, size, rate });
  });
} else if (args.scenario === 'terminal') {
  const commands = (args.commands || '').split(';');
  let greeting = null;
  socket.on('terminal:connected', (payload) => { greeting = payload; });
  socket.on('connect', async () => {
    const answers = [];
    for (const command of commands) {
      // eslint-disable-next-line no-await-in-loop
      answers.push(await new Promise((resolve) => {
        socket.once('terminal:result', (r) => resolve({ event: 'terminal:result', ...r }));
        socket.once('terminal:error', (e) => resolve({ event: 'terminal:error', ...e }));
        socket.emit('terminal:execute', { command, adminUser: 'someone' });
      }));
      socket.off('terminal:result');
      socket.off('terminal:error');
    }
    out({ greeting, answers });
    socket.close();
    process.exit(0);
  });
  socket.on('connect_error', (err) => { out({ connectError: err.message }); process.exit(0); });
} else {
  fail(`unknown scenario ${args.scenario}`);
}
