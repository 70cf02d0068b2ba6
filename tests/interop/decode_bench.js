// Decoding half of the ingest benchmark for the reference client: the same
// Engine.IO/Socket.IO parsers socket.io-client runs on every received frame,
// feeding a latest-value-per-tag map. Prints {"values", "seconds", "cpuSeconds"}.
// Arguments: --batches=N --size=M
const engineParser = require('engine.io-parser');
const { Decoder } = require('socket.io-parser');

const args = Object.fromEntries(process.argv.slice(2).map((a) => a.replace(/^--/, '').split('=')));
const batches = Number(args.batches);
const size = Number(args.size);
const items = [];
for (let i = 0; i < size; i += 1) items.push({ tagId: `T${i}`, value: i * 0.5, quality: 'good', timestamp: 1700000000000 });
const frame = `42${JSON.stringify(['data:batch', { data: items }])}`;

const latest = new Map();
let values = 0;
const decoder = new Decoder();
decoder.on('decoded', (packet) => {
  const [, payload] = packet.data;
  for (const item of payload.data) {
    if (item.tagId !== undefined) {
      latest.set(item.tagId, item);
      values += 1;
    }
  }
});

const cpu0 = process.cpuUsage();
const t0 = process.hrtime.bigint();
for (let b = 0; b < batches; b += 1) {
  const packet = engineParser.decodePacket(frame);
  decoder.add(packet.data);
}
const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
const cpu = process.cpuUsage(cpu0);
process.stdout.write(`${JSON.stringify({ values, seconds, cpuSeconds: (cpu.user + cpu.system) / 1e6 })}\n`);
