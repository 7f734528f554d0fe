// The web view's page: draws the frames the game streams and sends the play commands a person
// gives with the keyboard and the mouse. It holds no rule of the game: what a command does, and
// whether it may, is for the game to say (its answers show in the log).
"use strict";

const canvas = document.getElementById("view");
const ctx = canvas.getContext("2d");
const followBox = document.getElementById("follow");
const triggersBox = document.getElementById("triggers");
const connection = document.getElementById("connection");

let map = null;          // the map (/map), by version
let mapAsked = -1;
let frame = null;        // the latest frame
let said = [];           // the game's answers, latest last
const camera = { u: 0, v: 0, scale: 6 };  // centre on the ground and pixels per metre
const pictures = new Map();  // picture id -> ImageBitmap (or "loading")
let hits = [];           // what a click may reach, drawn this frame: {x, y, w, h, kind, ...}

// What a test (or a curious person at the console) can read of what is drawn.
window.campusView = { buttons: [], panels: [], places: [], player: null, said, frames: 0, dialogue: null };

// --- the stream -------------------------------------------------------------------------------

function connect() {
  const stream = new EventSource("/stream");
  stream.addEventListener("open", () => { connection.textContent = "live"; });
  stream.addEventListener("error", () => { connection.textContent = "reconnecting\u2026"; });
  stream.addEventListener("frame", (e) => {
    frame = JSON.parse(e.data);
    window.campusView.frames++;
    window.campusView.frame = { map: frame.map, scene: frame.scene, t: frame.t };
    if (!map || frame.map !== map.v) fetchMap(frame.map);
  });
  stream.addEventListener("said", (e) => {
    for (const line of JSON.parse(e.data)) said.push(line);
    if (said.length > 200) said.splice(0, said.length - 200);
  });
}

function fetchMap(version) {
  if (mapAsked === version) return;
  mapAsked = version;
  fetch("/map").then((r) => r.json()).then((m) => {
    const first = !map || map.scene !== m.scene;
    map = m;
    window.campusView.mapVersion = m.v;
    if (m.v !== version) mapAsked = -1;  // an older map came: ask again with the next frame
    if (first) fitMap();
  }).catch(() => { mapAsked = -1; });
}

function send(line) {
  fetch("/command", { method: "POST", headers: { "Content-Type": "text/plain" }, body: line })
    .then((r) => { if (!r.ok) r.text().then((t) => said.push("(not sent: " + t.trim() + ")")); })
    .catch(() => said.push("(not sent: the game does not answer)"));
}

// --- the camera -------------------------------------------------------------------------------

function fitMap() {
  if (!map) return;
  const [u0, v0, u1, v1] = map.bounds;
  camera.u = (u0 + u1) / 2;
  camera.v = (v0 + v1) / 2;
  const fit = Math.min(canvas.width / Math.max(1, u1 - u0), canvas.height / Math.max(1, v1 - v0));
  camera.scale = map.plane === "xy" ? fit * 0.9 : Math.max(fit, 8);
}

function toScreen(u, v) {
  return [(u - camera.u) * camera.scale + canvas.width / 2, (camera.v - v) * camera.scale + canvas.height / 2];
}

function toGround(x, y) {
  return [(x - canvas.width / 2) / camera.scale + camera.u, camera.v - (y - canvas.height / 2) / camera.scale];
}

function resize() {
  canvas.width = window.innerWidth;
  canvas.height = window.innerHeight;
}
window.addEventListener("resize", resize);
resize();

// --- drawing the world ------------------------------------------------------------------------

const teamColours = {};
const palette = ["#e6a23c", "#67c23a", "#409eff", "#b37feb", "#f56c9c", "#36cfc9", "#d4b106", "#ff7a45", "#95de64"];
function teamColour(team) {
  if (!team) return "#c0c4cc";
  if (!(team in teamColours)) teamColours[team] = palette[Object.keys(teamColours).length % palette.length];
  return teamColours[team];
}
const stateColours = { calm: "#20262c", chasing: "#ff9c33", hostile: "#ff4d4f", attacking: "#ff0000", down: "#555" };

function outline(points) {
  ctx.beginPath();
  points.forEach(([u, v], i) => {
    const [x, y] = toScreen(u, v);
    if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
  });
  ctx.closePath();
}

function shape(s) {
  if (s.pts) outline(s.pts);
  else {
    const [x, y] = toScreen(s.x, s.z);
    ctx.beginPath();
    ctx.arc(x, y, Math.max(1, s.r * camera.scale), 0, Math.PI * 2);
  }
}

function shapeCentre(s) {
  if (!s.pts) return [s.x, s.z];
  let u = 0, v = 0;
  for (const p of s.pts) { u += p[0]; v += p[1]; }
  return [u / s.pts.length, v / s.pts.length];
}

function label(text, x, y, colour, size, align) {
  ctx.font = (size || 12) + "px sans-serif";
  ctx.textAlign = align || "center";
  ctx.textBaseline = "middle";
  ctx.lineWidth = 3;
  ctx.strokeStyle = "rgba(0,0,0,0.7)";
  ctx.strokeText(text, x, y);
  ctx.fillStyle = colour || "#fff";
  ctx.fillText(text, x, y);
}

function heading(x, y, yaw, length, colour) {
  ctx.strokeStyle = colour;
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.moveTo(x, y);
  ctx.lineTo(x + Math.sin(yaw) * length, y - Math.cos(yaw) * length);
  ctx.stroke();
}

function drawMap() {
  if (!map) return;
  if (map.ground) {
    outline(map.ground);
    ctx.fillStyle = "#3d4f3a";
    ctx.fill();
  }
  for (const s of map.solids) {
    shape(s);
    ctx.fillStyle = "#5b6169";
    ctx.fill();
    ctx.strokeStyle = "#9aa1a9";
    ctx.lineWidth = 1;
    ctx.stroke();
  }
  if (triggersBox.checked) {
    ctx.setLineDash([4, 3]);
    for (const s of map.triggers) {
      shape(s);
      ctx.strokeStyle = "rgba(120, 200, 255, 0.8)";
      ctx.lineWidth = 1;
      ctx.stroke();
      if (camera.scale > 4) {
        const [x, y] = toScreen(...shapeCentre(s));
        label(s.n, x, y, "#8cd3ff", 10);
      }
    }
    ctx.setLineDash([]);
  }
  const places = [];
  for (const p of map.places) {
    const [x, y] = toScreen(p.x, p.z);
    ctx.fillStyle = "#ffe58f";
    ctx.beginPath();
    ctx.arc(x, y, 3, 0, Math.PI * 2);
    ctx.fill();
    label(p.n, x, y - 12, "#ffe58f", 13);
    places.push({ n: p.n, x: p.x, z: p.z, sx: x, sy: y });
  }
  window.campusView.places = places;
  if (map.arena) drawFloor(map.arena);
}

function drawFloor(floor) {
  const w = floor.tw * camera.scale, h = floor.th * camera.scale;
  for (const [u, v, , , kind] of floor.tiles) {
    const [x, y] = toScreen(u, v);
    ctx.fillStyle = kind === 0 ? "#4a3434" : "#3f464e";
    ctx.fillRect(x - w / 2 + 0.5, y - h / 2 + 0.5, w - 1, h - 1);
  }
}

function drawArena(a) {
  const tile = map && map.arena ? map.arena.tw * camera.scale : camera.scale;
  for (const [u, v] of a.supplies || []) {
    const [x, y] = toScreen(u, v);
    label("$", x, y, "#95de64", Math.max(10, tile * 0.6));
  }
  for (const [u, v, level] of a.turrets || []) {
    const [x, y] = toScreen(u, v);
    ctx.fillStyle = "#409eff";
    ctx.fillRect(x - tile * 0.35, y - tile * 0.35, tile * 0.7, tile * 0.7);
    label(String(level), x, y, "#fff", Math.max(9, tile * 0.4));
  }
  if (a.base) {
    const [x, y] = toScreen(a.base.x, a.base.z);
    ctx.fillStyle = "#2f54eb";
    ctx.beginPath();
    ctx.arc(x, y, tile * 0.6, 0, Math.PI * 2);
    ctx.fill();
    heading(x, y, a.base.yaw, tile * 0.9, "#d6e4ff");
    label(a.base.hp + "/" + a.base.max, x, y + tile, "#d6e4ff", 12);
  }
  for (const [u, v, hp, max, boss] of a.enemies || []) {
    const [x, y] = toScreen(u, v);
    const r = tile * (boss ? 0.5 : 0.3);
    ctx.fillStyle = boss ? "#9254de" : "#ff4d4f";
    ctx.beginPath();
    ctx.arc(x, y, r, 0, Math.PI * 2);
    ctx.fill();
    if (max > 0) {
      ctx.fillStyle = "#000";
      ctx.fillRect(x - r, y - r - 5, 2 * r, 3);
      ctx.fillStyle = "#95de64";
      ctx.fillRect(x - r, y - r - 5, 2 * r * Math.max(0, hp) / max, 3);
    }
  }
  for (const [u, v] of a.shots || []) {
    const [x, y] = toScreen(u, v);
    ctx.fillStyle = "#fadb14";
    ctx.beginPath();
    ctx.arc(x, y, Math.max(2, tile * 0.1), 0, Math.PI * 2);
    ctx.fill();
  }
}

function drawThings(things) {
  for (const t of things || []) {
    const [x, y] = toScreen(t.x, t.z);
    const open = t.s === "open" || t.s === "down";  // a way through: an open door, sunk spikes
    if (t.shape) {
      shape(t.shape);
      if (open) {
        ctx.setLineDash([3, 3]);
        ctx.strokeStyle = t.k === "trap" ? "#ff7875" : "#d4a373";
        ctx.lineWidth = 2;
        ctx.stroke();
        ctx.setLineDash([]);
      } else {
        ctx.fillStyle = t.k === "door" ? "rgba(160, 110, 60, 0.9)" : t.k === "trap" ? "rgba(220, 50, 50, 0.7)" : "rgba(90, 140, 220, 0.5)";
        ctx.fill();
      }
    }
    const glyph = { door: "\u25ae", lever: "\u2510", trap: "\u2716", seat: "\u25a3" }[t.k] || "?";
    if (camera.scale >= 4) label(glyph + " " + t.n + (t.s ? " (" + t.s + ")" : ""), x, y - 10, t.k === "trap" ? "#ff7875" : "#d9d9d9", 11);
  }
}

function drawMission(f) {
  window.campusView.objective = null;
  if (f.objective) {
    const o = f.objective;
    if (o.path && o.path.length > 1) {
      ctx.setLineDash([6, 4]);
      ctx.strokeStyle = "rgba(250, 219, 20, 0.9)";
      ctx.lineWidth = 2;
      ctx.beginPath();
      o.path.forEach(([u, v], i) => {
        const [x, y] = toScreen(u, v);
        if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
      });
      ctx.stroke();
      ctx.setLineDash([]);
    }
    const [x, y] = toScreen(o.x, o.z);
    ctx.strokeStyle = "#fadb14";
    ctx.lineWidth = 3;
    ctx.beginPath();
    ctx.arc(x, y, 9, 0, Math.PI * 2);
    ctx.stroke();
    label("\u25ce " + o.n, x, y + 18, "#fadb14", 12);
    hits.push({ kind: "go", x: x - 14, y: y - 14, w: 28, h: 28, line: "go objective" });
    window.campusView.objective = { n: o.n, x: o.x, z: o.z, sx: x, sy: y };
  }
  if (f.marker) {
    const [x, y] = toScreen(f.marker.x, f.marker.z);
    ctx.fillStyle = "#fa8c16";
    ctx.beginPath();
    ctx.arc(x, y, 8, 0, Math.PI * 2);
    ctx.fill();
    label("!", x, y, "#fff", 13);
    label(f.marker.n, x, y + 18, "#ffc069", 12);
    hits.push({ kind: "go", x: x - 14, y: y - 14, w: 28, h: 28, line: "go marker" });
  }
}

function drawPeople(f) {
  for (const c of f.cars || []) {
    const [x, y] = toScreen(c.x, c.z);
    ctx.save();
    ctx.translate(x, y);
    ctx.rotate(c.yaw);
    const w = Math.max(6, 1.8 * camera.scale), l = Math.max(10, 4 * camera.scale);
    ctx.fillStyle = c.mine ? "#1677ff" : "#d4380d";
    ctx.fillRect(-w / 2, -l / 2, w, l);
    ctx.fillStyle = "#fff";
    ctx.fillRect(-w / 2, -l / 2, w, Math.max(2, l * 0.15));  // the front
    ctx.restore();
    if (camera.scale >= 6) label(c.n, x, y - l / 2 - 8, "#ffd8bf", 11);
  }
  for (const p of f.people || []) {
    const [x, y] = toScreen(p.x, p.z);
    if (x < -20 || y < -20 || x > canvas.width + 20 || y > canvas.height + 20) continue;
    const r = Math.max(5, 0.45 * camera.scale);
    ctx.globalAlpha = p.s === "down" ? 0.45 : 1;
    ctx.fillStyle = teamColour(p.team);
    ctx.beginPath();
    ctx.arc(x, y, r, 0, Math.PI * 2);
    ctx.fill();
    ctx.strokeStyle = stateColours[p.s] || "#000";
    ctx.lineWidth = p.s === "calm" ? 1 : 3;
    ctx.stroke();
    heading(x, y, p.yaw, r + 4, "#fff");
    if (camera.scale >= 6) label(p.n + (p.hp < p.max ? " " + p.hp + "/" + p.max : ""), x, y - r - 8, "#eee", 11);
    ctx.globalAlpha = 1;
  }
  if (f.player) {
    const p = f.player;
    const [x, y] = toScreen(p.x, p.z);
    const r = Math.max(6, 0.5 * camera.scale);
    ctx.save();
    ctx.translate(x, y);
    ctx.rotate(p.yaw);
    ctx.fillStyle = p.dead ? "#888" : "#ffffff";
    ctx.strokeStyle = "#1677ff";
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.moveTo(0, -r * 1.4);
    ctx.lineTo(r, r);
    ctx.lineTo(0, r * 0.5);
    ctx.lineTo(-r, r);
    ctx.closePath();
    ctx.fill();
    ctx.stroke();
    ctx.restore();
  }
  for (const w of (f.ui && f.ui.world) || []) {
    const [x, y] = toScreen(w.x, w.z);
    const text = (w.who ? w.who + ": " : "") + w.t;
    ctx.font = "12px sans-serif";
    const width = Math.min(260, ctx.measureText(text).width + 12);
    ctx.fillStyle = "rgba(255,255,255,0.9)";
    roundRect(x - width / 2, y - 44, width, 20, 6);
    ctx.fill();
    ctx.fillStyle = "#222";
    ctx.textAlign = "center";
    ctx.fillText(clip(text, width - 8), x, y - 34);
  }
}

// --- drawing the screen -----------------------------------------------------------------------

function roundRect(x, y, w, h, r) {
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

/// A filled, outlined rounded box.
function card(x, y, w, h, r, fill, stroke, lineWidth) {
  ctx.fillStyle = fill;
  roundRect(x, y, w, h, r);
  ctx.fill();
  ctx.strokeStyle = stroke;
  ctx.lineWidth = lineWidth;
  ctx.stroke();
}

function clip(text, width) {
  if (ctx.measureText(text).width <= width) return text;
  while (text.length > 1 && ctx.measureText(text + "\u2026").width > width) text = text.slice(0, -1);
  return text + "\u2026";
}

/// Words wrapped to lines of at most `width` pixels.
function wrap(text, width) {
  const lines = [];
  let line = "";
  for (const word of String(text).split(/\s+/)) {
    const next = line ? line + " " + word : word;
    if (line && ctx.measureText(next).width > width) { lines.push(line); line = word; } else line = next;
  }
  if (line) lines.push(line);
  return lines;
}

function picture(pic, x, y, w, h, small) {
  if (pic.id) {
    const got = pictures.get(pic.id);
    if (got && got !== "loading") { ctx.drawImage(got, x, y, w, h); return; }
    if (!got) {
      pictures.set(pic.id, "loading");
      fetch("/picture/" + pic.id).then((r) => r.arrayBuffer()).then((buffer) => {
        const data = new ImageData(new Uint8ClampedArray(buffer), pic.w, pic.h);
        return createImageBitmap(data);
      }).then((bitmap) => pictures.set(pic.id, bitmap)).catch(() => pictures.delete(pic.id));
    }
  }
  // A bundled sprite is only named: its tint and its name stand for it.
  ctx.fillStyle = pic.c || "#ffffff";
  ctx.globalAlpha = 0.35;
  roundRect(x, y, w, h, 4);
  ctx.fill();
  ctx.globalAlpha = 1;
  if (pic.fill !== undefined) {
    ctx.fillStyle = pic.c || "#95de64";
    ctx.fillRect(x, y + h - 6, w * Math.max(0, Math.min(1, pic.fill)), 6);
  }
  if (small) return;  // too small to name
  ctx.font = "10px sans-serif";
  ctx.fillStyle = "#ddd";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText(clip(pic.s || pic.n, w - 4), x + w / 2, y + h / 2 - (pic.fill !== undefined ? 4 : 0));
}

function button(b, x, y, w, h, finger, panel) {
  const pressable = b.on;
  ctx.fillStyle = pressable ? "#1668dc" : "#3a3f45";
  roundRect(x, y, w, h, 5);
  ctx.fill();
  if (finger) {
    ctx.strokeStyle = "#fadb14";
    ctx.lineWidth = 3;
    ctx.stroke();
    label("\u261b", x - 12, y + h / 2, "#fadb14", 18);
  }
  // A downloaded picture on the button (a cross-promotion icon) stands at its left.
  let left = 0;
  if (b.pic && b.pic.id) {
    picture(b.pic, x + 2, y + 2, h - 4, h - 4, true);
    left = h;
  }
  ctx.font = "13px sans-serif";
  ctx.fillStyle = pressable ? "#fff" : "#8c8c8c";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText(clip(b.l, w - 8 - left), x + left + (w - left) / 2, y + h / 2);
  hits.push({ kind: "button", x, y, w, h, path: b.p, label: b.l, on: b.on });
  window.campusView.buttons.push({ label: b.l, path: b.p, panel, on: b.on, x: x + w / 2, y: y + h / 2 });
}

/// One panel as a card at (x, y), `width` wide; returns its height.
function panelCard(p, x, y, width, finger) {
  const pad = 8;
  ctx.font = "13px sans-serif";
  const textLines = [];
  for (const t of p.texts) for (const l of wrap(t, width - 2 * pad)) textLines.push(l);
  const pics = p.pics || [];
  const picSize = 44;
  const picsPerRow = Math.max(1, Math.floor((width - 2 * pad) / (picSize + 6)));
  const picRows = Math.ceil(pics.length / picsPerRow);
  const buttonsPerRow = p.buttons.length > 4 ? 2 : 1;
  const buttonRows = Math.ceil(p.buttons.length / buttonsPerRow);
  const height = pad + 18 + textLines.length * 16 + picRows * (picSize + 6) + buttonRows * 30 + pad;
  card(x, y, width, height, 6, "rgba(24, 28, 33, 0.9)", "#434a52", 1);
  let cy = y + pad;
  ctx.font = "bold 13px sans-serif";
  ctx.fillStyle = "#91caff";
  ctx.textAlign = "left";
  ctx.textBaseline = "top";
  ctx.fillText(clip(p.title, width - 2 * pad), x + pad, cy);
  cy += 18;
  ctx.font = "13px sans-serif";
  ctx.fillStyle = "#e8e8e8";
  for (const l of textLines) { ctx.textBaseline = "top"; ctx.textAlign = "left"; ctx.fillStyle = "#e8e8e8"; ctx.fillText(l, x + pad, cy); cy += 16; }
  pics.forEach((pic, i) => {
    const px = x + pad + (i % picsPerRow) * (picSize + 6);
    const py = cy + Math.floor(i / picsPerRow) * (picSize + 6);
    picture(pic, px, py, picSize, picSize);
  });
  cy += picRows * (picSize + 6);
  const bw = (width - 2 * pad - (buttonsPerRow - 1) * 6) / buttonsPerRow;
  p.buttons.forEach((b, i) => {
    const bx = x + pad + (i % buttonsPerRow) * (bw + 6);
    const by = cy + Math.floor(i / buttonsPerRow) * 30;
    button(b, bx, by, bw, 26, finger && finger === b.l, p.title);
  });
  return height;
}

function drawStatus(f) {
  const s = (f.ui && f.ui.status) || {};
  const parts = [];
  if (s.mission !== undefined) parts.push("Mission " + s.mission + (s.title ? " \u201c" + s.title + "\u201d" : "") + (s.inMission ? " \u00b7 in progress" : " \u00b7 not started"));
  if (s.cash !== undefined) parts.push("cash " + s.cash);
  if (s.timer) parts.push("time left " + s.timer + " s");
  if (s.near) parts.push("near " + s.near);
  if (s.escort) parts.push("escort " + s.escort.n + " " + s.escort.hp + "/" + s.escort.max);
  if (f.arena && f.arena.base) {
    const b = f.arena.base;
    parts.push("turret " + b.hp + "/" + b.max + " \u00b7 supplies " + b.supplies + " \u00b7 " + (f.arena.enemies || []).length + " enemies" + (b.won ? " \u00b7 won" : b.lost ? " \u00b7 lost" : ""));
  }
  if (f.ts < 0.001) parts.push("time stands still");
  else if (f.ts < 0.5) parts.push("slow motion");
  else if (f.ts > 1.01) parts.push("fast");
  ctx.font = "14px sans-serif";
  const text = parts.join("   ");
  const width = Math.max(200, ctx.measureText(text).width + 20);
  ctx.fillStyle = "rgba(20, 24, 28, 0.85)";
  roundRect(8, 8, width, f.player && f.player.max ? 46 : 26, 5);
  ctx.fill();
  ctx.fillStyle = "#fff";
  ctx.textAlign = "left";
  ctx.textBaseline = "top";
  ctx.fillText(text, 18, 13);
  if (f.player && f.player.max) {
    const bar = (y, value, max, colour, name) => {
      ctx.fillStyle = "#000";
      ctx.fillRect(18, y, 160, 7);
      ctx.fillStyle = colour;
      ctx.fillRect(18, y, 160 * Math.max(0, Math.min(1, value / max)), 7);
      ctx.font = "10px sans-serif";
      ctx.fillStyle = "#ccc";
      ctx.fillText(name + " " + value + "/" + max, 186, y - 2);
    };
    bar(33, f.player.hp, f.player.max, f.player.dead ? "#888" : "#ff4d4f", "health");
    bar(43, f.player.st, 200, "#40a9ff", "stamina");
  }
}

function drawDialogue(d) {
  if (!d) { window.campusView.dialogue = null; return; }
  const width = Math.min(720, canvas.width - 40);
  const x = (canvas.width - width) / 2;
  ctx.font = "16px sans-serif";
  const text = d.line + (d.typing && (Date.now() / 300) % 2 < 1 ? "\u258c" : "");
  const lines = wrap(text, width - 32);
  if (d.message) for (const l of wrap(d.message, width - 32)) lines.push(l);
  const height = 44 + lines.length * 22 + (d.buttons.length ? 36 : 0);
  const y = canvas.height - height - 28;
  card(x, y, width, height, 8, "rgba(12, 16, 22, 0.92)", "#69b1ff", 2);
  hits.push({ kind: "dialogue", x, y, w: width, h: height });
  ctx.font = "bold 15px sans-serif";
  ctx.fillStyle = "#69b1ff";
  ctx.textAlign = "left";
  ctx.textBaseline = "top";
  ctx.fillText(d.speaker || "", x + 16, y + 12);
  ctx.font = "16px sans-serif";
  ctx.fillStyle = "#fff";
  lines.forEach((l, i) => ctx.fillText(l, x + 16, y + 36 + i * 22));
  const bw = 120;
  d.buttons.forEach((b, i) => button(b, x + width - 16 - (d.buttons.length - i) * (bw + 8), y + height - 34, bw, 26, false, "Dialogue"));
  if (!d.buttons.length) {
    ctx.font = "11px sans-serif";
    ctx.fillStyle = "#8c8c8c";
    ctx.textAlign = "right";
    ctx.fillText("click to go on", x + width - 12, y + height - 16);
  }
  window.campusView.dialogue = { speaker: d.speaker, line: d.line, typing: d.typing, x, y, w: width, h: height };
}

function drawLog() {
  const shown = said.slice(-8);
  ctx.font = "12px monospace";
  ctx.textAlign = "left";
  ctx.textBaseline = "top";
  const y0 = canvas.height - 20 - shown.length * 15;
  shown.forEach((l, i) => label(l.length > 110 ? l.slice(0, 110) + "\u2026" : l, 10, y0 + i * 15, l.startsWith(">") ? "#91caff" : "#d9d9d9", 12, "left"));
}

function draw() {
  hits = [];
  window.campusView.buttons = [];
  ctx.fillStyle = "#1d2126";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  if (frame && frame.player && followBox.checked) {
    camera.u = frame.player.x;
    camera.v = frame.player.z;
  }
  drawMap();
  if (frame) {
    drawThings(frame.things);
    drawMission(frame);
    if (frame.arena) drawArena(frame.arena);
    drawPeople(frame);
    window.campusView.player = frame.player || null;
    drawStatus(frame);
    // Panels stand in columns down the right side; the HUD's come first.
    const panels = (frame.ui && frame.ui.panels) || [];
    window.campusView.panels = panels.map((p) => p.title);
    const width = 250;
    let x = canvas.width - width - 10, y = 44;
    const finger = frame.ui && frame.ui.status && frame.ui.status.finger;
    for (const p of panels) {
      const h = panelCard(p, x, y, width, finger);
      y += h + 8;
      if (y > canvas.height - 200) { y = 44; x -= width + 10; }
    }
    drawDialogue(frame.ui && frame.ui.dialogue);
  }
  drawLog();
  requestAnimationFrame(draw);
}

// --- input ------------------------------------------------------------------------------------

const held = new Set();
const keyDirections = { ArrowUp: "n", KeyW: "n", ArrowDown: "s", KeyS: "s", ArrowLeft: "w", KeyA: "w", ArrowRight: "e", KeyD: "e" };
let steering = "stop";

function steer() {
  let north = 0, east = 0;
  for (const k of held) {
    const d = keyDirections[k];
    if (d === "n") north++; if (d === "s") north--; if (d === "e") east++; if (d === "w") east--;
  }
  const names = { "1,0": "north", "1,1": "north-east", "0,1": "east", "-1,1": "south-east", "-1,0": "south", "-1,-1": "south-west", "0,-1": "west", "1,-1": "north-west" };
  const want = names[Math.sign(north) + "," + Math.sign(east)] || "stop";
  if (want !== steering) {
    steering = want;
    send("steer " + want);
  }
}

window.addEventListener("keydown", (e) => {
  if (e.target !== document.body && e.target !== canvas) return;
  if (e.code in keyDirections) {
    e.preventDefault();
    if (!held.has(e.code)) { held.add(e.code); steer(); }
  } else if (e.code === "Space") {
    e.preventDefault();
    if (!e.repeat) send("attack");
  } else if (e.code === "KeyF") {
    followBox.checked = !followBox.checked;
  } else if (e.code === "KeyT") {
    triggersBox.checked = !triggersBox.checked;
  }
});
window.addEventListener("keyup", (e) => {
  if (held.delete(e.code)) steer();
});
window.addEventListener("blur", () => { held.clear(); steer(); });

function quoted(text) { return "\"" + text.replace(/\\/g, "\\\\").replace(/"/g, "\\\"") + "\""; }

function fixed(n) { return (Math.round(n * 10) / 10).toFixed(1); }

/// What a click on the ground asks: walk there; on the wave kit's floor, act on the tile.
function groundClick(u, v) {
  if (map && map.arena && frame && frame.arena) {
    const floor = map.arena;
    let best = null, bestDistance = Infinity;
    for (const t of floor.tiles) {
      const d = Math.hypot(t[0] - u, t[1] - v);
      if (d < bestDistance) { bestDistance = d; best = t; }
    }
    if (!best || bestDistance > Math.max(floor.tw, floor.th)) return;
    const [, , c, r, kind] = best;
    const a = frame.arena;
    if ((a.supplies || []).some((s) => s[2] === c && s[3] === r)) send("pickup " + c + " " + r);
    else if ((a.turrets || []).some((t) => t[3] === c && t[4] === r)) send("upgrade " + c + " " + r);
    else if (kind === 1) send("build " + c + " " + r);
    return;
  }
  if (frame && frame.player) send("go " + fixed(u) + " " + fixed(v));
}

let drag = null;
canvas.addEventListener("mousedown", (e) => {
  canvas.focus();
  drag = { x: e.clientX, y: e.clientY, u: camera.u, v: camera.v, moved: false };
});
window.addEventListener("mousemove", (e) => {
  if (!drag) return;
  const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
  if (!drag.moved && Math.hypot(dx, dy) < 5) return;
  drag.moved = true;
  followBox.checked = false;
  camera.u = drag.u - dx / camera.scale;
  camera.v = drag.v + dy / camera.scale;
});
window.addEventListener("mouseup", (e) => {
  const d = drag;
  drag = null;
  if (!d || d.moved || e.target !== canvas) return;
  const x = e.clientX, y = e.clientY;
  for (let i = hits.length - 1; i >= 0; i--) {
    const h = hits[i];
    if (x < h.x || y < h.y || x > h.x + h.w || y > h.y + h.h) continue;
    if (h.kind === "button") { if (h.on) send("press " + quoted(h.path)); return; }
    if (h.kind === "dialogue") { send("tap"); return; }
    if (h.kind === "go") { send(h.line); return; }  // into the volume, wherever its edge lies
  }
  const [u, v] = toGround(x, y);
  groundClick(u, v);
});
canvas.addEventListener("wheel", (e) => {
  e.preventDefault();
  zoom(e.deltaY < 0 ? 1.2 : 1 / 1.2);
}, { passive: false });
function zoom(by) { camera.scale = Math.max(0.5, Math.min(80, camera.scale * by)); }
document.getElementById("zoomIn").addEventListener("click", () => zoom(1.25));
document.getElementById("zoomOut").addEventListener("click", () => zoom(0.8));

connect();
requestAnimationFrame(draw);
