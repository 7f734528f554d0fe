"""The bundled game's scripted parts: the cutscene of every mission, the tutorial of mission 1 and
the escort of mission 7. make_campus.py calls in here; the tables and builders are kept apart so
the rest of the generator stays as it is.
"""

import campus_tables as T


def _m():
    # The generator's small builders (node, comp, call, ...), imported when first needed.
    import make_campus
    return make_campus


# --- cutscenes ----------------------------------------------------------------------------------

# Every mission opens on a short cutscene when it is accepted: its length in game seconds (a
# quarter speed while it plays, one and a half with Skip) and the narration lines it shows.
CUTSCENE_LENGTH = 3.0
CUTSCENES = {
    1: ["The 7:40 bus wheezes to a stop outside Hollowbrook Academy.",
        "Through the gate: a lawn, six factions and one very busy vice principal."],
    2: ["The cafeteria at noon: trays, noise, and three Lot Rats working the line."],
    3: ["Milo paces the Science Lab. The library closes in one minute."],
    4: ["The gym echoes. Somebody pinned a note to the Ravens' locker room door."],
    5: ["A click, and every window of the dorms goes dark."],
    6: ["Engines idle in the parking lot. Rae's crew's bikes are chained to a rusty van."],
    7: ["Milo clutches his bag outside the library.", "Somewhere between here and the lab, Brock's crew is waiting."],
    8: ["The running track. Jordan holds up a stopwatch and grins."],
    9: ["Mill Street wakes up: shutters go up, a delivery van honks."],
    10: ["Chandeliers in the library hall. The Gold Blazers' gala, and guards who answer to someone else."],
    11: ["Market Square fills with the Mill Street crew, paid in cash."],
    12: ["Night. The Lot Rats' van, keys in the ignition, and the road to town."],
    13: ["The Quad at dawn: Ravens on one side, Gold Blazers on the other."],
    14: ["Nine o'clock. The office cameras blink and loop."],
    15: ["The whole school in the Quad. Vance steps up to the microphone."],
}
CUTSCENES_PATH = "/World/Cutscenes"
CUTSCENE_CAMERA = "/World/CutsceneCamera"
SKIP_BUTTON = "/Canvas/SkipCutscene"


def stage_components(m):
    """Components beside mission m's stage controller: its cutscene director, which plays the
    mission's cutscene the first time the mission is accepted in a run."""
    M = _m()
    return [M.comp("cutscenes", allLevels=CUTSCENES_PATH, cameraTimeline=CUTSCENE_CAMERA, skipButton1=SKIP_BUTTON,
                   mainGamePlayCamera="/World/MainCamera")]


def add_objective_text(stages, mission):
    """The objective panel a cutscene ends on reads the mission's objective: the first stage's
    starters write it when the mission is accepted."""
    M = _m()
    if stages:
        stages[0]["starters"].insert(0, M.call(M.HUD, "setObjectiveText", mission["objective"]))


def cutscene_nodes():
    """/World/Cutscenes (child i is mission i + 1's sequence) and the cutscene camera rig."""
    M = _m()
    scenes = []
    for m in range(1, len(T.MISSIONS) + 1):
        lines = [M.text_node("Line%d" % (i + 1), text) for i, text in enumerate(CUTSCENES[m])]
        scenes.append(M.node("M%02d" % m, [M.comp("TimelinePlayer", duration=CUTSCENE_LENGTH)], lines,
                             position=T.MISSIONS[m - 1]["marker"][1], active=False))
    return [M.node("Cutscenes", children=scenes),
            M.node("CutsceneCamera", [M.comp("Camera", fieldOfView=40, farClipPlane=200)], position=[0, 3, 0])]


def hud_nodes():
    """The HUD's cutscene skip button and the tutorial's finger, hints and step buttons."""
    M = _m()
    # The HUD's skip speeds up whichever mission's cutscene plays.
    return [M.button("SkipCutscene", "Skip", [M.call("/Canvas:gameUIController", "skipButton")], active=False)] \
        + tutorial_hud()


# --- the tutorial (mission 1) -------------------------------------------------------------------

TUTORIAL = "/World/Tutorial"
TUTORIAL_HUD = "/Canvas/Tutorial"
# The chain of spots, in order (tag trigger2); the last is the map spot, shown with the minimap.
TUTORIAL_SPOTS = [
    ("zeeBusShelter", [4, 0, 73], "The bus shelter: Dana waits here."),
    ("zeeLookout", [6, 0, 72], "A good spot to look around."),
    ("zeeTraining", [-5, 0, 72], "Dana's training corner."),
]
TUTORIAL_MAP_SPOT = ("zeeGateSpot", [0, 0, 66.5], "North Gate: the bullies are waiting.")
TUTORIAL_SPOT_SIZE = [2.0, 4.0, 2.0]
# The finger's steps: (node name, label, what the button does besides moving the finger on).
TUTORIAL_STEPS = [
    ("Attack", "Try: Attack", ("ThirdPersonController", "WeakAttack", None)),
    ("HeavyAttack", "Try: Heavy attack", ("ThirdPersonController", "StrongAttack", None)),
    ("Jump", "Try: Jump", ("ThirdPersonController", "Jump", None)),
    ("Sprint", "Try: Sprint", ("MeleeInput", "Tap", "sprint")),
    ("Block", "Try: Block", ("MeleeInput", "Tap", "block")),
    ("LockOn", "Try: Lock on", ("LockOn", "ToggleLockOn", None)),
    ("Ready", "Ready!", None),
]
GUIDE = ("Dana", [-2, 0, 74], [-6, 0, 66])
OPENING_LENGTH = 2.0


def tutorial_animators():
    return {
        "guide": {"parameters": {"talk": "trigger", "walk": "bool"},
                  "layers": [{"states": [{"name": "idle", "length": 2.0, "loop": True},
                                         {"name": "walk", "length": 1.0, "loop": True}]}]},
        "opening": {"parameters": {},
                    "layers": [{"states": [{"name": "cs1", "length": OPENING_LENGTH, "loop": False}]}]},
    }


def _spot(M, name, at, sign, active=False):
    return M.node(name, [M.comp("BoxCollider", isTrigger=True, center=[0.0, 0.0, 0.0], size=TUTORIAL_SPOT_SIZE),
                         M.comp("MeshRenderer", materials=["material:beacon"])],
                  [M.text_node("Sign", sign)], position=at, active=active, tag="trigger2", layer="Triggers")


def tutorial_world():
    """/World/Tutorial: the opening scene, the spots and the guide."""
    M = _m()
    spots = [_spot(M, n, at, sign) for n, at, sign in TUTORIAL_SPOTS]
    name, at, waits = TUTORIAL_MAP_SPOT
    map_spot = _spot(M, name, at, waits)
    map_spot["components"].append(M.comp("MapIcon", icon="sprite:targetIcon"))
    spots.append(M.node("MapSpot", children=[map_spot], active=False))
    guide, guide_at, guide_goes = GUIDE
    return M.node("Tutorial", children=[
        M.node("Opening", [M.comp("AnimatorHandle", controller="anim:opening")],
               [M.text_node("Caption", "Dana waves from the bus shelter.")], active=False),
        M.node("Spots", children=spots),
        M.node(guide, [M.comp("AnimatorHandle", controller="anim:guide"), M.comp("NavAgent", speed=1.5)],
               position=guide_at, rotation=[0, 180, 0], layer="Characters"),
        M.node("GuideWaits", position=guide_goes),
    ])


def tutorial_hud():
    M = _m()
    # The step buttons come after two other children (the tutorial's offset of its first button).
    steps = [M.node("Spare1", active=False, layer="UI"), M.node("Spare2", active=False, layer="UI")]
    for name, text, action in TUTORIAL_STEPS:
        calls = []
        if action:
            target, op, arg = action
            calls.append(M.call(M.PLAYER + ":" + target, op, arg))
        calls.append(M.call(TUTORIAL_COMPONENTS + ":tutorialLevel2", "buttonClick"))
        steps.append(M.button(name, text, calls, active=False))
    positions = [M.node("At" + name, layer="UI") for name, _, _ in TUTORIAL_STEPS]
    return [
        M.text_node("Joystick", "Walk: the stick on the left. Look: drag on the right.", active=False),
        M.panel("Tutorial", [
            M.node("Finger", [M.comp("ImageWidget", sprite="sprite:finger")], active=False, layer="UI"),
            M.panel("FingerSpots", positions),
            M.panel("Steps", steps),
            M.text_node("LookHint", "Drag on the right of the screen to look around.", active=False),
            M.button("TapAnywhere", "Tap anywhere", [M.call(TUTORIAL_COMPONENTS + ":tutorialLevel2", "buttonClick_screen_hp")],
                     active=False),
        ]),
    ]


TUTORIAL_COMPONENTS = "/World/Missions/Stages/M01"


def tutorial_components():
    """The tutorial's components, on mission 1's stage controller: they start with the mission."""
    M = _m()
    return [
        M.comp("tutorialLevel", firstCS=TUTORIAL + "/Opening", panel_ui="/Canvas/Goal", panel_controls="/Canvas/Controls",
               panel_joyAndTouch="/Canvas/Joystick", miniMapUG="/Canvas/MiniMap",
               miniMissionIcon="/World/Effects/MarkerIcon", hintTouch=TUTORIAL_HUD + "/LookHint",
               trigs=TUTORIAL + "/Spots", girl=TUTORIAL + "/" + GUIDE[0], girlWalkSpeed=1.5,
               loc=TUTORIAL + "/GuideWaits", camera="/World/MainCamera"),
        M.comp("tutorialLevel2", fingerObj=TUTORIAL_HUD + "/Finger", fingerPositions=TUTORIAL_HUD + "/FingerSpots",
               buttonsParent=TUTORIAL_HUD + "/Steps", indexchilds=2, lockCont=M.PLAYER + ":LockOn",
               vMM=M.PLAYER + ":MeleeManager", allScreenImage=TUTORIAL_HUD + "/TapAnywhere",
               mapTrigger=TUTORIAL + "/Spots/MapSpot/" + TUTORIAL_MAP_SPOT[0], fightingP="/Canvas/Controls"),
    ]


def build_tutorial_mission(m, mission):
    """Mission 1: the tutorial leads the way; the stage controller counts the two training
    targets (the bullies at the gate, tagged for the narrowed lock-on) and, once they are down,
    hands the ending to the tutorial, which passes the mission."""
    M = _m()
    mpath = M.mission_path(m)
    fight = mission["stages"][0]
    on_dead = [M.call(mpath + ":levelTransitions", "oneEnemyDown")]
    people = []
    for name, pos, faction in fight["enemies"]:
        p = M.ai_character(name, pos, T.FACTIONS[faction]["team"], health=T.ENEMY_HEALTH, damage=T.ENEMY_DAMAGE,
                           aggressive=True, on_dead=on_dead, mission_enemy=True, rotation=[0, 180, 0])
        p["tag"] = fight["tag"]
        people.append(p)
    group = "%s/%s" % (mpath, fight["group"])
    stages = [
        M.stage("enemyCountInTransformOpt", enemies=group, starters=[M.goal(fight["goal"])]),
        # The fight is over: the finger's buttons go, and the tutorial ends the mission.
        M.stage("none", starters=[M.call(TUTORIAL_HUD, "SetActive", False), M.call(mpath + ":tutorialLevel", "endLL1")]),
    ]
    add_objective_text(stages, mission)
    ctrl = M.node("M%02d" % m, [M.comp("levelTransitions", levelC={"levelChunks": stages})] + tutorial_components()
                  + stage_components(m), [M.node(fight["group"], children=people)], active=False)
    return ctrl, M.node("M%02d" % m)


# --- the escort (mission 7) ---------------------------------------------------------------------

ESCORT_CHILD = 4  # the stage controller passes the escort's end to its child 4
ESCORT_ENEMY_SENSOR = 14.0


def build_escort_mission(m, mission):
    """Mission 7: reaching the path out of the library starts the escort; Milo walks his route
    to the lab, three bullies wake and go for him. The escort controller sits on child 4 of the
    stage controller, where the stage controller sends its end."""
    M = _m()
    e = mission["escort"]
    mpath = M.mission_path(m)
    escort = mpath + "/Escort:secureMission"
    path_stage, fight = mission["stages"]
    tname = path_stage["trigger"]
    trigger = M.node(tname, [
        M.comp("BoxCollider", isTrigger=True, center=[0.0, 0.0, 0.0], size=list(map(float, path_stage["size"]))),
        M.comp("MeshRenderer", materials=["material:beacon"]),
    ], [M.text_node("Sign", path_stage["sign"])], position=path_stage["at"], active=False, tag="trigger", layer="Triggers")

    friend_name, friend_at, friend_health = e["friend"]
    friend = M.ai_character(friend_name, friend_at, T.FACTIONS["circuit"]["team"], health=friend_health, damage=0,
                            on_dead=[M.call(escort, "friendDied")], on_hurt=[M.call(escort, "dostGotHit")],
                            mission_enemy=True, rotation=[0, 180, 0], patrol=e["speed"])
    friend["tag"] = "Friend"
    friend["active"] = False
    # Milo notices nobody: he walks his route and never gives chase.
    friend["children"][0]["components"][0]["tagsToDetect"] = []
    friend["children"].append(M.node("MapIcon", [M.comp("MapIcon", icon="sprite:targetIcon", shown=False)]))
    friend["children"].append(M.node("HealthBar", [M.comp("Slider", value=float(friend_health), maxValue=float(friend_health))],
                                     [M.text_node("Label", "Milo")], active=False, position=[0, 2.4, 0], layer="UI"))
    enemy = M.ai_character("Bully", [0, 0, 0], T.FACTIONS[fight["faction"]]["team"], health=T.ENEMY_HEALTH,
                           damage=T.ENEMY_DAMAGE, aggressive=True,
                           on_dead=[M.call(mpath + ":levelTransitions", "EnemyKilled")], mission_enemy=True)
    enemy["active"] = False
    # The bullies look out for Milo from afar, so all three come once one of them is at him.
    enemy["children"][0]["components"][0]["tagsToDetect"] = ["Player", "DummyPlayer", "Friend"]
    enemy["children"][0]["components"][0]["radius"] = ESCORT_ENEMY_SENSOR

    stages = [
        M.stage("trigger", trigger=M.trigger_path(m, tname), cut_end=path_stage.get("talk", False),
                starters=[M.goal(path_stage["goal"]), M.call(escort, "init_level")]),
        M.stage("none", starters=[M.goal(fight["goal"]), M.call(escort, "assignWayP"), M.call(escort, "EnemyActive")]),
    ]
    add_objective_text(stages, mission)
    children = [
        M.node("Templates", children=[friend, enemy], active=False),
        M.node("SpawnPoints", children=[M.node(n, position=p, rotation=[0, 0, 0]) for n, p in fight["enemies"]]),
        M.node("Route", [M.comp("WaypointArea")], [M.node("WP%d" % (i + 1), position=p) for i, p in enumerate(e["route"])]),
        M.node("Spare"),
        M.node("Escort", [M.comp("secureMission", mainActor=mpath + "/Templates/" + friend_name,
                                  Enemy=mpath + "/Templates/Bully", SpawnPoints=mpath + "/SpawnPoints",
                                  vWArea=mpath + "/Route:WaypointArea")]),
    ]
    assert children[ESCORT_CHILD]["name"] == "Escort"
    ctrl = M.node("M%02d" % m, [M.comp("levelTransitions", levelC={"levelChunks": stages},
                                       totalNumberEnemies=len(fight["enemies"]))] + stage_components(m),
                  children, active=False)
    return ctrl, M.node("M%02d" % m, children=[trigger])


def build_mission(m, mission):
    """The scripted missions' own builders, or None for a mission built the common way."""
    if mission.get("tutorial"):
        return build_tutorial_mission(m, mission)
    if mission.get("escort"):
        return build_escort_mission(m, mission)
    return None


def spots_to_keep_clear():
    """Places of the scripted missions that bystanders' routes must keep clear of."""
    out = []
    for m, mission in enumerate(T.MISSIONS, start=1):
        if mission.get("escort"):
            out.append(("mission %d friend" % m, mission["escort"]["friend"][1]))
            out.extend(("mission %d route" % m, p) for p in mission["escort"]["route"])
    out.extend(("tutorial %s" % n, at) for n, at, _ in TUTORIAL_SPOTS + [TUTORIAL_MAP_SPOT])
    return out


# --- scenario lines -----------------------------------------------------------------------------


def cutscene_skip_lines():
    """A player skipping the cutscene that opens an accepted mission, then closing the objective
    panel behind it."""
    return [
        "wait 0.5",
        "expect timescale 0.25",
        "press %s" % SKIP_BUTTON,
        "expect timescale 1.5",
        "wait 2",
        "expect visible /Canvas/ObjectivePanel true",
        "press /Canvas/ObjectivePanel/OK",
        "expect timescale 1",
    ]


def escort_fight_lines(m, st):
    """The player meets the bullies at their spawn points before Milo gets there."""
    M = _m()
    xs = [p[0] for _, p in st["enemies"]]
    zs = [p[2] for _, p in st["enemies"]]
    at = (sum(xs) / len(xs), 0, sum(zs) / len(zs) + 1)
    lines = ["wait 0.5", "place %s %g %g %g" % ((M.PLAYER,) + at), "wait 1.5"]
    hits = -(-T.ENEMY_HEALTH // T.PLAYER_FIST_DAMAGE)
    for _ in range(hits):
        lines += ["press /Canvas/Controls/Attack", "wait 0.6"]
    lines.append("expect field %s levelTransitions.enemiesKilled == %d" % (M.mission_path(m), len(st["enemies"])))
    return lines
