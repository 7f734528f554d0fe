#!/usr/bin/env python3
"""The web view in a real browser: starts `campus view` on a fresh data folder and a headless
Chromium, and drives the page over the DevTools protocol as a person would with the mouse: the
main menu's buttons are drawn, a click on Play starts the game, the HUD appears, and a click on a
named place of the map walks the player there. A screenshot of each step is saved.

Exit status: 0 passed, 1 failed, 77 skipped (no browser on this machine).

Only Python's standard library: the DevTools WebSocket is spoken by the small client below."""

import argparse
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77


class Failure(Exception):
    pass


# --- a WebSocket client, enough for the DevTools protocol ----------------------------------------

class WebSocket:
    def __init__(self, url, timeout=10):
        assert url.startswith("ws://"), url
        rest = url[len("ws://"):]
        hostport, _, path = rest.partition("/")
        host, _, port = hostport.partition(":")
        self.sock = socket.create_connection((host, int(port or 80)), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure("the browser closed the DevTools connection during the handshake")
            response += chunk
        head, _, self.buffer = response.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise Failure("the browser refused the DevTools connection: " + head.decode(errors="replace"))

    def send(self, text):
        payload = text.encode()
        header = bytearray([0x81])  # a final text frame
        n = len(payload)
        if n < 126:
            header.append(0x80 | n)
        elif n < 65536:
            header.append(0x80 | 126)
            header += struct.pack(">H", n)
        else:
            header.append(0x80 | 127)
            header += struct.pack(">Q", n)
        mask = os.urandom(4)
        header += mask
        self.sock.sendall(bytes(header) + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise Failure("the browser closed the DevTools connection")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def receive(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            mask = self._read(4) if b1 & 0x80 else None
            payload = self._read(n)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            opcode = b0 & 0x0F
            if opcode == 0x8:
                raise Failure("the browser closed the DevTools connection")
            if opcode == 0x9:  # ping: answer and go on
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()


class DevTools:
    def __init__(self, url):
        self.ws = WebSocket(url)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.receive())
            if reply.get("id") == mine:
                if "error" in reply:
                    raise Failure(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failure(f"the page threw on {expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def click(self, x, y):
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def screenshot(self, path, scale=1.0):
        params = {"format": "png"}
        if scale != 1.0:
            size = self.evaluate("[window.innerWidth, window.innerHeight]")
            params["clip"] = {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": scale}
        data = self.call("Page.captureScreenshot", **params)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


# --- the steps -----------------------------------------------------------------------------------

def find_browser():
    wanted = os.environ.get("CAMPUS_BROWSER")
    if wanted:
        return shutil.which(wanted) or (wanted if os.access(wanted, os.X_OK) else None)
    for name in ("chromium", "chromium-browser", "google-chrome", "google-chrome-stable"):
        found = shutil.which(name)
        if found:
            return found
    return None


def wait_for(what, probe, seconds):
    """Polls probe() until it returns something true; fails naming `what` after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"waited {seconds} s for {what}")
        time.sleep(0.1)


def buttons(tools):
    return tools.evaluate("window.campusView ? window.campusView.buttons : []") or []


def button_named(tools, label):
    for b in buttons(tools):
        if b["label"].lower() == label.lower() and b["on"]:
            return b
    return None


def press(tools, label, seconds=10):
    b = wait_for(f"the button [{label}]", lambda: button_named(tools, label), seconds)
    tools.click(b["x"], b["y"])
    return b


def run(args, work):
    out = args.out
    os.makedirs(out, exist_ok=True)
    view = subprocess.Popen([args.campus, "view", "--port", "0", "--data-dir", os.path.join(work, "data")],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    browser = None
    tools = None
    log_lines = []
    try:
        address = None
        deadline = time.monotonic() + 20
        while address is None:
            line = view.stdout.readline()
            if not line:
                raise Failure("campus view ended before it printed its address")
            log_lines.append(line)
            if "http://127.0.0.1:" in line:
                address = line[line.index("http://"):].split()[0]
            if time.monotonic() > deadline:
                raise Failure("campus view printed no address within 20 s")
        print(f"campus view serves {address}")

        profile = os.path.join(work, "profile")
        browser = subprocess.Popen([args.browser, "--headless=new", "--no-sandbox", "--disable-gpu",
                                    "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                                    "--remote-debugging-port=0", f"--user-data-dir={profile}",
                                    "--window-size=1280,800", "about:blank"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        wait_for("the browser's DevTools port", lambda: os.path.exists(port_file) and os.path.getsize(port_file) > 0, 20)
        with open(port_file) as f:
            devtools_port = int(f.readline())
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{devtools_port}/json/list", timeout=10))
        page = next(t for t in targets if t.get("type") == "page")
        tools = DevTools(page["webSocketDebuggerUrl"])
        tools.call("Page.enable")
        tools.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
        tools.call("Page.navigate", url=address)
        wait_for("the first frame of the stream", lambda: tools.evaluate("window.campusView && window.campusView.frames"), 15)

        # 1. The main menu: its buttons are drawn (the loading screen passes by itself).
        wait_for("the main menu's [Play]", lambda: button_named(tools, "Play"), 20)
        wait_for("the map", lambda: tools.evaluate("window.campusView.mapVersion === window.campusView.frame.map"), 10)
        labels = [b["label"] for b in buttons(tools)]
        for wanted in ("Play", "Missions", "Settings", "Exit"):
            if wanted not in labels:
                raise Failure(f"the main menu lacks [{wanted}]; drawn: {labels}")
        tools.screenshot(os.path.join(out, "01-menu.png"))
        print("1. main menu drawn:", ", ".join(labels))

        # The daily bonus may open over the menu: take today's box and close it, as a player would.
        day = next((b for b in buttons(tools) if b["label"].startswith("Day 1")), None)
        if day:
            tools.click(day["x"], day["y"])
            press(tools, "Close")
            wait_for("the daily bonus to close", lambda: not any(b["label"] == "Close" for b in buttons(tools)), 10)

        # 2. Play: the game starts and the HUD shows.
        press(tools, "Play")
        wait_for("the HUD", lambda: "HUD" in (tools.evaluate("window.campusView.panels") or []), 20)
        tools.screenshot(os.path.join(out, "02-hud.png"))
        print("2. the HUD shows:", tools.evaluate("window.campusView.panels"))

        # The opening cutscene and the guide's welcome come first: skip, OK, click through the talk,
        # until the controls have shown for a second with nothing else asking.
        calm = {"since": None}

        def controls_free():
            state = tools.evaluate("({b: window.campusView.buttons.map(b => b.label), d: window.campusView.dialogue,"
                                   " p: window.campusView.panels})")
            labels = state["b"]
            if "Skip" in labels:
                press(tools, "Skip")
            elif "OK" in labels:
                press(tools, "OK")
            elif state["d"]:
                d = state["d"]
                tools.click(d["x"] + d["w"] / 2, d["y"] + 20)
            elif "Attack" in labels and "Loading panel" not in state["p"]:
                calm["since"] = calm["since"] or time.monotonic()
                return time.monotonic() - calm["since"] > 1.0
            calm["since"] = None
            time.sleep(0.3)
            return False
        wait_for("the controls after the cutscene and the welcome", controls_free, 30)

        # 3. Walk to a place by clicking it on the map. Mill Street lies up the road from the bus
        # stop; the way to North Gate, nearer, is blocked by the tutorial's bullies.
        player = tools.evaluate("window.campusView.player")
        places = tools.evaluate("window.campusView.places")
        place = next((p for p in places if p["n"] == "Mill Street"), None)
        if not place:
            raise Failure(f"no place Mill Street drawn on the map; drawn: {[p['n'] for p in places]}")
        tools.click(place["sx"], place["sy"])
        print(f"3. clicked {place['n']} at ({place['x']}, {place['z']}) from ({player['x']}, {player['z']})")

        def arrived():
            p = tools.evaluate("window.campusView.player")
            return p and ((p["x"] - place["x"]) ** 2 + (p["z"] - place["z"]) ** 2) ** 0.5 < 1.5
        wait_for(f"the player to reach {place['n']}", arrived, 25)
        tools.screenshot(os.path.join(out, "03-walked.png"))
        # The picture of the documentation (docs/web-view.png), smaller.
        tools.screenshot(os.path.join(out, "web-view.png"), scale=0.75)
        said = tools.evaluate("window.campusView.said.slice(-6)")
        print("   arrived; the game said:", said)
        return 0
    except Failure as f:
        print("FAILED:", f)
        if tools:
            try:
                print("the game said last:", tools.evaluate("window.campusView.said.slice(-10)"))
                tools.screenshot(os.path.join(out, "failed.png"))
            except Exception as e:  # the browser may be what failed
                print("(no screenshot of the failure:", e, ")")
        return 1
    finally:
        if browser:
            browser.terminate()
            try:
                browser.wait(10)
            except subprocess.TimeoutExpired:
                browser.kill()
        view.terminate()
        try:
            view.wait(10)
        except subprocess.TimeoutExpired:
            view.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--campus", required=True, help="the campus program")
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    args = parser.parse_args()
    args.browser = find_browser()
    if not args.browser:
        print("skipped: no Chromium found (scripts/install-deps installs Debian's chromium; CAMPUS_BROWSER names another)")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="campus-view-test-") as work:
        return run(args, work)


if __name__ == "__main__":
    sys.exit(main())
