"""The bundled game's world interactables: benches on the Quad's lawn and outside the Cafeteria,
a pulley door guarding the shortcut east of the gym, a spike trap in the Science Lab's basement
corridor, billboards and swinging or pulsing signs, and the player's parts they need (the seat
controller, the reaching hand, a body part the spikes can pin). make_campus.py calls in here.
"""

import copy
import math


def _m():
    import make_campus
    return make_campus


# Benches: (node name, landmark name, position, turn about y in degrees). The approach volume
# "Front" lies in front of the bench (local +z); its child 0 is the seat spot. The landmark stands
# at the volume's middle, so `go` ends inside it.
BENCHES = [("QuadBench", "Lawn Bench", [-9, 0, -4], 0),
           ("CafeteriaBench", "Lunch Bench", [22, 0, -18], 90)]
BENCH_FRONT = [0, 0, 1.2]

# The shortcut south-east of the gym, from the parking lot's side towards the track: a long wall
# with a door in its middle, raised by a lever south of it. Round the wall is some 25 m longer.
SHORTCUT = "/Environment/Shortcut"
SHORTCUT_AT = [72, 0, -12]
DOOR_SIZE = [3.0, 4.0, 0.4]
DOOR_UP = 7.46
WALL_SPAN = 8.0  # each wall segment's width beside the door
LEVER_AT = [-3, 0, -2]  # local to the shortcut
LEVER_VOLUME = [2.5, 2.0, 2.5]
FAR_SIDE = [0, 0, 5]  # local: the landmark beyond the door

# The basement corridor beside the Science Lab: two walls and the spikes between them.
BASEMENT = "/Environment/Basement"
BASEMENT_AT = [-30, 0, -45]
CORRIDOR = [4.0, 3.0, 10.0]  # inner width, wall height, length (along z)
SPIKES = {"yDOWN": -1.0, "yUP": 0.0, "downTime": 2.0, "upTime": 2.0}
SPIKE_VOLUME = [4.0, 0.6, 2.0]

# Signs: (name, position, text, kind). A billboard turns with the camera; "rotate" swings to and
# fro; "pulse" grows and shrinks.
SIGNS = [("QuadBoard", [4, 2.5, -6], "Welcome to Hollowbrook Academy", "billboard"),
         ("LunchSign", [24, 2.5, -22], "Lunch 12-2", "rotate"),
         ("ShortcutSign", [66, 2.5, -15], "Shortcut: pull the lever", "billboard"),
         ("BasementSign", [-27, 2.5, -39], "Basement: mind the spikes", "pulse")]



def _world(local, at):
    return [at[0] + local[0], at[1] + local[1], at[2] + local[2]]


def landmarks():
    """The named places of `go` (children of /World/Landmarks), with what is there."""
    out = [(name, bench_front(at, turn), "a bench to sit on") for _, name, at, turn in BENCHES]
    out.append(("Pulley Lever", _world(LEVER_AT, SHORTCUT_AT), "the lever of the door on the shortcut south-east of the gym"))
    out.append(("Back Field", _world(FAR_SIDE, SHORTCUT_AT), "beyond the shortcut's door"))
    half = CORRIDOR[2] / 2
    out.append(("Basement Stairs", _world([0, 0, half + 1], BASEMENT_AT), "the north end of the basement corridor"))
    out.append(("Boiler Room", _world([0, 0, -half - 1], BASEMENT_AT), "the south end, past the spike trap"))
    return out


def bench_front(at, turn):
    """The world position of a bench's approach volume."""
    r = math.radians(turn)
    x, z = BENCH_FRONT[0], BENCH_FRONT[2]
    return [round(at[0] + x * math.cos(r) + z * math.sin(r), 3), 0,
            round(at[2] - x * math.sin(r) + z * math.cos(r), 3)]


def animators(animators):
    """The player's animator gains sitting: "Sit" leads from standing into "sit" and back out
    through "standUp", whose end gives the player its physics and input back."""
    out = copy.deepcopy(animators)
    player = out["player"]
    player["parameters"]["Sit"] = "bool"
    states = player["layers"][0]["states"]
    for s in states:
        if s["name"] in ("idle", "walk", "run"):
            s.setdefault("transitions", []).append({"to": "sit", "when": "Sit"})
        if s["name"] == "sit":
            s.setdefault("transitions", []).append({"to": "standUp", "when": "Sit", "is": False})
    states.append({"name": "standUp", "length": 1.0, "loop": False,
                   "events": [{"time": 0.9, "function": "Sittingvent"}],
                   "transitions": [{"to": "sit", "when": "Sit"}]})
    return out


def player_components():
    M = _m()
    return [M.comp("SitOnScript"), M.comp("player_triggers1"), M.comp("Ragdoll")]


def player_parts():
    """The hips: the body part a spike trap pins (a small trigger sphere with its own body)."""
    M = _m()
    return [M.node("Hips", [M.comp("SphereCollider", radius=0.3, center=[0.0, 0.3, 0.0], isTrigger=True),
                            M.comp("Rigidbody", isKinematic=True, useGravity=False),
                            M.comp("CollisionMessage")])]


def hud_action_components():
    """The HUD's Use button is the on-screen button "zAction" of the touch controls."""
    M = _m()
    return [M.comp("JoystickButton", buttonName="zAction")]


def _bench(name, at, turn):
    M = _m()
    return M.node(name, [M.comp("MeshRenderer", materials=["material:wood"])], [
        M.node("Front", [M.comp("BoxCollider", isTrigger=True, center=[0.0, 1.0, 0.0], size=[2.0, 2.0, 1.6])],
               [M.node("Spot", position=[0, 0.1, -0.9])], position=BENCH_FRONT),
    ], position=at, rotation=[0, turn, 0])


def _wall(name, at, size):
    M = _m()
    return M.node(name, [M.comp("MeshRenderer", materials=["material:brick"]),
                         M.comp("BoxCollider", center=[0.0, size[1] / 2, 0.0], size=[float(v) for v in size])],
                  position=at)


def _shortcut():
    M = _m()
    half = DOOR_SIZE[0] / 2 + WALL_SPAN / 2
    lever = LEVER_AT
    return M.node("Shortcut", children=[
        _wall("WallWest", [-half, 0, 0], [WALL_SPAN, DOOR_SIZE[1], DOOR_SIZE[2]]),
        _wall("WallEast", [half, 0, 0], [WALL_SPAN, DOOR_SIZE[1], DOOR_SIZE[2]]),
        # A static solid: it stops walkers, and the navigation mesh is made again each time it
        # arrives open or closed.
        M.node("Door", [M.comp("MeshRenderer", materials=["material:wood"]),
                        M.comp("BoxCollider", center=[0.0, DOOR_SIZE[1] / 2, 0.0], size=DOOR_SIZE)]),
        M.node("Pulley", [M.comp("MeshRenderer", materials=["material:wood"])],
               [M.node("Handle", position=[0, 1.2, 0])], position=[lever[0], 0, lever[2] - 0.6]),
        M.node("Lever", [M.comp("BoxCollider", isTrigger=True, center=[0.0, 1.0, 0.0], size=LEVER_VOLUME),
                         M.comp("pulley_trigger", door=SHORTCUT + "/Door", doorCamRef=SHORTCUT + "/DoorView",
                                doorYUP=DOOR_UP, doorYDOWN=0.0, pulley=SHORTCUT + "/Pulley",
                                hand=SHORTCUT + "/Pulley/Handle", pManager="/World/Pulleys:managerPulleysDoors")],
               position=lever),
        M.node("DoorView", position=[0, 3, -8], rotation=[15, 0, 0]),
    ], position=SHORTCUT_AT)


def _basement():
    M = _m()
    side = CORRIDOR[0] / 2 + 0.2
    wall = [0.4, CORRIDOR[1], CORRIDOR[2]]
    return M.node("Basement", children=[
        _wall("WallWest", [-side, 0, 0], wall),
        _wall("WallEast", [side, 0, 0], wall),
        M.node("Spikes", [M.comp("MeshRenderer", materials=["material:pipe"]),
                          M.comp("BoxCollider", isTrigger=True, center=[0.0, SPIKE_VOLUME[1] / 2, 0.0],
                                 size=SPIKE_VOLUME),
                          M.comp("zSpikes", **SPIKES)]),
    ], position=BASEMENT_AT)


def _sign(name, at, text, kind):
    M = _m()
    comps = [M.comp("TextLabel", text=text)]
    if kind == "billboard":
        comps.append(M.comp("billboardCameraY", cam="/World/MainCamera"))
    elif kind == "rotate":
        comps.append(M.comp("rotate_script"))
    else:
        comps.append(M.comp("scaleEffect"))
    return M.node(name, comps, position=at)


def world_nodes():
    M = _m()
    return [
        M.node("Pulleys", [M.comp("managerPulleysDoors", cameraGO="/World/Pulleys/CutAwayCamera")],
               [M.node("CutAwayCamera", [M.comp("Camera", fieldOfView=100)], active=False)]),
        # The touch controls' reader, and the keys scenarios press by name (walking with "W").
        M.node("TouchInput", [M.comp("inputManagerZ_Touch", setThisInput="keyboard"), M.comp("KeyboardKeys")]),
        M.node("Benches", children=[_bench(n, at, turn) for n, _, at, turn in BENCHES]),
        M.node("Signs", children=[_sign(*s) for s in SIGNS]),
    ]


def environment_nodes():
    """The walls, the door and the trap stand in /Environment with the buildings: always there,
    so the navigation mesh, whenever it is made, has them."""
    return [_shortcut(), _basement()]


# --- checks -------------------------------------------------------------------------------------

# How far the interactables keep from the missions' places and the bystanders' routes: a fight
# or a stage volume beside a bench, a door or a trap would mix the two.
CLEARANCE = 6.0


def _footprints():
    """(what, min x, min z, max x, max z) on the ground of every interactable."""
    out = []
    for name, _, at, turn in BENCHES:
        f = bench_front(at, turn)
        out.append(("bench " + name, min(at[0], f[0]) - 1, min(at[2], f[2]) - 1, max(at[0], f[0]) + 1,
                    max(at[2], f[2]) + 1))
    half = DOOR_SIZE[0] / 2 + WALL_SPAN
    lever = _world(LEVER_AT, SHORTCUT_AT)
    out.append(("the shortcut", SHORTCUT_AT[0] - half, min(lever[2], SHORTCUT_AT[2]) - 1.5,
                SHORTCUT_AT[0] + half, SHORTCUT_AT[2] + 0.5))
    side = CORRIDOR[0] / 2 + 0.4
    out.append(("the basement corridor", BASEMENT_AT[0] - side, BASEMENT_AT[2] - CORRIDOR[2] / 2,
                BASEMENT_AT[0] + side, BASEMENT_AT[2] + CORRIDOR[2] / 2))
    return out


def _distance_to_box(p, box):
    _, x0, z0, x1, z1 = box
    dx = max(x0 - p[0], 0, p[0] - x1)
    dz = max(z0 - p[2], 0, p[2] - z1)
    return math.hypot(dx, dz)


def check(spots, routes):
    """Every interactable keeps CLEARANCE from the given spots ((what, position)) and from every
    point along the given routes ({name: [positions]}, walked round and back to the first)."""
    problems = []
    boxes = _footprints()
    for box in boxes:
        for what, at in spots:
            d = _distance_to_box(at, box)
            if d < CLEARANCE:
                problems.append("%s is %.1f m from %s" % (box[0], d, what))
        for name, points in routes.items():
            for a, b in zip(points, points[1:] + points[:1]):
                n = max(1, int(math.hypot(b[0] - a[0], b[2] - a[2]) / 0.5))
                d = min(_distance_to_box([a[0] + (b[0] - a[0]) * i / n, 0, a[2] + (b[2] - a[2]) * i / n], box)
                        for i in range(n + 1))
                if d < CLEARANCE:
                    problems.append("%s is %.1f m from route %s" % (box[0], d, name))
                    break
    if problems:
        raise ValueError("interactables too close:\n  " + "\n  ".join(problems))


# --- README ---------------------------------------------------------------------------------------


def readme_lines():
    lever = _world(LEVER_AT, SHORTCUT_AT)
    L = ["## Things to use in the world\n",
         "| what | where | how |",
         "|---|---|---|"]
    for node_name, name, at, _ in BENCHES:
        L.append("| bench `/World/Benches/%s` | %s (%g, %g, %g) | stand in its `Front` volume: the HUD's Sit button "
                 "(`/Canvas/Sit`) seats you (input locked); press it again (it reads STAND) to get up |"
                 % (node_name, name, at[0], at[1], at[2]))
    L.append("| pulley door `%s/Door` | Pulley Lever (%g, %g, %g), door at (%g, %g, %g) | in the lever's volume the "
             "HUD's Use button (`/Canvas/Action`, the touch button \"zAction\"; the E key too) swings the lever; "
             "about 2 s later the door slides %g m up (2.5 s), the cut-away camera shows it for 5 s; the next "
             "use closes it. A second use while the lever swings is ignored. Closed, the door stops a walker |"
             % (SHORTCUT, lever[0], lever[1], lever[2], SHORTCUT_AT[0], SHORTCUT_AT[1], SHORTCUT_AT[2], DOOR_UP))
    L.append("| spike trap `%s/Spikes` | between Basement Stairs and Boiler Room, (%g, %g, %g) | stays up %g s, "
             "sinks 1 s, stays down %g s, rises 1 s, for ever; the first character touching it while up is "
             "pinned and dies 0.11 s later. It takes one victim only |"
             % (BASEMENT, BASEMENT_AT[0], BASEMENT_AT[1], BASEMENT_AT[2], SPIKES["upTime"], SPIKES["downTime"]))
    kinds = {"billboard": "turns to face the camera", "rotate": "swings to and fro", "pulse": "grows and shrinks"}
    for name, at, text, kind in SIGNS:
        L.append("| sign `/World/Signs/%s` | (%g, %g, %g) | \"%s\": %s |" % (name, at[0], at[1], at[2], text, kinds[kind]))
    L.append("")
    L.append("In the terminal game `use` presses the Use button, `sit` and `stand` the Sit button, and `look`")
    L.append("tells whether a door nearby is open, closed or moving and where a trap is in its rhythm.")
    L.append("")
    return L
