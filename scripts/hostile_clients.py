#!/usr/bin/env python3
"""Hostile-client load check for velmora-server (loopback only, not part of ctest).

Starts velmora-server with the demo data in a scratch folder, then for DURATION seconds:
  * a trickler at 127.0.0.2 tries to hold CONNECTIONS connections, each sending one
    header byte every few seconds and reconnecting whenever the server drops it;
  * a flooder signs in, joins the live channel and sends tag subscriptions as fast
    as it can without ever reading;
  * a normal client at 127.0.0.1 repeatedly logs in, reads a page and waits for its
    first tag value over the live channel.
Prints the normal client's timings and the server's resident memory.

usage: hostile_clients.py SERVER_BINARY [--port 4790] [--duration 30] [--connections 1000] [--no-flood]
Baseline without attackers: --connections 0 --no-flood
"""
import argparse
import asyncio
import base64
import json
import multiprocessing
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

ADMIN_PASSWORD = "hostile-check-1"
DEMO_USER, DEMO_PASSWORD = "demo", "velmora-demo"


def http(port, method, path, body=None, token=None):
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", method=method,
                                 data=json.dumps(body).encode() if body is not None else None)
    req.add_header("Content-Type", "application/json")
    if token:
        req.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(req, timeout=10) as reply:
        return json.loads(reply.read())


async def ws_connect(port, token):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    key = base64.b64encode(os.urandom(16)).decode()
    writer.write((f"GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  f"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                  f"Sec-WebSocket-Version: 13\r\n\r\n").encode())
    head = await reader.readuntil(b"\r\n\r\n")
    if b" 101 " not in head.split(b"\r\n")[0]:
        raise RuntimeError("upgrade refused: " + head.split(b"\r\n")[0].decode())
    ws_send(writer, "40" + json.dumps({"token": token}))
    return reader, writer


def ws_send(writer, text):
    data = text.encode()
    mask = os.urandom(4)
    n = len(data)
    header = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                              bytes([0x80 | 126]) + n.to_bytes(2, "big") if n < 65536 else
                              bytes([0x80 | 127]) + n.to_bytes(8, "big"))
    writer.write(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))


async def ws_read(reader):
    first, second = await reader.readexactly(2)
    n = second & 0x7F
    if n == 126:
        n = int.from_bytes(await reader.readexactly(2), "big")
    elif n == 127:
        n = int.from_bytes(await reader.readexactly(8), "big")
    payload = await reader.readexactly(n)
    return first & 0x0F, payload.decode(errors="replace")


async def trickler(port, count, stop):
    held = {"open": 0, "refused": 0, "dropped": 0}

    async def one():
        while not stop.is_set():
            try:
                reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=("127.0.0.2", 0))
            except OSError:
                held["refused"] += 1
                await asyncio.sleep(1)
                continue
            held["open"] += 1
            try:
                for byte in b"GET /api/v1/system/health HTTP/1.1\r\nX-Slow: " + b"a" * 10000:
                    if stop.is_set():
                        break
                    writer.write(bytes([byte]))
                    await writer.drain()
                    try:
                        if await asyncio.wait_for(reader.read(1), timeout=3):
                            break  # answered (503 or 408): the server let go
                    except asyncio.TimeoutError:
                        pass
                    if reader.at_eof():
                        break
            except (ConnectionError, OSError):
                pass
            held["open"] -= 1
            held["dropped"] += 1
            writer.close()
            await asyncio.sleep(1)

    tasks = [asyncio.create_task(one()) for _ in range(count)]
    await stop.wait()
    for t in tasks:
        t.cancel()
    return held


async def flooder(port, token, stop, stats):
    tags = ["pump1.pressure", "pump1.flow", "tank1.level", "tank1.temperature", "mixer.speed"]
    while not stop.is_set():
        try:
            _, writer = await ws_connect(port, token)
            n = 0
            while not stop.is_set():
                ids = tags + [f"ghost.{n}.{i}" for i in range(200)]
                ws_send(writer, "42" + json.dumps(["subscribe:tag", {"tagIds": ids}]))
                n += 1
                stats["sent"] += 1
                if n % 50 == 0:
                    await asyncio.sleep(0)  # never reads; only yields to the loop
                if writer.transport.is_closing():
                    break
            writer.close()
        except (ConnectionError, OSError, RuntimeError, asyncio.IncompleteReadError):
            pass
        stats["sessions"] += 1
        await asyncio.sleep(0.2)


async def normal_client(port):
    t0 = time.monotonic()
    login = await asyncio.to_thread(http, port, "POST", "/api/v1/auth/login",
                                    {"username": DEMO_USER, "password": DEMO_PASSWORD})
    token = login["data"]["accessToken"]
    t_login = time.monotonic() - t0
    t0 = time.monotonic()
    outline = await asyncio.to_thread(http, port, "GET", "/api/v1/projects/demo/pages/outline", None, token)
    page = next(p for p in walk(outline["data"]) if "width" in p and p.get("name"))
    await asyncio.to_thread(http, port, "GET", "/api/v1/projects/demo/pages/%s?group=%s" % (
        urllib.request.quote(page["name"]), urllib.request.quote(page.get("group", ""))), None, token)
    t_page = time.monotonic() - t0
    t0 = time.monotonic()
    reader, writer = await ws_connect(port, token)
    ws_send(writer, "42" + json.dumps(["subscribe:tag", {"tagIds": ["tank1.level"]}]))
    while True:
        opcode, text = await asyncio.wait_for(ws_read(reader), timeout=10)
        if text == "2":
            ws_send(writer, "3")
        if text.startswith("42") and "data:" in text:
            break
    t_value = time.monotonic() - t0
    writer.close()
    return t_login, t_page, t_value


def walk(value):
    if isinstance(value, dict):
        yield value
        for v in value.values():
            yield from walk(v)
    elif isinstance(value, list):
        for v in value:
            yield from walk(v)


def rss_mb(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            fields[key] = rest.strip()
    return int(fields["VmRSS"].split()[0]) / 1024, int(fields["VmHWM"].split()[0]) / 1024


def attack(args, flood_token, seconds, results):
    async def run():
        stop = asyncio.Event()
        flood = {"sent": 0, "sessions": 0}
        trickle = asyncio.create_task(trickler(args.port, args.connections, stop))
        floods = None if args.no_flood else asyncio.create_task(flooder(args.port, flood_token, stop, flood))
        await asyncio.sleep(seconds)
        stop.set()
        held = await trickle
        if floods:
            floods.cancel()
        results.put((held, flood))

    asyncio.run(run())


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--port", type=int, default=4790)
    parser.add_argument("--duration", type=float, default=30)
    parser.add_argument("--connections", type=int, default=1000)
    parser.add_argument("--no-flood", action="store_true", help="without the subscription flooder (baseline)")
    args = parser.parse_args()

    data = tempfile.mkdtemp(prefix="velmora-hostile-")
    env = dict(os.environ, VELMORA_ADMIN_PASSWORD=ADMIN_PASSWORD)
    server = subprocess.Popen([args.binary, "--listen", f"127.0.0.1:{args.port}", "--data", data, "--demo"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                http(args.port, "GET", "/api/v1/system/health")
                break
            except OSError:
                time.sleep(0.1)
        flood_token = http(args.port, "POST", "/api/v1/auth/login",
                           {"username": "admin", "password": ADMIN_PASSWORD})["data"]["accessToken"]
        print("idle server: rss %.1f MB" % rss_mb(server.pid)[0])
        # The attackers run in their own process so that the normal client's timings are the server's.
        results = multiprocessing.Queue()
        attackers = multiprocessing.Process(target=attack, args=(args, flood_token, args.duration + 5, results))
        attackers.start()
        await asyncio.sleep(5)  # let both attacks build up
        timings = []
        end = time.monotonic() + args.duration
        while time.monotonic() < end:
            try:
                timings.append(await normal_client(args.port))
            except Exception as error:  # reported, the run goes on
                timings.append(None)
                print("normal client failed:", repr(error))
            await asyncio.sleep(1)
        rss, peak = rss_mb(server.pid)
        held, flood = results.get()
        attackers.join()
        ok = [t for t in timings if t]
        print(f"normal client: {len(ok)}/{len(timings)} rounds succeeded")
        if ok:
            for label, i in (("log-in", 0), ("page read", 1), ("live connect to first tag value", 2)):
                values = sorted(t[i] for t in ok)
                print(f"  {label}: median {values[len(values) // 2] * 1000:.0f} ms, worst {values[-1] * 1000:.0f} ms")
        print(f"trickler: {held['refused']} connects refused, {held['dropped']} connections dropped by the server")
        print(f"flooder: {flood['sent']} subscription events sent over {flood['sessions']} sessions")
        print(f"server memory under attack: rss {rss:.1f} MB, peak {peak:.1f} MB")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    asyncio.run(main())
