#!/usr/bin/env python3
"""Builds the bundled game content/campus from the compact tables in campus_tables.py.

    python3 content/tools/make_campus.py            # writes content/campus/
    python3 content/tools/make_campus.py --check    # exits 1 when the files on disk differ

It also writes tests/scenarios/campus/all_missions.scn, which plays every mission from these
tables.

The scene files are what the game loads; this script only keeps the large main scene
consistent (marker i is mission i + 1, stage controller i is mission i + 1, every enemy reports
its death to its own mission, the README's tables match the scene). Edit the tables, run the
script, commit both.

For content work against a build that lacks some component types, --types FILE (the output of
`campus doc-types`) with --out DIR writes a copy without the components, fields and scene-event
calls that build does not know, and lists what it left out.
"""

import argparse
import json
import math
import os
import re
import sys

sys.dont_write_bytecode = True  # keep content/tools free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import campus_tables as T  # noqa: E402
import campus_scripted as CS  # noqa: E402
import campus_interact as CI  # noqa: E402
import campus_services as S  # noqa: E402
from scene_json import comp, node, write_or_check  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GAME_DIR = os.path.join(ROOT, "content", "campus")

# --- small builders -------------------------------------------------------------------------


def call(target, op, arg=None):
    c = {"target": target, "op": op}
    if arg is not None:
        c["arg"] = arg
    return c


def label(text, name="Label"):
    return node(name, [comp("TextLabel", text=text)], layer="UI")


def button(name, text, on_click, active=True, extra=None, interactable=True):
    """A pressable UI button; its first child carries the readable label."""
    comps = [comp("ButtonWidget", interactable=interactable, onClick=on_click)]
    if extra:
        comps = extra + comps
    return node(name, comps, [label(text)], active=active, layer="UI")


def text_node(name, text, active=True):
    return node(name, [comp("TextLabel", text=text)], active=active, layer="UI")


def panel(name, children, active=True, components=None):
    return node(name, components, children, active=active, layer="UI")


HUD = "/Canvas:gameUIController"
TIMER = "/World/Systems/LevelController/Countdown:timeController"
MARKERS = "/World/Missions/Markers:missionSelect"
STAGES = "/World/Missions/Stages"
TRIGGERS = "/World/Missions/Triggers"
DIALOGUE = "/World/Systems/Dialogue:dialouges_script"
PLAYER = "/World/PlayerRig/Player"
GOAL = "/Canvas/Goal:TextLabel"
MENU = "/Menu/Main:mainMenu"


def mission_path(m):
    return "%s/M%02d" % (STAGES, m)


def trigger_path(m, name):
    return "%s/M%02d/%s" % (TRIGGERS, m, name)


# --- manifest ---------------------------------------------------------------------------------


def manifest():
    sprites, materials = economy_assets()
    return {
        "format": "campus-game/1",
        "packageIdentifier": "com.example.campus",
        "version": "1.0.0",
        "scenes": ["scenes/loading.json", "scenes/main.json"],
        "layers": T.LAYERS,
        "assets": {
            "sounds": {k: {"length": v} for k, v in T.SOUNDS.items()},
            "sprites": {k: {"size": list(v)} for k, v in {**T.SPRITES, **sprites}.items()},
            "materials": {k: {"color": v} for k, v in {**T.MATERIALS, **materials}.items()},
            "mixers": T.MIXERS,
            "animators": CI.animators(dict(T.ANIMATORS, **CS.tutorial_animators())),
        },
        "deployment": S.deployment(),
    }


# --- loading scene ----------------------------------------------------------------------------


def loading_scene():
    return {
        "format": "campus-scene/1",
        "name": "loading",
        "nodes": [
            # The services come first: they are there before anything logs or places an icon.
            S.services_root(sys.modules[__name__]),
            S.cross_promo_views(sys.modules[__name__]),
            node("Loading", [comp("nextSceneLoad", delay_to_load=T.LOADING_DELAY)]),
            node("Camera", [comp("Camera", fieldOfView=60)], tag="MainCamera", position=[0, 1, -10]),
            panel("Canvas", children=[
                node("Backdrop", [comp("ImageWidget", sprite="sprite:loadingBackdrop")], layer="UI"),
                node("Logo", [comp("ImageWidget", sprite="sprite:logo")], layer="UI"),
                text_node("Title", "Hollowbrook Academy"),
                text_node("Status", "Loading..."),
                text_node("Tip", T.LOADING_TIP),
            ]),
        ],
    }


# --- characters -------------------------------------------------------------------------------


def sensor(radius, tags):
    """The detection sphere of an AI character. The greeting bubble is the first child of the
    sphere's first child; the bubble's own first child carries its text."""
    bubble = node("BubbleAnchor", children=[
        node("TalkBar", children=[text_node("Text", "")], active=False, layer="UI", position=[0, 2.2, 0])])
    return node("Sensor", [comp("AIDetectionSphere", radius=float(radius), tagsToDetect=tags)], [bubble])


def ai_character(name, position, faction, *, health, damage, aggressive=False, route=None,
                 on_dead=None, on_hurt=None, mission_enemy=False, rotation=None, chase=2.2, patrol=0.6):
    team, gender = faction
    ai = comp("AIController", maxHealth=health, currentHealth=float(health),
              agressiveAtFirstSight=aggressive, patrolSpeed=patrol, chaseSpeed=chase,
              attackDistance=1.0, attackCooldown=1.5, attackDamage=damage)
    if route:
        ai["pathArea"] = "/World/Routes/%s:WaypointArea" % route
    if on_dead:
        ai["onDead"] = on_dead
    if on_hurt:
        ai["onReceiveDamage"] = on_hurt
    comps = [ai, comp("AnimatorHandle", controller="anim:student")]
    if T.USE_FACTION_SCRIPTS:
        comps.append(comp("factionScript", typeTeam_=team, gender_=gender, radiusNearby=6,
                          ignoreMissionFighter=mission_enemy))
    # A player standing in a greeting bubble is tagged "DummyPlayer"; it is still somebody to
    # fight (attackers are chosen by aggression, not by tag). "PlayerDummy" (map open) is not.
    tags = ["Player", "DummyPlayer"]
    radius = T.ENEMY_SENSOR_RADIUS if mission_enemy else T.BYSTANDER_SENSOR_RADIUS
    return node(name, comps, [sensor(radius, tags)], position=position,
                rotation=rotation, tag="Enemy", layer="Characters")


def player_rig():
    weapons = [node(w, [comp("MeshRenderer", materials=["material:" + m])], active=False)
               for w, m in T.WEAPON_MODELS]
    player = node("Player", [
        comp("ThirdPersonController", maxHealth=T.PLAYER_HEALTH, currentHealth=float(T.PLAYER_HEALTH),
             walkSpeed=3.0, sprintSpeed=6.0, attackAngle=360.0, attackRecovery=0.5),
        comp("MeleeInput"),
        # Punches land on opponents only, never on a friend being escorted.
        comp("MeleeManager", defaultDamage=T.PLAYER_FIST_DAMAGE, defaultRange=1.2, hitDamageTags=["Enemy", "EnemyM"]),
        comp("LockOn", tagsToDetect=["Enemy"], range=10.0),
        comp("ItemManager"),
        comp("AnimatorHandle", controller="anim:player"),
        comp("playerTriggers"),
    ] + economy_player_parts()[0] + CI.player_components(), [
        node("WeaponHolder", [
            # The character bridge writes the selected weapon's statistics over these.
            comp("MeleeWeapon", damageValue=12, staminaCost=20.0, range=1.5),
            comp("currentWeapon"),
        ], weapons, position=[0.3, 1.1, 0.2]),
        node("Body", [comp("MeshRenderer", materials=["material:uniform"])]),
    ] + economy_player_parts()[1] + CI.player_parts(), tag="Player", layer="Player", position=T.START_LOCATIONS[0][1])
    return node("PlayerRig", [
        comp("playerGameManager", currentPlayer=PLAYER, pit=PLAYER + ":playerInventoryThings",
             transLocations="/World/StartLocations",
             miniMapIcons="/World/MapIcons", miniMap2="/Canvas/MiniMap/Icons",
             b_attack1="/Canvas/Controls/Attack:ImageWidget", b_attack2="/Canvas/Controls/HeavyAttack:ImageWidget",
             s_attack1="sprite:attack", s_attack2="sprite:heavy",
             s_attack1_sword="sprite:attackArmed", s_attack2_sword="sprite:heavyArmed",
             weaponList=[]),
    ], [player])


# --- missions ---------------------------------------------------------------------------------


def goal(text):
    return call(GOAL, "SetText", "Goal: " + text)


def stage(kind, trigger=None, enemies=None, cut_end=False, cut_start=False, starters=None):
    s = {"enum_v": kind, "enemyParent": enemies, "Trigger": trigger,
         "cutscene_start": cut_start, "cutscene_end": cut_end, "starters": starters or []}
    return s


def build_mission(m, mission):
    """The stage controller of mission m, its enemies (children) and its trigger volumes."""
    scripted = CS.build_mission(m, mission)
    if scripted:
        return scripted
    stages = []
    triggers = []
    enemy_children = []
    mpath = mission_path(m)
    on_dead = [call(mpath + ":levelTransitions", "oneEnemyDown")]
    for st in mission["stages"]:
        starters = []
        if "goal" in st:
            starters.append(goal(st["goal"]))
        for extra in st.get("starters", []):
            if extra[0] == "timer":
                starters.append(call(TIMER, "startTimerLevel", float(mission["timer"])))
            elif extra[0] == "stopTimer":
                starters.append(call(TIMER, "closeTimerLevel"))
            elif extra[0] == "finish":
                starters.append(call(mpath + ":levelTransitions", "nextChunkInit1"))
            elif extra[0] == "call":
                starters.append(call(*extra[1:]))
            else:
                raise ValueError("unknown starter %r" % (extra,))
        if st["kind"] == "trigger":
            tname = st["trigger"]
            tpath = trigger_path(m, tname)
            triggers.append(node(tname, [
                comp("BoxCollider", isTrigger=True, center=[0.0, 0.0, 0.0], size=list(map(float, st.get("size", T.TRIGGER_SIZE)))),
                comp("MeshRenderer", materials=["material:beacon" if tname.startswith("zee") else "material:floorMark"]),
            ], [text_node("Sign", st["sign"])], position=st["at"], active=False, tag="trigger", layer="Triggers"))
            stages.append(stage("trigger", trigger=tpath, cut_end=st.get("talk", False), starters=starters))
        elif st["kind"] in ("kill", "wave"):
            group = st.get("group")
            people = []
            for e in st["enemies"]:
                name, pos, faction = e[0], e[1], e[2]
                hp = e[3] if len(e) > 3 else T.ENEMY_HEALTH
                people.append(ai_character(name, pos, T.FACTIONS[faction]["team"], health=hp,
                                           damage=T.ENEMY_DAMAGE, aggressive=st.get("aggressive", False),
                                           on_dead=on_dead, mission_enemy=True,
                                           rotation=[0, e[4] if len(e) > 4 else 180, 0]))
            if group is None:
                # Kill stage counting the stage controller's own children: the enemies.
                enemy_children.extend(people)
                for p in people:
                    if not st.get("aggressive", False):
                        starters.append(call("%s/%s:AIController" % (mpath, p["name"]), "SetAgressive", True))
                stages.append(stage("enemyCount", starters=starters))
            else:
                gpath = "%s/%s" % (mpath, group)
                enemy_children.append(node(group, children=people, active=not st.get("hidden", False)))
                pre = []
                if st.get("hidden", False):
                    pre.append(call(gpath, "SetActive", True))
                for p in people:
                    if not st.get("aggressive", False):
                        pre.append(call("%s/%s:AIController" % (gpath, p["name"]), "SetAgressive", True))
                stages.append(stage("enemyCountInTransformOpt", enemies=gpath, starters=pre + starters))
        elif st["kind"] == "none":
            stages.append(stage("none", starters=starters))
        elif st["kind"] == "race":
            # The race ends the mission itself through the level controller.
            stages.append(stage("none", starters=starters))
        else:
            raise ValueError("mission %d: unknown stage kind %r" % (m, st["kind"]))
    # A stage volume must not hold a place where the player may stand when it is switched on
    # (its marker, the fresh start, the fallback at the origin): it would fire at once.
    spots = [mission["marker"][1], T.START_LOCATIONS[0][1], [0, 0, 0]]
    for st in mission["stages"]:
        if st["kind"] != "trigger":
            continue
        half = [v / 2.0 for v in st.get("size", T.TRIGGER_SIZE)]
        for p in spots:
            if all(abs(p[i] - st["at"][i]) <= half[i] for i in range(3)):
                raise ValueError("mission %d: trigger %s holds %s" % (m, st["trigger"], p))
    if any(c["name"] in [t["name"] for t in triggers] for c in enemy_children):
        raise ValueError("mission %d: a trigger and an enemy share a name" % m)
    CS.add_objective_text(stages, mission)
    ctrl = node("M%02d" % m, [comp("levelTransitions", levelC={"levelChunks": stages})] + CS.stage_components(m),
                enemy_children, active=False)
    trig_group = node("M%02d" % m, children=triggers)
    return ctrl, trig_group


def marker(m, mission):
    place = mission["marker"]
    return node("M%02d" % m, [
        comp("BoxCollider", isTrigger=True, center=[0.0, 0.0, 0.0], size=[3.0, 4.0, 3.0]),
        comp("MeshRenderer", materials=["material:markerGlow"]),
    ], [text_node("Sign", "Mission %d: %s (%s). Step in to start." % (m, mission["title"], place[0]))],
        position=place[1], tag="mission", layer="Triggers")


# --- the world ----------------------------------------------------------------------------------


def _route_points(route):
    out = []
    for p in route:
        out.extend([p["at"]] + p["subs"] if isinstance(p, dict) else [p])
    return out


def _flat_distance_to_segment(p, a, b):
    dx, dz = b[0] - a[0], b[2] - a[2]
    length2 = dx * dx + dz * dz
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[2] - a[2]) * dz) / length2))
    return math.hypot(a[0] + t * dx - p[0], a[2] + t * dz - p[2])


def mission_spots():
    """(what, position) of every mission's marker, stage volumes and enemies, and the scripted
    missions' places."""
    spots = []
    for m, mission in enumerate(T.MISSIONS, start=1):
        spots.append(("mission %d marker" % m, mission["marker"][1]))
        for st in mission["stages"]:
            if st["kind"] == "trigger":
                spots.append(("mission %d %s" % (m, st["trigger"]), st["at"]))
            for e in st.get("enemies", []):
                spots.append(("mission %d %s" % (m, e[0]), e[1]))
    spots.extend(CS.spots_to_keep_clear())
    return spots


def check_interactables():
    """Benches, the pulley door and the spike trap keep clear of the missions, the races' courses,
    the shop and the bystanders' routes."""
    spots = mission_spots()
    spots.append(("the sports shop", T.SPORTS_SHOP_POSITION))
    routes = {name: _route_points(route) for name, route in T.ROUTES.items()}
    routes["foot race"] = T.FOOT_RACE["checkpoints"]
    routes["car race"] = T.CAR_RACE["checkpoints"]
    CI.check(spots, routes)


def check_routes():
    """Bystanders walking through a mission would greet, block or join its fight: every leg of
    every route (the way back to the first waypoint included) keeps clear of the missions."""
    spots = mission_spots()
    for name, route in T.ROUTES.items():
        points = _route_points(route)
        legs = list(zip(points, points[1:] + points[:1]))
        for what, at in spots:
            d = min(_flat_distance_to_segment(at, a, b) for a, b in legs)
            if d < T.ROUTE_CLEARANCE:
                raise ValueError("route %s passes %.1f m from %s" % (name, d, what))


def routes():
    check_routes()
    out = []
    for name, points in T.ROUTES.items():
        wps = []
        for i, p in enumerate(points):
            if isinstance(p, dict):
                subs = [node("Sub%d" % (j + 1), position=[sp[0] - p["at"][0], sp[1] - p["at"][1], sp[2] - p["at"][2]])
                        for j, sp in enumerate(p["subs"])]
                wps.append(node("WP%d" % (i + 1), children=subs, position=p["at"]))
            else:
                wps.append(node("WP%d" % (i + 1), position=p))
        out.append(node(name, [comp("WaypointArea")], wps))
    return node("Routes", children=out)


def bystanders():
    groups = []
    for faction_key, members in T.BYSTANDERS.items():
        f = T.FACTIONS[faction_key]
        group = "/World/People/" + f["node"]
        people = []
        for name, pos, route, gender in members:
            # A hurt bystander calls its faction (guards: the whole security team) to its side;
            # its death is reported by its faction script (the kill's analytics event).
            faction = "%s/%s:factionScript" % (group, name)
            if not T.USE_FACTION_SCRIPTS:
                hurt = dead = None
            elif faction_key == "security":
                hurt, dead = [call(group + ":guardingSystem", "alertAllGuards")], [call(faction, "died")]
            else:
                hurt, dead = [call(faction, "callMyNearbyBrothers")], [call(faction, "died")]
            people.append(ai_character(name, pos, f["team"] if gender is None else (f["team"][0], gender),
                                       health=T.BYSTANDER_HEALTH, damage=T.ENEMY_DAMAGE, route=route,
                                       on_hurt=hurt, on_dead=dead))
        comps = None
        if T.USE_FACTION_SCRIPTS and faction_key == "security":
            comps = [comp("guardingSystem", allGuards=group)]
        groups.append(node(f["node"], comps, people))
    return node("People", children=groups)


def environment():
    buildings = []
    for name, pos, size in T.BUILDINGS:
        comps = [comp("MeshRenderer", materials=["material:" + T.BUILDING_MATERIAL.get(name, "brick")])]
        if name not in T.WALK_THROUGH:
            # The unit box of the node's scale, standing on the ground.
            comps.append(comp("BoxCollider", center=[0.0, 0.5, 0.0], size=[1.0, 1.0, 1.0]))
        buildings.append(node(name, comps, position=pos, scale=size, layer="Environment"))
    return node("Environment", [comp("Light", color="#FFF4E0", intensity=1.1)], [
        node("Ground", [comp("MeshRenderer", materials=["material:grass"]),
                        comp("NavMeshSurface", groundSize=list(map(float, T.NAV_GROUND)), cellSize=T.NAV_CELL)],
             scale=[260, 1, 260], layer="Environment"),
        node("Buildings", children=buildings),
    ] + CI.environment_nodes())


def solid_footprints():
    """(name, min x, min z, max x, max z) of every solid building."""
    out = []
    for name, pos, size in T.BUILDINGS:
        if name not in T.WALK_THROUGH:
            out.append((name, pos[0] - size[0] / 2, pos[2] - size[2] / 2, pos[0] + size[0] / 2, pos[2] + size[2] / 2))
    return out


def check_clear_of_buildings(scene):
    """Places, markers, mission volumes, characters and patrol points stand where a walker can
    reach them: outside every solid building, BUILDING_CLEARANCE from its walls."""
    footprints = solid_footprints()
    problems = []

    def walk(n, at, path):
        p = n.get("position", [0, 0, 0])
        here = [at[0] + p[0], at[1] + p[1], at[2] + p[2]]
        path = path + "/" + n["name"]
        if not path.startswith(("/Canvas", "/Environment", "/Menu")) and here[1] < 2:
            for name, x0, z0, x1, z1 in footprints:
                c = T.BUILDING_CLEARANCE
                if x0 - c < here[0] < x1 + c and z0 - c < here[2] < z1 + c:
                    problems.append("%s at (%g, %g) is inside or against %s" % (path, here[0], here[2], name))
        for child in n.get("children", []):
            walk(child, here, path)

    for n in scene["nodes"]:
        walk(n, [0, 0, 0], "")
    if problems:
        raise ValueError("unreachable spots:\n  " + "\n  ".join(problems))


def all_landmarks():
    return T.LANDMARKS + economy_landmarks() + CI.landmarks()


def landmarks():
    return node("Landmarks", children=[node(name, position=pos) for name, pos, _ in all_landmarks()])


def map_icons():
    return node("MapIcons", children=[
        node(name.replace(" ", "").replace("'", ""), [comp("MapIcon", icon="sprite:landmarkIcon")], position=pos)
        for name, pos, _ in all_landmarks()], active=False)


def dialogue_holders():
    holders = []
    for m in range(1, 15):
        chunks = [{"dialouges": [{"player": who, "dialouge": text} for who, text in chunk]}
                  for chunk in T.CONVERSATIONS[m]]
        holders.append(node("M%02d" % m, [comp("dialoguesSimplePerMission", ALL={"story_chunks": chunks})]))
    return node("Story", children=holders)


def systems():
    level_table = [{"time": T.MISSIONS[m - 1].get("timer", T.DEFAULT_LEVEL_TIME),
                    "description": T.MISSIONS[m - 1]["objective"]} for m in range(1, 16)]
    return node("Systems", children=[
        node("LevelController", [
            comp("gameController", MODE_LEVELS=1, bgSound="/Audio/Music:SoundEmitter", soundVol=0.7,
                 soundsList=["sound:fail", "sound:win"], finalSoundAS="/Audio/Jingle:SoundEmitter",
                 buttonSound="/Audio/Click:SoundEmitter", failedPanel="/Canvas/FailedPanel",
                 pauseBtn="/Canvas/PauseButton", miniMap="/Canvas/MiniMap", LD=[{"lData": level_table}]),
        ], [node("Countdown", [comp("timeController", start=False, timerUI="/Canvas/Timer")])]),
        node("Dialogue", [comp("dialouges_script",
                               allDialougesActorObject="/World/Story",
                               objectivePanel="/Canvas/DialogueBox",
                               messageText="/Canvas/DialogueBox/Message:TextLabel",
                               dialT1="/Canvas/DialogueBox/Line:TextLabel",
                               MainNameOnDial="/Canvas/DialogueBox/Speaker:TextLabel",
                               characterList=[{"indexRender": i, "name": n} for i, n in enumerate(T.SPEAKER_NAMES)],
                               typeSpeed=T.TYPE_SPEED,
                               AiTalk=[{"Name": n, "TalkAnswers": a} for n, a in T.SMALL_TALK],
                               Talk="/Canvas/Talk", Skip="/Canvas/StopTalking", TalkText="/Canvas/TalkQuestions",
                               Sit="/Canvas/Sit", Player=PLAYER)]),
    ])


def effects():
    return node("Effects", [comp("particlesManager", missionParticles="/World/Effects/MissionColumn",
                                 tParticles="/World/Effects/Beacon",
                                 miniMarkerIcon1="/World/Effects/TargetIcon:MapIcon")], [
        node("MissionColumn", [comp("ParticleEffect", loop=True, duration=3.0)], active=False),
        node("Beacon", [comp("ParticleEffect", loop=True, duration=2.0)], active=False),
        node("TargetIcon", [comp("MapIcon", icon="sprite:targetIcon", shown=False)], active=False),
        node("MarkerIcon", [comp("MapIcon", icon="sprite:missionIcon")]),
    ])


def world():
    ctrls, trigs = [], []
    for m, mission in enumerate(T.MISSIONS, start=1):
        c, t = build_mission(m, mission)
        ctrls.append(c)
        trigs.append(t)
    return node("World", children=[
        systems(),
        node("MainCamera", [comp("Camera", fieldOfView=60, farClipPlane=500)], tag="MainCamera",
             position=[0, 6, 66], rotation=[20, 180, 0]),
        player_rig(),
        node("StartLocations", children=[node(n, position=p, rotation=[0, r, 0]) for n, p, r in
                                         [(s[0], s[1], s[2]) for s in T.START_LOCATIONS]]),
        landmarks(),
        map_icons(),
        node("Missions", children=[
            node("Markers", [comp("missionSelect", missionCanvas="/Canvas/MissionOffer",
                                  missionFailedCanvas="/Canvas/Panels/MissionFailed", pausebtn="/Canvas/PauseButton",
                                  miniMap="/Canvas/MiniMap",
                                  missionDetail="/Canvas/MissionOffer/Title:TextLabel",
                                  missionReward="/Canvas/MissionOffer/Reward:TextLabel",
                                  markerUGMAP="/World/Effects/MarkerIcon")],
                 [marker(m, mission) for m, mission in enumerate(T.MISSIONS, start=1)]),
            node("Stages", [comp("level_completer_multi", bOPT_=False, bOPT_Level=1)], ctrls),
            node("Triggers", children=trigs),
        ]),
        dialogue_holders(),
        routes(),
        bystanders(),
        effects(),
        sports_shop_counter(),
        CS.tutorial_world(),
    ] + races() + CS.cutscene_nodes() + CI.world_nodes())


# --- the races ----------------------------------------------------------------------------------

FOOT_RACE = "/World/FootRace"
CAR_RACE = "/World/CarRace"
RACE_HUD = "/Canvas/RaceHUD"
RACE_RANK = CAR_RACE + "/Checkpoints:raceRank"


def _race_clearance(points, what):
    """The race's places keep ROUTE_CLEARANCE from the bystanders' routes, like the missions."""
    for name, route in T.ROUTES.items():
        rp = _route_points(route)
        legs = list(zip(rp, rp[1:] + rp[:1]))
        for i, p in enumerate(points):
            d = min(_flat_distance_to_segment(p, a, b) for a, b in legs)
            if d < T.ROUTE_CLEARANCE:
                raise ValueError("route %s passes %.1f m from %s point %d" % (name, d, what, i + 1))


def _along(points, step):
    """Points every `step` metres along the polyline `points` (its first point excluded, its last
    included)."""
    out = []
    for a, b in zip(points, points[1:]):
        length = math.hypot(b[0] - a[0], b[2] - a[2])
        n = max(1, int(length // step))
        for k in range(1, n + 1):
            t = k / n
            out.append([round(a[0] + (b[0] - a[0]) * t, 2), 0.0, round(a[2] + (b[2] - a[2]) * t, 2)])
    return out


def foot_race():
    """Mission 8's foot race: the controller, Jordan with her agent and animator, the spot she
    walks to in the introduction, her waypoints and the player's five checkpoints."""
    R = T.FOOT_RACE
    name, at, facing = R["rival"]
    course = [R["dest1"]] + R["checkpoints"]
    waypoints = _along(course, R["rivalStep"])
    _race_clearance(R["checkpoints"] + waypoints, "foot race")
    checkpoints = [node("CP%d" % (i + 1), [
        comp("BoxCollider", isTrigger=True, center=[0.0, 0.0, 0.0], size=[float(v) for v in R["checkpointSize"]]),
        comp("MeshRenderer", materials=["material:beacon"]),
    ], [text_node("Sign", "Checkpoint %d of %d" % (i + 1, len(R["checkpoints"])))],
        position=p, active=False, tag="trigger3", layer="Triggers") for i, p in enumerate(R["checkpoints"])]
    return node("FootRace", [
        comp("humanRaceController", rival=FOOT_RACE + "/" + name, dest1=FOOT_RACE + "/Dest1",
             parentPoints=FOOT_RACE + "/Waypoints", PlayerPoints=FOOT_RACE + "/Checkpoints"),
    ], [
        node(name, [comp("NavAgent", speed=float(R["rivalSpeed"]), isStopped=False),
                    comp("AnimatorHandle", controller="anim:runner"),
                    comp("MeshRenderer", materials=["material:uniform"])],
             [text_node("Sign", "Jordan (Ravens)")], position=at, rotation=[0, facing, 0], layer="Characters"),
        node("Dest1", position=R["dest1"]),
        node("Waypoints", children=[node("WP%d" % (i + 1), position=p) for i, p in enumerate(waypoints)]),
        node("Checkpoints", children=checkpoints),
    ])


def car_race():
    """Mission 12's car race: the flow that switches world and race set, the race set (ranking and
    checkpoints, the checkpoint marker, the track, the player's van and the three rival cars) and
    the vehicle camera."""
    R = T.CAR_RACE
    _race_clearance(R["track"], "car race track")
    size = [float(v) for v in R["checkpointSize"]]
    checkpoints = [node("CP%d" % (i + 1), [
        comp("BoxCollider", isTrigger=True, center=[0.0, 0.0, 0.0], size=size),
        comp("raceTriggersRank"),
        comp("getTrigger", rc=CAR_RACE + "/Marker:raceCode"),
    ], [text_node("Sign", "Finish line" if i == len(R["checkpoints"]) - 1 else "Checkpoint %d" % (i + 1))],
        position=p, layer="Triggers") for i, p in enumerate(R["checkpoints"])]
    pname, pat = R["player"]
    cars = [node(pname, [comp("VehicleController", playerControlled=True, maxSpeed=R["playerTopSpeed"]),
                         comp("MeshRenderer", materials=["material:beacon"])],
                 [text_node("Sign", "Rae's van (you)")], position=pat, tag="Player", layer="Player")]
    for name, at, top in R["rivals"]:
        cars.append(node(name, [comp("VehicleController", maxSpeed=top),
                                comp("VehicleAI", track=CAR_RACE + "/Track", lapsToDrive=1),
                                comp("MeshRenderer", materials=["material:asphalt"])],
                         [text_node("Sign", name)], position=at, layer="Characters"))
    racers = [{"trans": "%s/Cars/%s" % (CAR_RACE, pname)}] + [{"trans": "%s/Cars/%s" % (CAR_RACE, r[0])} for r in R["rivals"]]
    flow = node("CarRaceFlow", [comp(
        "carRaceMissionFlowScript",
        S_CarSceneThings={"arrayThings": [RACE_HUD], "eventThingsON": [], "eventThingsOFF": []},
        S_AfterCarSceneThings={"arrayThings": [PLAYER, "/World/MainCamera", "/Canvas/Controls"],
                               "eventThingsON": [], "eventThingsOFF": []},
        carSceneG=CAR_RACE, vehicleCamGO="/World/VehicleCam")])
    race = node("CarRace", children=[
        node("Checkpoints", [comp("raceRank", raceAc=racers, finshLineIndex=len(R["checkpoints"]) - 1,
                                  rankT=RACE_HUD + "/Place:TextLabel", LapText=RACE_HUD + "/Lap:TextLabel",
                                  resultsPanel=RACE_HUD + "/Results", winG=RACE_HUD + "/Results/Won",
                                  loseG=RACE_HUD + "/Results/Lost")], checkpoints),
        node("Marker", [comp("raceCode", parentCheckPoints=CAR_RACE + "/Checkpoints",
                             CylinderCheck=CAR_RACE + "/Marker/Cylinder")],
             [node("Cylinder", [comp("MeshRenderer", materials=["material:markerGlow"])])]),
        node("Track", children=[node("WP%d" % (i + 1), position=p) for i, p in enumerate(R["track"])]),
        node("Cars", children=cars),
    ], active=False)
    camera = node("VehicleCam", [comp("Camera", fieldOfView=65, farClipPlane=500),
                                 comp("VehicleCamera", target="%s/Cars/%s" % (CAR_RACE, pname))], active=False)
    return [flow, race, camera]


def races():
    return [foot_race()] + car_race()


def race_scenario_lines(race, w):
    """How the generated scenarios win a race: run through the five checkpoints, or drive
    through every checkpoint and press the result panel's continue."""
    if race == "foot":
        w("expect field %s humanRaceController.playerScore == 0" % FOOT_RACE)
        for i in range(len(T.FOOT_RACE["checkpoints"])):
            w("expect active %s/Checkpoints/CP%d true" % (FOOT_RACE, i + 1))
            w("enter %s/Checkpoints/CP%d" % (FOOT_RACE, i + 1))
            w("frames 3")
        w('expect log "called win"')
    elif race == "car":
        w("expect visible %s true" % RACE_HUD)
        w("expect visible %s false" % PLAYER)
        for p in T.CAR_RACE["checkpoints"]:
            w("drive %g %g" % (p[0], p[2]))
        w("frames 3")
        w("expect visible %s/Results/Won true" % RACE_HUD)
        w('expect text %s/Place "1"' % RACE_HUD)
        w("press %s/Results/Continue" % RACE_HUD)
        w("frames 1")
        w("expect visible %s true" % PLAYER)
    else:
        raise ValueError("unknown race %r" % race)


def race_hud():
    """The car race's interface: the player's place and lap, and the result panel."""
    n = 1 + len(T.CAR_RACE["rivals"])
    return panel("RaceHUD", [
        text_node("PlaceCaption", "Place"),
        text_node("Place", "1"),
        text_node("Of", "of %d" % n),
        text_node("LapCaption", "Lap"),
        text_node("Lap", "1"),
        panel("Results", [
            text_node("Won", "You won the race!"),
            text_node("Lost", "The Lot Rats won the race."),
            button("Continue", "Continue", [call(RACE_RANK, "continueButton")]),
        ], active=False),
    ], active=False)


# --- the HUD ----------------------------------------------------------------------------------


def hud():
    p = PLAYER
    controls = panel("Controls", [
        button("Attack", "Attack", [call(p + ":MeleeInput", "Tap", "attack")],
               extra=[comp("ImageWidget", sprite="sprite:attack")]),
        button("HeavyAttack", "Heavy attack", [call(p + ":MeleeInput", "Tap", "strongAttack")],
               extra=[comp("ImageWidget", sprite="sprite:heavy")]),
        button("Jump", "Jump", [call(p + ":ThirdPersonController", "Jump")]),
        button("LockOn", "Lock on", [call(p + ":LockOn", "ToggleLockOn")]),
        button("Map", "Map", [call(HUD, "MapButton")]),
    ] + economy_controls())
    continue_goal = goal("find the next mission marker (look for \"Mission N\" signs)")
    return node("Canvas", [
        comp("gameUIController", timeText="/Canvas/Timer/Seconds:TextLabel", GP_things=["/Canvas/Controls"],
             PauseMenu_things=["/Canvas/MapView"], panels="/Canvas/Panels", orderPause=0, orderPass=1,
             objectivePanel="/Canvas/ObjectivePanel", objectiveText="/Canvas/ObjectivePanel/Text:TextLabel",
             miniMap="/Canvas/MiniMap", pauseBtn="/Canvas/PauseButton", startFromObjective=False,
             PausePanel="/Canvas/PausePanel", miniScript="/Canvas/MiniMap:MinimapView",
             TextFailMessage="/Canvas/FailedPanel/TextFailedMessage",
             RewardText="/Canvas/Panels/MissionComplete/Reward:TextLabel",
             MissionEndText="/Canvas/Panels/MissionComplete/Title:TextLabel",
             actionButton="/Canvas/Action"),
    ], [
        text_node("Goal", "Goal: find a mission marker (look for \"Mission N\" signs)"),
        controls,
        button("PauseButton", "Pause", [call(HUD, "pauseButton")]),
        node("MiniMap", [comp("MinimapView")], [node("Icons", active=False, layer="UI")], layer="UI"),
        button("Action", "Use", [call(p + ":MeleeInput", "Tap", "action"), call("/Canvas/Action:JoystickButton", "Tap")],
               active=False, extra=CI.hud_action_components()),
        panel("Timer", [text_node("Caption", "Time left:"), text_node("Seconds", "")], active=False),
        panel("ObjectivePanel", [text_node("Text", ""), button("OK", "OK", [call(HUD, "OK")])], active=False),
        panel("PausePanel", [
            text_node("Heading", "Paused"),
            text_node("CashCaption", "Cash:"),
            text_node("Cash", "0"),
            button("Resume", "Resume", [call(HUD, "resumeButtonPausePanel")]),
            button("Inventory", "Inventory", [call("/Canvas/PausePanel:ui_new_pause", "inventoryButton"),
                                              call("/Canvas/PausePanel:ui_new_pause", "panelShow", 0)]),
            button("MainMenu", "Main menu", [call("/Canvas/PausePanel:ui_new_pause", "MainMenuButton")]),
            node("Finger", [comp("ImageWidget", sprite="sprite:finger")], active=False, layer="UI"),
            node("Backdrop", [comp("ImageWidget", sprite="sprite:pauseBackdrop")], layer="UI"),
            panel("SubPanels", [
                inventory_panel(),
            ]),
        ], active=False, components=[comp("ui_new_pause", Panels="/Canvas/PausePanel/SubPanels",
                                          bg="/Canvas/PausePanel/Backdrop",
                                          myCash="/Canvas/PausePanel/Cash:TextLabel",
                                          fingerObject="/Canvas/PausePanel/Finger")]),
        panel("MapView", [text_node("Heading", "Campus map"),
                          button("Close", "Close map", [call(HUD, "resumeButton")])], active=False),
        panel("Panels", [
            panel("Spare", [], active=False),
            panel("MissionComplete", [
                text_node("Heading", "Mission complete!"),
                text_node("Title", ""),
                text_node("RewardCaption", "Reward:"),
                text_node("Reward", ""),
                button("Continue", "Continue", [call(HUD, "openWorld_missionComplete"), continue_goal]),
            ], active=False),
            panel("MissionFailed", [
                text_node("Heading", "Mission failed"),
                text_node("Hint", "The mission waits for you at its marker."),
                button("Continue", "Continue", [call(HUD, "openWorld_missionFailed"), continue_goal]),
                button("MainMenu", "Main menu", [call(HUD, "openWorld_missionFailed_andToMain")]),
            ], active=False),
            panel("ConfirmMainMenu", [
                text_node("Question", "Leave for the main menu? Your place is saved."),
                button("Yes", "Yes", [call(HUD, "confirmationToMain_yes")]),
                button("No", "No", [call(HUD, "confirmationToMain_no")]),
            ], active=False),
        ]),
        panel("FailedPanel", [
            text_node("Heading", "You are down!"),
            text_node("TextFailedMessage", ""),
            button("Restart", "Try again", [call(HUD, "restartButton")]),
            button("MainMenu", "Main menu", [call("/Canvas/PausePanel:ui_new_pause", "MainMenuButton_FAILED")]),
        ], active=False),
        panel("MissionOffer", [
            text_node("Heading", "New mission"),
            text_node("Title", ""),
            text_node("RewardCaption", "Reward:"),
            text_node("Reward", ""),
            button("Accept", "Accept", [call(MARKERS, "missionYesButton", True)]),
            button("Decline", "Not now", [call(MARKERS, "missionNoButton"), call("/Canvas/MissionOffer", "SetActive", False)]),
        ], active=False),
        panel("DialogueBox", [
            text_node("Speaker", ""),
            text_node("Line", ""),
            text_node("Message", ""),
            button("Next", "Next", [call(DIALOGUE, "skipText")]),
        ], active=False),
        button("Talk", "Talk", [call(DIALOGUE, "isTalking")], active=False),
        button("StopTalking", "Stop talking", [call(DIALOGUE, "isTalking")], active=False),
        panel("TalkQuestions", [button("Q%d" % (i + 1), q, [call(DIALOGUE, "TalkAnswers_", i + 1)])
                                for i, q in enumerate(T.SMALL_TALK_QUESTIONS)], active=False),
        button("Sit", "SIT", [call(DIALOGUE, "isSit_Stand")], active=False),
        race_hud(),
    ] + sports_shop_panels() + CS.hud_nodes(), layer="UI")


# --- the menu ---------------------------------------------------------------------------------


def menu():
    rows = [button("Row%02d" % m, "%d. %s" % (m, mission["title"]),
                   [call("/Menu/Missions:missionSelection_UI", "selectionMissions", m - 1)])
            for m, mission in enumerate(T.MISSIONS, start=1)]
    # Row i carries its TextLabel on child 0 (the label), which the list rewrites.

    def show(path, on):
        return call(path, "SetActive", on)
    return node("Menu", children=[
        panel("Main", [
            text_node("Title", "Hollowbrook Academy"),
            text_node("Subtitle", "A new student. Six factions. One vice principal with a plan."),
            button("Play", "Play", [call(MENU, "playButtonSound"), call(MENU, "playButton")]),
            button("Missions", "Missions", [call(MENU, "playButtonSound"), call(MENU, "OpenMission"),
                                            show("/Menu/Missions", True), show("/Menu/Main", False)]),
            button("Settings", "Settings", [call(MENU, "playButtonSound"), call(MENU, "ButtonSettings"),
                                            show("/Menu/Settings", True)]),
            *economy_menu_buttons(),
            button("MoreGames", "More games", [call(MENU, "ButtonMoreGames")]),
            button("Rate", "Rate us", [call(MENU, "ButtonRate")]),
            button("Exit", "Exit", [call(MENU, "ButtonExit")]),
            panel("Social", [
                button("Video", "Our videos", [call(MENU, "SoicalMediaButtonClick", 0)]),
                button("Page", "Our page", [call(MENU, "SoicalMediaButtonClick", 1)]),
                button("Posts", "Our posts", [call(MENU, "SoicalMediaButtonClick", 2)]),
            ]),
            panel("ExitPanel", [
                text_node("Question", "Quit Hollowbrook Academy?"),
                button("Yes", "Yes, quit", [call(MENU, "ButtonYes_Exit")]),
                button("No", "No", [call(MENU, "ButtonNo_Exit")]),
            ], active=False),
            panel("MoreGamesPanel", [
                text_node("Question", "Open our other games in the browser?"),
                button("Yes", "Yes", [call(MENU, "ButtonYes_MoreGames")]),
                button("No", "No", [show("/Menu/Main/MoreGamesPanel", False)]),
            ], active=False),
            panel("LoadingPanel", [text_node("Text", "Loading...")], active=False),
        ], components=[comp("mainMenu", loadingPanel="/Menu/Main/LoadingPanel", gameplayObjects="/World",
                            PanelExit="/Menu/Main/ExitPanel", PanelMoreGames="/Menu/Main/MoreGamesPanel",
                            buttonSound="/Audio/Click:SoundEmitter", MoreGamesURL=T.MORE_GAMES_URL,
                            videoChannelURL=T.VIDEO_CHANNEL_URL, socialNetworkURL=T.SOCIAL_NETWORK_URL,
                            microblogURL=T.MICROBLOG_URL, storeDetailsURL=T.STORE_DETAILS_URL,
                            I_Music="/Menu/Settings/Music:ImageWidget", I_Sound="/Menu/Settings/Sound:ImageWidget",
                            S_MusicOff="sprite:musicOff", S_SoundOff="sprite:soundOff",
                            masterMixer="mixer:master", ControllerMixer="mixer:character")]),
        panel("Missions", [
            text_node("Heading", "Missions"),
            text_node("CashCaption", "Cash:"),
            text_node("Cash", "0"),
            panel("Rows", rows),
            text_node("Title", ""),
            text_node("Detail", ""),
            button("TryAgain", "Play this mission", [call("/Menu/Missions:missionSelection_UI", "TryAgainButton")]),
            button("Back", "Back", [show("/Menu/Main", True), show("/Menu/Missions", False)]),
        ], active=False, components=[comp("missionSelection_UI", contentLevels="/Menu/Missions/Rows",
                                          missionTitle="/Menu/Missions/Title:TextLabel",
                                          missionDetail="/Menu/Missions/Detail:TextLabel",
                                          myCash="/Menu/Missions/Cash:TextLabel")]),
        panel("Settings", [
            text_node("Heading", "Settings"),
            button("Music", "Music on/off", [call(MENU, "music")], extra=[comp("ImageWidget", sprite="sprite:musicOn")]),
            button("Sound", "Sound effects on/off", [call(MENU, "soundFX")], extra=[comp("ImageWidget", sprite="sprite:soundOn")]),
            button("EraseAll", "Erase all progress", [show("/Menu/Settings/ConfirmErase", True)]),
            panel("ConfirmErase", [
                text_node("Question", "Erase every mission, all cash and all purchases?"),
                button("Yes", "Yes, erase everything", [call(MENU, "buttonDeleteALL")]),
                button("No", "No", [show("/Menu/Settings/ConfirmErase", False)]),
            ], active=False),
            button("Back", "Back", [show("/Menu/Settings", False)]),
        ], active=False),
        *economy_menu_nodes(),
        node("CameraShots", [comp("cameraTransitionsMainMenu", time=5.0)], [
            node("Shot%d" % (i + 1), [comp("Camera", fieldOfView=50)], position=pos, rotation=rot, tag="MainCamera")
            for i, (pos, rot) in enumerate(T.MENU_SHOTS)]),
    ], layer="UI")


def audio():
    return node("Audio", [comp("soundFxHits", AS_HIT="/Audio/Hit:SoundEmitter", AS_HURT="/Audio/Hurt:SoundEmitter",
                               AS_ALARM_FX="/Audio/Alarm:SoundEmitter", clipsHit=["sound:hit", "sound:hit2"],
                               clipsHurt=["sound:hurt", "sound:hurt2"])], [
        node("Music", [comp("SoundEmitter", clip="sound:music", loop=True, playOnAwake=True, volume=0.7,
                            outputMixer="mixer:master")]),
        node("Jingle", [comp("SoundEmitter", playOnAwake=False, outputMixer="mixer:master")]),
        node("Click", [comp("SoundEmitter", clip="sound:click", playOnAwake=False, outputMixer="mixer:master")]),
        node("Hit", [comp("SoundEmitter", clip="sound:hit", playOnAwake=False, outputMixer="mixer:character")]),
        node("Hurt", [comp("SoundEmitter", clip="sound:hurt", playOnAwake=False, outputMixer="mixer:character")]),
        node("Alarm", [comp("SoundEmitter", clip="sound:alarm", playOnAwake=False, loop=True, outputMixer="mixer:master")]),
    ])


def main_scene():
    scene = {
        "format": "campus-scene/1",
        "name": "main",
        "nodes": [
            # The flow comes first: it chooses menu or world before anything else starts.
            node("Flow", [comp("mainSceneFlow", environment="/Environment", lp="/Flow/LoadingPanel", Cutome_Player=LOOKS,
                               S_MAINMENU={"arrayThings": ["/Menu"], "eventThingsON": [], "eventThingsOFF": []},
                               S_GAMEPLAY={"arrayThings": ["/World", "/Canvas"], "eventThingsON": [],
                                           "eventThingsOFF": []})],
                 [panel("LoadingPanel", [text_node("Text", "Loading...")])]),
            # The catalogue serves the menu's mission list and the open world alike.
            node("Catalogue", [comp("missionDescriptions", missions_descriptions=[
                {"reward": s["reward"], "title": s["title"], "description": s["description"]} for s in T.MISSIONS])]),
            looks_node(),
            audio(),
            environment(),
            menu(),
            world(),
            hud(),
            S.connectivity(sys.modules[__name__]),
        ],
    }
    check_clear_of_buildings(scene)
    check_interactables()
    return scene


# --- the economy: inventory, sports shop, customization, daily bonus, profile ---------------

INVENTORY = "/Canvas/PausePanel/SubPanels/Inventory"
PAUSE = "/Canvas/PausePanel:ui_new_pause"
SPORTS = "/Canvas/SportsShop"
CUSTOMIZE = "/Menu/Customize"
LOOKS = "/Looks:Gameplay_Cus_Player"


def economy_assets():
    """Sprites and materials of the economy screens."""
    sprites = {"boxDull": (128, 128), "boxBright": (128, 128), "tabOn": (160, 64), "tabOff": (160, 64),
               "tick": (48, 48), "tickLess": (48, 48), "bar": (256, 24), "ring": (140, 140)}
    for name, *_ in T.INVENTORY_WEAPONS + T.INVENTORY_ITEMS:
        sprites["pic" + name.title().replace(" ", "")] = (512, 512)
    materials = {"hair%d" % h: T.HAIR_DEFAULT for h in range(len(T.HAIR_STYLES))}
    materials["outfit"] = T.OUTFIT_DEFAULT
    materials["shades"] = "#101010FF"
    return sprites, materials


def pic(name):
    return "sprite:pic" + name.title().replace(" ", "")


def bar(name, fill=0.0):
    return node(name, [comp("ImageWidget", sprite="sprite:bar", filled=True, fillAmount=fill)], layer="UI")


def hair_holder(prefix):
    return node("Hair", children=[node("%s%d" % (prefix, h), [comp("MeshRenderer", materials=["material:hair%d" % h])],
                                       active=h == 0) for h in range(len(T.HAIR_STYLES))])


def economy_player_parts():
    """What the player character carries: its inventory component, gloves, face items and looks."""
    p = PLAYER
    comps = [
        comp("playerInventoryThings", pGLove1=[p + "/GloveLeft"], pGLove2=[p + "/GloveRight"],
             drink1="/Canvas/Controls/Drink1", drink2="/Canvas/Controls/Drink2"),
        comp("FaceItems", ItemsArray=[None, None, p + "/Face/Sunglasses"]),
    ]
    children = [
        node("GloveLeft", [comp("MeshRenderer", materials=["material:uniform"])], active=False),
        node("GloveRight", [comp("MeshRenderer", materials=["material:uniform"])], active=False),
        node("Face", children=[node("Sunglasses", [comp("MeshRenderer", materials=["material:shades"])], active=False)]),
        node("Looks", children=[node(name, [comp("MeshRenderer", materials=["material:outfit"])], [hair_holder("Style")],
                                     active=i == 0) for i, name in enumerate(T.CHARACTERS)]),
    ]
    return comps, children


def looks_node():
    """Applies the stored character and hair to the player when the world is shown."""
    looks = PLAYER + "/Looks"
    return node("Looks", [comp("Gameplay_Cus_Player", AllCharacters=looks,
                               _Players=[looks + "/" + n for n in T.CHARACTERS],
                               _Hairs=[looks + "/" + n + "/Hair" for n in T.CHARACTERS],
                               CashTxt=CUSTOMIZE + "/Cash:TextLabel")])


def economy_controls():
    """HUD buttons: the bag (opens the inventory in the pause menu) and the two energy drinks."""
    things = PLAYER + ":playerInventoryThings"
    drinks = [button("Drink%d" % k, name, [call(things, "drinkIt", k)], active=False)
              for k, (name, *_) in enumerate(T.INVENTORY_ITEMS[:2], start=1)]
    for d in drinks:
        d["children"].append(text_node("Count", "x0"))
    return [button("Bag", "Bag", [call(HUD, "pauseButton"), call(PAUSE, "inventoryButton"), call(PAUSE, "panelShow", 0)])] + drinks


def inventory_panel():
    """The inventory screen and its purchase confirmation, sub-panel 0 of the pause menu."""
    inv = INVENTORY + ":brindle_Inventory"

    def box(name, price, op, k, counted):
        kids = [label("%s: %d$" % (name, price)), node("Icon", [comp("ImageWidget", sprite=pic(name))], layer="UI"),
                node("Lock", [comp("ImageWidget", sprite="sprite:lock")], active=not counted, layer="UI"),
                node("Mark", [comp("ImageWidget", sprite="sprite:tick")], active=False, layer="UI")]
        if counted:
            kids.append(text_node("Count", "x0"))
        return node("Box%d" % k, [comp("ImageWidget", sprite="sprite:boxDull"),
                                  comp("ButtonWidget", onClick=[call(inv, op, k)])], kids, layer="UI")
    weapons = [box(n, price, "function_weaponBoxes", k, False) for k, (n, price, *_) in enumerate(T.INVENTORY_WEAPONS)]
    items = [box(n, price, "function_itemBoxes", k, kind == "multiple") for k, (n, price, kind, _) in enumerate(T.INVENTORY_ITEMS)]
    tabs = [node(tab, [comp("ImageWidget", sprite="sprite:tabOn" if k == 0 else "sprite:tabOff"),
                       comp("ButtonWidget", onClick=[call(inv, "function_category", k)])], [label(text)], layer="UI")
            for k, (tab, text) in enumerate([("WeaponsTab", "Weapons"), ("ItemsTab", "Items")])]
    S = INVENTORY + "/"
    fields = dict(
        categories=[S + "WeaponsTab:ImageWidget", S + "ItemsTab:ImageWidget"],
        categories_sel=["sprite:tabOn", "sprite:tabOn"], categories_unsel=["sprite:tabOff", "sprite:tabOff"],
        categories_sections_go=[S + "Weapons", S + "Items"],
        selectionRing=S + "Ring", weaponMainImage=S + "Picture:ImageWidget",
        arrayPricesWeapons=[w[1] for w in T.INVENTORY_WEAPONS], arrayPricesItems=[i[1] for i in T.INVENTORY_ITEMS],
        buttonBuy=S + "Buy", buttonEquip=S + "Equip", buttonEquipped=S + "TakeOff",
        WeaponBoxes=S + "Weapons/Boxes", ItemBoxes=S + "Items/Boxes",
        weaponSprites=[pic(w[0]) for w in T.INVENTORY_WEAPONS], itemSprites=[pic(i[0]) for i in T.INVENTORY_ITEMS],
        weaponDetails=[{"itemName": n, "opt1": float(a), "opt2": float(b), "opt3": float(c), "desc": d}
                       for n, _, a, b, c, d in T.INVENTORY_WEAPONS],
        itemDetails=[{"itemName": n, "desc": d} for n, _, _, d in T.INVENTORY_ITEMS],
        itemsTypes=[kind for _, _, kind, _ in T.INVENTORY_ITEMS],
        UI_Things={"WeaponName": S + "Weapons/Name:TextLabel", "WeaponDetail": S + "Weapons/Detail:TextLabel",
                   "opt1": S + "Weapons/DamageBar:ImageWidget", "opt2": S + "Weapons/SpeedBar:ImageWidget",
                   "opt3": S + "Weapons/ReachBar:ImageWidget",
                   "ItemName": S + "Items/Name:TextLabel", "ItemDetail": S + "Items/Detail:TextLabel"},
        BUI={"dullBox": "sprite:boxDull", "brightBox": "sprite:boxBright"})
    shop = INVENTORY + ":shop_script_gen"
    return panel("Inventory", [
        text_node("Heading", "Inventory"),
        text_node("CashCaption", "Cash:"),
        text_node("Cash", "0"),
        *tabs,
        panel("Weapons", [panel("Boxes", weapons), text_node("Name", ""), text_node("Detail", ""),
                          bar("DamageBar"), bar("SpeedBar"), bar("ReachBar")]),
        panel("Items", [panel("Boxes", items), text_node("Name", ""), text_node("Detail", "")], active=False),
        node("Ring", [comp("ImageWidget", sprite="sprite:ring")], layer="UI"),
        node("Picture", [comp("ImageWidget")], layer="UI"),
        button("Buy", "Buy", [call(inv, "buttonFunc_Buy")]),
        button("Equip", "Equip", [call(inv, "buttonFunc_Equip")], active=False),
        button("TakeOff", "Take off", [call(inv, "buttonFunc_Equipped")], active=False),
        panel("Confirm", [text_node("Message", ""), button("Yes", "Yes", [call(shop, "buyButtonYes")]),
                          button("No", "No", [call(shop, "buyButtonNo")])], active=False),
        button("Close", "Close", [call(inv, "zbackButton_ref"), call(PAUSE, "panelHideAll")]),
    ], components=[comp("brindle_Inventory", **fields),
                   comp("shop_script_gen", buyPanel=S + "Confirm", buyMSG=S + "Confirm/Message:TextLabel",
                        myCash=S + "Cash:TextLabel")])


def sports_shop_counter():
    """The sports shop's counter by the Gym: standing at it offers the weapon carousel."""
    return node("SportsShop", [comp("BoxCollider", isTrigger=True, size=T.TRIGGER_SIZE),
                               comp("shopCounter", offer="/Canvas/ShopOffer")],
                [node("Sign", [comp("TextLabel", text="Sports shop: weapon grips")], position=[0, 2.5, 0])],
                position=T.SPORTS_SHOP_POSITION)


def sports_shop_panels():
    """The offer button and the carousel screen on the HUD canvas."""
    shop = SPORTS + ":shop_script"
    P = SPORTS + "/"
    grips = [node("Grip%d" % k, [comp("TextLabel", text="%s (%d$)" % (n, price) if price else n)], active=k == 0, layer="UI")
             for k, (n, price, _, _) in enumerate(T.SPORTS_SHOP)]
    offer = button("ShopOffer", "Open the sports shop", [call(SPORTS, "SetActive", True), call(shop, "refreshCash")],
                   active=False)
    screen = panel("SportsShop", [
        text_node("Heading", "Sports shop"),
        text_node("CashCaption", "Cash:"),
        text_node("Cash", "0$"),
        panel("Grips", grips),
        bar("DamageBar"), bar("StaminaBar"),
        button("Previous", "Previous", [call(shop, "left")]),
        button("Next", "Next", [call(shop, "right")]),
        button("Buy", "Buy", [call(shop, "buyButtonFunc")]),
        button("Select", "Select", [call(shop, "SELECT_THIS")], active=False),
        text_node("Selected", "Selected", active=False),
        panel("Confirm", [text_node("Message", ""), button("Yes", "Yes", [call(shop, "buyButtonYes")]),
                          button("No", "No", [call(shop, "buyButtonNo")])], active=False),
        button("Close", "Close", [call(shop, "backButton")]),
    ], active=False, components=[comp("shop_script", listWeapons=P + "Grips", pricesWeapons=[g[1] for g in T.SPORTS_SHOP],
                                      buyButton=P + "Buy", selectButton=P + "Select", selected=P + "Selected",
                                      buyText=P + "Buy/Label:TextLabel", buyMSG=P + "Confirm/Message:TextLabel",
                                      buyPanel=P + "Confirm", myCash=P + "Cash:TextLabel",
                                      weaponInfo=[{"damage": d, "staminaCost": st} for _, _, d, st in T.SPORTS_SHOP],
                                      imgDamage=P + "DamageBar:ImageWidget", imgStamina=P + "StaminaBar:ImageWidget",
                                      listShop=[SPORTS])])
    return [offer, screen]


def economy_landmarks():
    return [("Sports Shop", T.SPORTS_SHOP_POSITION, "the sports shop's counter by the Gym: weapon grips")]


def customization_panel():
    """The menu's customization screen: characters, hair styles, two colour pickers."""
    cus = CUSTOMIZE + ":Cha_Customization_Script"
    C = CUSTOMIZE + "/"
    look = call(cus, "CameraMove", C + "Views/Body")
    face = call(cus, "CameraMove", C + "Views/Face")
    models = [node(name, [comp("MeshRenderer", materials=["material:outfit"])], [hair_holder("Style")], active=i == 0)
              for i, name in enumerate(T.CHARACTERS)]
    chars = [button("Char%d" % i, name, [call(cus, "PlayerSet", i), look]) for i, name in enumerate(T.CHARACTERS)]
    hairs = [button("Hair%d" % h, name, [call(cus, "HairSet", h), face]) for h, name in enumerate(T.HAIR_STYLES)]

    def picker(name, colour_id, material, default, caption):
        prefs = C + name + ":colorPickerPrefs"
        return panel(name, [text_node("Caption", caption),
                            button("Save", "Save colour", [call(prefs, "SaveColor")]),
                            button("Default", "Default colour", [call(prefs, "DefaultColor")]),
                            button("Undo", "Undo colour", [call(prefs, "Back")])],
                     components=[comp("ColorPicker", colorId=colour_id, material=material, defaultColor=default),
                                 comp("colorPickerPrefs")])
    return panel("Customize", [
        text_node("Heading", "Customize your student"),
        text_node("CashCaption", "Cash:"),
        text_node("Cash", "0"),
        node("Stage", children=models, position=[0, 0, -200]),
        panel("Characters", chars),
        button("CharacterButton", "", [call(cus, "BuyPlayer")]),
        panel("HairStyles", hairs),
        button("HairButton", "", [call(cus, "BuyHair")]),
        text_node("Purchase", "", active=False),
        picker("OutfitColour", 1, "material:outfit", T.OUTFIT_DEFAULT, "Outfit colour"),
        picker("HairColour", 2, "material:hair0", T.HAIR_DEFAULT, "Hair colour"),
        button("WatchVideo", "Watch a video for 100 cash", [call(LOOKS, "watchVideo")]),
        node("Camera", [comp("Camera", fieldOfView=40)], position=[0, 1.6, -196]),
        node("Views", children=[node("Body", position=[0, 1.2, -196]), node("Face", position=[0, 1.7, -198.5])]),
        button("Back", "Back", [call("/Menu/Main", "SetActive", True), call(CUSTOMIZE, "SetActive", False)]),
    ], active=False, components=[comp(
        "Cha_Customization_Script", Txt_Color="#FF8000FF",
        Hairs=[C + "Stage/" + n + "/Hair" for n in T.CHARACTERS], Players=[C + "Stage/" + n for n in T.CHARACTERS],
        Hairs_Material=["material:hair%d" % h for h in range(len(T.HAIR_STYLES))],
        Hair_Text=[C + "HairStyles/Hair%d/Label:TextLabel" % h for h in range(len(T.HAIR_STYLES))],
        Outfit_Text=[C + "Characters/Char%d/Label:TextLabel" % i for i in range(len(T.CHARACTERS))],
        _HexColor1=C + "OutfitColour:ColorPicker", _HexColor2=C + "HairColour:ColorPicker",
        colorPicker1=C + "OutfitColour:ColorPicker", colorPicker2=C + "HairColour:ColorPicker",
        _Camera=C + "Camera", CashText=C + "Cash:TextLabel", HairText=C + "HairButton/Label:TextLabel",
        CharText=C + "CharacterButton/Label:TextLabel", DedText=C + "Purchase:TextLabel",
        clickSound="/Audio/Click:SoundEmitter")])


def daily_bonus_nodes():
    """The check at start-up and the six-day panel."""
    ui = "/Menu/DailyBonus:dailyBonus_UI"
    D = "/Menu/DailyBonus/"
    boxes = [node("Day%d" % (k + 1), [comp("ImageWidget", sprite="sprite:boxBright"),
                                      comp("ButtonWidget", onClick=[call(ui, "functionSelectMainBox", k)])],
                  [label("%s: %s" % (title, desc)), node("Prize", [comp("ImageWidget")], layer="UI"),
                   node("Tick", [comp("ImageWidget", sprite="sprite:tick")], active=False, layer="UI"),
                   node("Highlight", [comp("ImageWidget", sprite="sprite:ring")], active=False, layer="UI")], layer="UI")
             for k, (title, desc) in enumerate(T.DAILY_BONUS)]
    shines = [node("Shine%d" % (k + 1), [comp("ParticleEffect")], active=False, layer="UI") for k in range(len(T.DAILY_BONUS))]
    return [
        node("DailyCheck", [comp("dailyBonus_main", dailyBonusGO="/Menu/DailyBonus")]),
        panel("DailyBonus", [
            text_node("Heading", "Daily bonus: tap today's box"),
            panel("Boxes", boxes),
            node("Shines", children=shines),
            node("Ring", layer="UI"),
            text_node("Name", ""),
            text_node("Detail", ""),
            button("Close", "Close", [call(ui, "zbackButton_ref"), call("/Menu/DailyBonus", "SetActive", False)]),
        ], active=False, components=[comp("dailyBonus_UI", boxesRects=D + "Boxes", shineBox=D + "Shines",
                                          selectedRing=D + "Ring", iconName=D + "Name:TextLabel",
                                          iconDetail=D + "Detail:TextLabel",
                                          dlArray=[{"title": t, "desc": d} for t, d in T.DAILY_BONUS],
                                          tick="sprite:tick", tickLess="sprite:tickLess")]),
    ]


def profile_panel():
    """The character profile: level, level bar, strength, stamina and charm."""
    R = "/Menu/Profile/"
    rows = [panel(stat, [text_node("Caption", stat + ":"), bar("Bar"), text_node("Value", "0")])
            for stat in ("Strength", "Stamina", "Charm")]
    return panel("Profile", [
        text_node("Heading", "Your profile"),
        text_node("Level", "Lv.1"),
        bar("LevelBar"),
        *rows,
        button("Back", "Back", [call("/Menu/Main", "SetActive", True), call("/Menu/Profile", "SetActive", False)]),
    ], active=False, components=[comp("characterProfileUI", lev=R + "Level:TextLabel", levBar=R + "LevelBar:ImageWidget",
                                      detBars=[R + s + "/Bar:ImageWidget" for s in ("Strength", "Stamina", "Charm")],
                                      detNums=[R + s + "/Value:TextLabel" for s in ("Strength", "Stamina", "Charm")],
                                      barLevel=T.PROFILE_BAR, barLevelCollective=T.PROFILE_LEVEL_BAR)])


def economy_menu_buttons():
    def open_from_main(name, text, path):
        return button(name, text, [call(MENU, "playButtonSound"), call(path, "SetActive", True),
                                   call("/Menu/Main", "SetActive", False)])
    return [open_from_main("Customize", "Customize", CUSTOMIZE), open_from_main("Profile", "Profile", "/Menu/Profile")]


def economy_menu_nodes():
    return [customization_panel(), profile_panel()] + daily_bonus_nodes()


# --- README -----------------------------------------------------------------------------------


def readme():
    L = []
    L.append("# Hollowbrook Academy: the bundled game\n")
    L.append("`content/campus` is the game `scripts/run` plays. Its scene files are generated by")
    L.append("`content/tools/make_campus.py` from the tables in `content/tools/campus_tables.py`;")
    L.append("edit the tables, run the script, commit both. `resources/BakedNavMesh.bin` is the main scene's")
    L.append("navigation mesh, baked: after a change of the scene's colliders write it again with")
    L.append("`CAMPUS_WRITE_BAKED_NAVMESH=1 build/dev/test_campus_app_lib --gtest_filter='BakedNavMesh*'`")
    L.append("(until then the mesh is built at run time, and that test fails).\n")
    L.append("## Story\n")
    L.append(T.STORY + "\n")
    L.append("## Scenes\n")
    L.append("| build index | file | what |")
    L.append("|---|---|---|")
    L.append("| 0 | `scenes/loading.json` | loading screen: first-run set-up, then the main scene after %g s |" % T.LOADING_DELAY)
    L.append("| 1 | `scenes/main.json` | main menu (`/Menu`) and open world (`/World`, HUD `/Canvas`), switched by `/Flow` |\n")
    L.append("## Map\n")
    L.append("World units are metres; x points east, z points north, the ground is y = 0. Landmarks are the")
    L.append("children of `/World/Landmarks`, each named as below.\n")
    L.append("| landmark | position (x, y, z) | what is there |")
    L.append("|---|---|---|")
    for name, pos, what in all_landmarks():
        L.append("| %s | (%g, %g, %g) | %s |" % (name, pos[0], pos[1], pos[2], what))
    L.append("")
    L.append("A fresh game starts at the %s, %s. Without a saved place the player stands at the Quad." %
             (T.START_LOCATIONS[0][0], "(%g, %g, %g)" % tuple(T.START_LOCATIONS[0][1])))
    L.append("")
    L.append("The buildings of `/Environment/Buildings` are solid (a `BoxCollider` each), except %s, which" %
             ", ".join(sorted(T.WALK_THROUGH)))
    L.append("are walked through or over; the fence along the north edge leaves the gate open. `/Environment/Ground`")
    L.append("carries the `NavMeshSurface` (%g by %g m, cells of %g m): characters, patrols, chases and the" %
             (T.NAV_GROUND[0], T.NAV_GROUND[1], T.NAV_CELL))
    L.append("player's `go` walks follow its paths round the buildings. Every place, marker, mission volume,")
    L.append("character and patrol point stands at least %g m clear of a solid building (the generator checks)." %
             T.BUILDING_CLEARANCE)
    L.append("")
    L.append("## Factions\n")
    L.append("| faction | where | speakers | team |")
    L.append("|---|---|---|---|")
    for key in T.FACTION_ORDER:
        f = T.FACTIONS[key]
        L.append("| %s | %s | %s | `%s` |" % (f["title"], f["where"], f["speakers"], f["team"][0]))
    L.append("")
    L.append("Bystanders patrol the routes under `/World/Routes` and fight back when hit; mission enemies")
    L.append("stand still until their mission's fight begins. Enemies have %d health and hit for %d; the player"
             % (T.ENEMY_HEALTH, T.ENEMY_DAMAGE))
    L.append("has %d health and punches for %d (a bought weapon hits for 18), so three punches win a duel.\n"
             % (T.PLAYER_HEALTH, T.PLAYER_FIST_DAMAGE))
    L.append("## Missions\n")
    L.append("| # | title | reward | marker | stages | timed |")
    L.append("|---|---|---|---|---|---|")
    for m, s in enumerate(T.MISSIONS, start=1):
        parts = []
        for st in s["stages"]:
            if st["kind"] == "trigger":
                parts.append("reach `%s`" % st["trigger"])
            elif st["kind"] in ("kill", "wave", "escort"):
                parts.append("beat %d" % len(st["enemies"]))
            elif st["kind"] == "none":
                parts.append("finish")
        timed = "%d s" % s["timer"] if "timer" in s else ""
        at = "%s (%g, %g, %g)" % ((s["marker"][0],) + tuple(s["marker"][1]))
        L.append("| %d | %s | %d | %s | %s | %s |" % (m, s["title"], s["reward"], at, ", ".join(parts), timed))
    L.append("")
    L.append("Stages: \"reach\" is a trigger volume (tag `trigger`; a `zee` name gets the beacon and the map")
    L.append("icon, others are plain), \"beat N\" a kill stage (the mission's own enemies, or a named wave),")
    L.append("\"finish\" the end of a timed run: the countdown stops and the mission passes. A countdown starts")
    L.append("with the first stage (mission 3's stops once the notebook is found, the others' at the finish)")
    L.append("and fails the mission when it runs out; the mission is then offered again at its marker.")
    L.append("Conversations: one at acceptance, one more at each stage volume marked for talk (missions 1 to 14).")
    L.append("")
    for m, s in enumerate(T.MISSIONS, start=1):
        L.append("%d. **%s** (%d): %s%s" % (m, s["title"], s["reward"], s["description"],
                                            (" *Stand-in:* " + s["standin"]) if "standin" in s else ""))
    L.append("")
    L.extend(CI.readme_lines())
    L.append("## Playing it headless\n")
    L.append("\n".join(T.README_PLAYING) + "\n")
    L.append("## Where things are in the main scene\n")
    for line in T.README_PATHS:
        L.append("- " + line)
    L.append("")
    return "\n".join(L)


# --- the every-mission scenario ---------------------------------------------------------------


def all_missions_scenario(first=4):
    """A scenario that plays missions `first` to 15 from their markers, one launch each (so the
    player starts every mission at full health), then the wrap to a new game after mission 15."""
    S = []
    w = S.append
    w("# Generated by content/tools/make_campus.py from its tables; do not edit by hand.")
    w("# Every mission from %d to 15 is played from its marker as a person would: accept, read the" % first)
    w("# conversations, walk into each stage's volume, fight each group. The cash grows by each")
    w("# mission's reward; after mission 15 no marker is armed, and the next launch wraps to mission 1.")
    w("needs type nextSceneLoad mainSceneFlow mainMenu playerGameManager")
    w("frames 1")
    cash = sum(s["reward"] for s in T.MISSIONS[:first - 1])
    charm = max(0, first - 2)
    w("setkey CASH %d" % cash)
    w("setkey cpe_charm %d" % charm)
    for m in range(first, 16):
        mission = T.MISSIONS[m - 1]
        chunks = T.CONVERSATIONS.get(m, [])
        w("")
        w("# Mission %d: %s" % (m, mission["title"]))
        w("setkey CURRENTLEVEL1 %d" % m)
        w("setkey OPENLEVELS %d" % m)
        w("relaunch")
        w("wait 2.1")
        w("press /Menu/Main/Play")
        w("wait 1")
        w("enter /World/Missions/Markers/M%02d" % m)
        w("frames 2")
        w('expect text /Canvas/MissionOffer/Title "%s"' % mission["title"])
        w('expect text /Canvas/MissionOffer/Reward "%d"' % mission["reward"])
        w("press /Canvas/MissionOffer/Accept")
        w("leave /World/Missions/Markers/M%02d" % m)
        for line in CS.cutscene_skip_lines():
            w(line)
        chunk = 0

        def talk(chunk):
            if chunk >= len(chunks):
                w("frames 2")
                w("expect visible /Canvas/DialogueBox false")
                return
            w('expect text /Canvas/DialogueBox/Speaker "%s:"' % T.SPEAKER_NAMES[_speaker_value(chunks[chunk][0][0])])
            for _ in chunks[chunk]:
                w("wait 1.5")
                w("press /Canvas/DialogueBox/Next")
            w("frames 1")
            w("expect visible /Canvas/DialogueBox false")

        talk(chunk)
        chunk += 1
        for i, st in enumerate(mission["stages"]):
            if "goal" in st:
                w("wait 0.2")
                w('expect text /Canvas/Goal "Goal: %s"' % st["goal"])
            if st["kind"] == "trigger":
                w("enter %s" % trigger_path(m, st["trigger"]))
                w("frames 3")
                w("expect active %s false" % trigger_path(m, st["trigger"]))
                if st.get("talk"):
                    talk(chunk)
                    chunk += 1
            elif st["kind"] == "race":
                race_scenario_lines(st["race"], w)
            elif st["kind"] in ("kill", "wave"):
                base = mission_path(m) + ("/" + st["group"] if st.get("group") else "")
                w("wait 2.5")
                hits = max(-(-(e[3] if len(e) > 3 else T.ENEMY_HEALTH) // T.PLAYER_FIST_DAMAGE) for e in st["enemies"])
                for h in range(hits):
                    w("press /Canvas/Controls/Attack")
                    w("wait 0.6")
                for e in st["enemies"]:
                    w("expect field %s/%s AIController.isDead == true" % (base, e[0]))
            elif st["kind"] == "escort":
                for line in CS.escort_fight_lines(m, st):
                    w(line)
            if "timer" in mission and i == 0:
                w("expect visible /Canvas/Timer true")
        cash += mission["reward"]
        w("wait 2.7")
        if "timer" in mission:
            w("expect visible /Canvas/Timer false")
        w("expect key CASH == %d" % cash)
        w("expect key OPENLEVELS == %d" % (m + 1))
        w("expect key cpe_charm == %d" % (charm + 1))
        charm += 1
        w('expect text /Canvas/Panels/MissionComplete/Title "%s"' % mission["title"])
        w("press /Canvas/Panels/MissionComplete/Continue")
        w("frames 1")
        w("expect key CURRENTLEVEL1 == %d" % (m + 1))
        if m < 15:
            w("expect active /World/Missions/Markers/M%02d true" % (m + 1))
    w("")
    w("# Past the last mission: no marker is armed; the next launch starts over at mission 1.")
    for m in range(1, 16):
        w("expect active /World/Missions/Markers/M%02d false" % m)
    w("relaunch")
    w("wait 2.1")
    w("press /Menu/Main/Play")
    w("wait 1")
    w("expect key CURRENTLEVEL1 == 1")
    w("expect key CASH == %d" % cash)
    w('expect text /Canvas/DialogueBox/Speaker "Dana:"')
    w("expect position %s %g %g %g" % ((PLAYER,) + tuple(T.START_LOCATIONS[0][1])))
    return "\n".join(S) + "\n"


def _speaker_value(name):
    order = ["", "player", "nerd1", "bully1", "bully2", "bullyGirl", "preppiesFemale", "preppiesMale",
             "sportsFemale", "sportsMale", "villain", "guard", "info", "seniorGirl1", "char1_female"]
    return order.index(name)


# --- output -----------------------------------------------------------------------------------


def _format(v, indent):
    """JSON with one key a line, but arrays of plain values (vectors, tag lists) on one line."""
    pad = " " * indent
    inner = " " * (indent + 1)
    if isinstance(v, dict):
        if not v:
            return "{}"
        items = [inner + json.dumps(k, ensure_ascii=False) + ": " + _format(x, indent + 1) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(v, list):
        if all(not isinstance(x, (dict, list)) for x in v):
            return "[" + ", ".join(json.dumps(x, ensure_ascii=False) for x in v) + "]"
        return "[\n" + ",\n".join(inner + _format(x, indent + 1) for x in v) + "\n" + pad + "]"
    return json.dumps(v, ensure_ascii=False)


def dump(obj):
    return _format(obj, 0) + "\n"


def parse_types(path):
    """Type name -> set of field names, from `campus doc-types` output."""
    types = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^### `([^`]+)`", line)
            if m:
                current = m.group(1)
                types[current] = set()
                continue
            m = re.match(r"^\| `([^`]+)` \|", line)
            if m and current:
                types[current].add(m.group(1))
    return types


def strip_unknown(doc, types, notes):
    """Drops components, fields and event calls that the build described by `types` lacks."""
    def target_ok(t):
        if not isinstance(t, str) or ":" not in t:
            return True
        return t.rsplit(":", 1)[1] in types

    def clean_value(v):
        if isinstance(v, list):
            if v and all(isinstance(x, dict) and "target" in x and "op" in x for x in v):
                kept = [x for x in v if target_ok(x["target"])]
                for x in v:
                    if not target_ok(x["target"]):
                        notes.add("call %s.%s" % (x["target"], x["op"]))
                return kept
            return [clean_value(x) for x in v]
        if isinstance(v, dict):
            return {k: clean_value(x) for k, x in v.items()}
        if isinstance(v, str) and v.startswith("/") and ":" in v and not target_ok(v):
            notes.add("reference %s" % v)
            return None
        return v

    def walk(n):
        kept = []
        for c in n.get("components", []):
            t = c["type"]
            if t not in types:
                notes.add("component %s" % t)
                continue
            out = {"type": t}
            for k, v in c.items():
                if k == "type":
                    continue
                if k != "enabled" and k not in types[t]:
                    notes.add("field %s.%s" % (t, k))
                    continue
                out[k] = clean_value(v)
            kept.append(out)
        if "components" in n:
            n["components"] = kept
        for ch in n.get("children", []):
            walk(ch)

    for n in doc["nodes"]:
        walk(n)
    return doc


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the files on disk instead of writing")
    ap.add_argument("--out", default=GAME_DIR, help="game folder to write (default content/campus)")
    ap.add_argument("--types", help="`campus doc-types` output: leave out what that build lacks")
    args = ap.parse_args()

    files = {
        "game.json": dump(manifest()),
        "scenes/loading.json": loading_scene(),
        "scenes/main.json": main_scene(),
        "README.md": readme(),
        "resources/AnalyticsData.json": json.dumps(T.ANALYTICS_DATA, indent=2) + "\n",
    }
    files.update(S.service_files())
    scenario = os.path.join(ROOT, "tests", "scenarios", "campus", "all_missions.scn")
    if args.types:
        types = parse_types(args.types)
        notes = set()
        for k in ("scenes/loading.json", "scenes/main.json"):
            files[k] = strip_unknown(files[k], types, notes)
        for n in sorted(notes):
            print("left out: " + n, file=sys.stderr)
        if "nextSceneLoad" not in types:
            # Nothing would leave the loading screen: open the copy on the main scene.
            m = manifest()
            m["scenes"] = ["scenes/main.json", "scenes/loading.json"]
            files["game.json"] = dump(m)
            print("left out: the loading screen (the copy starts on the main scene)", file=sys.stderr)
    for k in ("scenes/loading.json", "scenes/main.json"):
        files[k] = dump(files[k])

    outputs = [(os.path.join(args.out, rel), text) for rel, text in files.items()]
    if not args.types:
        outputs.append((scenario, all_missions_scenario()))
    return write_or_check(outputs, args.check)


if __name__ == "__main__":
    sys.exit(main())
