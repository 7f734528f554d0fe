#!/usr/bin/env python3
"""Builds the bundled second game, content/arena ("Turret Arena"), on the wave combat kit.

    python3 content/tools/make_arena.py            # writes content/arena/
    python3 content/tools/make_arena.py --check    # exits 1 when the files on disk differ

The arena is a tiled room; the player's turret stands in the middle and must outlast six
rounds. Each round has a preparation stage (supply crates appear on the inner floor), timed
checkpoints that send enemies in from the border band, and round five ends with a boss. The
player spends supplies on turrets for the inner floor and on upgrades, and picks up the crates
and the coins enemies drop. The tables below are the whole design; edit them, run the script,
commit both.
"""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_json import comp, node, write_or_check  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GAME_DIR = os.path.join(ROOT, "content", "arena")

# --- the design -----------------------------------------------------------------------------

# The room: columns and rows of 1 × 1 tiles, its lower-left tile at ROOM_ORIGIN, the enemies'
# band BAND deep. The base stands on the middle tile, at the world origin.
ROOM_COLUMNS, ROOM_ROWS = 17, 13
ROOM_ORIGIN = (-8, -6)
BAND = (3, 3)

BASE = {"health": 20, "supplies": 6, "sight": 5.0, "damage": 1, "shoot_speed": 0.8, "turn": 10}
PLACED_TURRET = {"sight": 4.5, "damage": 1, "shoot_speed": 1.0, "turn": 10}
COSTS = {"turret": 3, "upgrade": 2, "upgrade_damage": 1, "max_level": 3}

# Enemy kinds: health, speed (tiles a second), damage per blow, coins dropped (min, max).
ENEMIES = {
    "Grunt": {"health": 3, "speed": 1.0, "damage": 1, "coins": (0, 1), "sprite": "grunt"},
    "Runner": {"health": 2, "speed": 1.8, "damage": 1, "coins": (0, 1), "sprite": "runner"},
    "Brute": {"health": 45, "speed": 0.6, "damage": 4, "coins": (3, 5), "sprite": "brute"},
}

# Rounds: preparation seconds, supply crates, checkpoints (seconds, seconds between spawns,
# cap, {enemy: weight}), and the boss (template, countdown) when there is one.
ROUNDS = [
    {"prep": 8, "crates": 3, "checkpoints": [(16, 3.0, 5, {"Grunt": 1})]},
    {"prep": 6, "crates": 2, "checkpoints": [(12, 2.5, 4, {"Grunt": 1}), (10, 2.5, 3, {"Runner": 1})]},
    {"prep": 6, "crates": 2, "checkpoints": [(18, 2.0, 8, {"Grunt": 2, "Runner": 1})]},
    {"prep": 6, "crates": 3, "checkpoints": [(20, 1.3, 14, {"Grunt": 1, "Runner": 1})]},
    {"prep": 8, "crates": 3, "checkpoints": [(12, 2.0, 5, {"Grunt": 1, "Runner": 1})], "boss": ("Brute", 5)},
    {"prep": 6, "crates": 2, "checkpoints": [(24, 1.0, 22, {"Grunt": 1, "Runner": 2})]},
]

# Music by round number (from 1) and the light of each round: colour and intensity.
MUSIC = [(1, "calm"), (3, "tense"), (5, "boss")]
LIGHTS = [
    (1, "#FFF4D6FF", 1.0), (2, "#FFE0A8FF", 0.95), (3, "#F9B870FF", 0.85),
    (4, "#E07850FF", 0.75), (5, "#A03030FF", 0.6), (6, "#5060A0FF", 0.5),
]

SOUNDS = {"roundStart": 2.0, "roundEnd": 2.0, "countdown": 0.5, "calm": 60.0, "tense": 60.0, "boss": 60.0,
          "growl": 0.8, "hit": 0.2}
SPRITES = ["floor", "floorCracked", "floorMoss", "base", "turret", "grunt", "runner", "brute", "bullet",
           "crate", "coin", "spark", "puff"]

# --- small builders -------------------------------------------------------------------------


def text_node(name, text="", components=None):
    return node(name, [comp("TextLabel", text=text)] + (components or []), layer="UI")


def button(name, text, target, op):
    return node(name, [comp("ButtonWidget", onClick=[{"target": target, "op": op}])], [text_node("Text", text)],
                layer="UI")


def sprite(name):
    return comp("SpriteRenderer", sprite="sprite:" + name)


# --- the manifest ---------------------------------------------------------------------------


def manifest():
    return {
        "format": "campus-game/1",
        "packageIdentifier": "com.example.arena",
        "version": "1.0.0",
        "scenes": ["scenes/menu.json", "scenes/arena.json"],
        "layers": ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "Enemy"],
        "assets": {
            "sounds": {k: {"length": v} for k, v in SOUNDS.items()},
            "sprites": {k: {"size": [32, 32], "pixelsPerUnit": 32} for k in SPRITES},
            "animators": {
                # The guns fire on the first frame of every play of "shoot" while "firing" holds.
                "gun": {"parameters": {"firing": "bool"},
                        "layers": [{"states": [
                            {"name": "idle", "length": 1.0, "loop": True,
                             "transitions": [{"to": "shoot", "when": "firing"}]},
                            {"name": "shoot", "length": 0.5, "loop": True,
                             "events": [{"time": 0, "function": "Fire"}],
                             "transitions": [{"to": "idle", "when": "firing", "is": False}]}]}]},
                # Enemies rise from the floor, then walk; each swing of "attack" lands a blow.
                "enemy": {"parameters": {"attacking": "bool", "speed": "float"},
                          "layers": [{"states": [
                              {"name": "spawn", "length": 0.6,
                               "events": [{"time": 1, "function": "SpawnComplete"}],
                               "transitions": [{"to": "attack", "when": "attacking"}]},
                              {"name": "walk", "length": 1.0, "loop": True,
                               "events": [{"time": 0.5, "function": "PlaySound"}],
                               "transitions": [{"to": "attack", "when": "attacking"}]},
                              {"name": "attack", "length": 1.0, "loop": True,
                               "events": [{"time": 0.5, "function": "Strike"}],
                               "transitions": [{"to": "walk", "when": "attacking", "is": False}]}]}]},
                # Short effects that remove themselves when they are over.
                "flash": {"layers": [{"states": [
                    {"name": "flash", "length": 0.3, "events": [{"time": 1, "function": "ExecuteDestroy"}]}]}]},
            },
        },
    }


# --- the menu scene -------------------------------------------------------------------------


def menu_scene():
    return {
        "format": "campus-scene/1",
        "name": "menu",
        "nodes": [
            node("Menu", [comp("ArenaMenu", ArenaSceneIndex=1)]),
            node("MainMenu", None, [
                text_node("Title", "Turret Arena"),
                text_node("Tagline", "Hold the middle of the room for six rounds."),
                button("Play", "Play", "/Menu:ArenaMenu", "Play"),
                button("Quit", "Quit", "/Menu:ArenaMenu", "Quit"),
            ], layer="UI"),
        ],
    }


# --- the arena scene ------------------------------------------------------------------------

ENV = "/Floor:Environment"
BASE_REF = "/Base:ArenaBase"


def weighted(table):
    return [{"Template": "/Templates/" + name, "Weight": float(w)} for name, w in table.items()]


def rounds():
    out = []
    for i, r in enumerate(ROUNDS):
        rnd = {
            "HasPreperationTime": True,
            "PreperationTime": r["prep"],
            "SpawnObjectsDuringPreperaionTime": True,
            "NumberOfObjectsToSpawn": r["crates"],
            "PreperationTimeObjects": weighted({"Crate": 1}),
            # Every round is won by clearing the floor (the boss included).
            "RoundProgressType": "EnemiesKilled",
            "Checkpoints": [
                {"CheckpointTime": float(t), "EnemySpawnChance": 1.0, "TimeBetweenEnemySpawns": float(every),
                 "LimitEnemyCount": True, "MaxEnemies": cap, "RoundEnemies": weighted(kinds)}
                for t, every, cap, kinds in r["checkpoints"]],
        }
        if "boss" in r:
            template, countdown = r["boss"]
            rnd.update({"RoundHasBoss": True, "RoundBossTemplate": "/Templates/" + template,
                        "BossCountdown": float(countdown), "OnlySpawnBossWhenAllEnemiesKilled": True})
        out.append(rnd)
    return out


def gun(sight, damage, shoot_speed, turn):
    return comp("MachineGun", ShootSpeed=shoot_speed, TurnSpeed=float(turn), SightRadius=sight,
                ProjectileLauchSpeed=300.0, BulletTemplate="/Templates/Bullet", ProjectileDamage=damage)


def enemy_template(name, e, boss=False):
    lo, hi = e["coins"]
    comps = [
        comp("Rigidbody2D", bodyType="Kinematic", gravityScale=0.0),
        comp("CircleCollider2D", radius=0.35),
        sprite(e["sprite"]),
        comp("SoundEmitter", playOnAwake=False),
        comp("AnimatorHandle", controller="anim:enemy"),
        comp("EnemyHealth", MaxHealth=e["health"], OnHitSounds=["sound:hit"], OnDeadAnimation="/Templates/Puff",
             CollectiblesTemplates=["/Templates/Coin"], MinCollectiblesDropped=lo, MaxCollectiblesDropped=hi),
        comp("EnemyAI", MoveSpeed=e["speed"], AttackDistance=0.9),
        comp("EnemyAttack", Damage=e["damage"]),
        comp("WalkingAnimationController"),
        comp("AnimationAudio", AudioClips=["sound:growl"], PlayChance=0.25),
        comp("RoundBoss") if boss else comp("RoundEnemy"),
    ]
    return node(name, comps, tag="Enemy", layer="Enemy")


def templates():
    children = [
        node("Tile", [sprite("floor")]),
        node("Bullet", [
            comp("Rigidbody2D", mass=0.5, gravityScale=0.0),
            comp("CircleCollider2D", radius=0.15, isTrigger=True),
            sprite("bullet"),
            comp("StandardGunProjectile", MaxTimeAlive=1.2, AnimationOnImpactTemplates=["/Templates/Spark"]),
        ]),
        node("Spark", [sprite("spark"), comp("AnimatorHandle", controller="anim:flash"), comp("Destroy")]),
        node("Puff", [sprite("puff"), comp("AnimatorHandle", controller="anim:flash"), comp("Destroy")]),
        node("Crate", [sprite("crate"), comp("Supply", Amount=2)]),
        node("Coin", [sprite("coin"), comp("Supply", Amount=1)]),
        node("Turret", [
            comp("CircleCollider2D", radius=PLACED_TURRET["sight"], isTrigger=True),
            sprite("turret"),
            comp("AnimatorHandle", controller="anim:gun"),
            gun(PLACED_TURRET["sight"], PLACED_TURRET["damage"], PLACED_TURRET["shoot_speed"], PLACED_TURRET["turn"]),
            comp("ArenaTurret"),
        ], [node("Muzzle", position=(0.5, 0, 0))]),
    ]
    for name, e in ENEMIES.items():
        children.append(enemy_template(name, e, boss=any(r.get("boss", (None,))[0] == name for r in ROUNDS)))
    # Switched off: the templates stand in for assets; their copies are live.
    return node("Templates", None, children, active=False)


def hud():
    return node("HUD", None, [
        text_node("Health"),
        text_node("Supplies"),
        text_node("RoundNumber", "", [comp("ShowTextOnRoundStart", PreRoundNumberText="Round",
                                            PostRoundNumberText="of %d" % len(ROUNDS), ShowForSeconds=3)]),
        text_node("Preparation", "", [comp("PreperationCountdownText", PrePreperationTimeText="Get ready:",
                                            PostPreperationTimeText="s to build")]),
        text_node("RoundTime", "", [comp("RoundCountdownText", PreRoundCountText="Waves for", PostRoundText="more")]),
        text_node("Enemies", "", [comp("EnemiesRemainingText", PreEnemiesText="Enemies:",
                                        PostEnemiesText="on the floor")]),
        text_node("Boss", "", [comp("BossCountdownText", PreBossCountdownTimeText="The Brute comes in",
                                     PostBossCountdownText="s")]),
        text_node("Finished", "", [comp("RoundsFinishedText", TextToShow="All rounds survived!", ShowForSeconds=10)]),
    ], layer="UI")


def result_panel(name, title):
    return node(name, None, [
        text_node("Title", title),
        button("Again", "Play again", BASE_REF, "Restart"),
        button("Menu", "Menu", BASE_REF, "MainMenu"),
    ], active=False, layer="UI")


def arena_scene():
    return {
        "format": "campus-scene/1",
        "name": "arena",
        "nodes": [
            # The floor comes first: it is laid when it starts, before the director starts the
            # rounds and the first preparation asks for supplies on it.
            node("Floor", [comp("Environment", FloorTemplate="/Templates/Tile",
                                FloorSprites=["sprite:floor", "sprite:floorCracked", "sprite:floorMoss"],
                                RoomSize={"x": float(ROOM_ORIGIN[0]), "y": float(ROOM_ORIGIN[1]),
                                          "width": float(ROOM_COLUMNS), "height": float(ROOM_ROWS)},
                                EnemySpawnArea={"X": BAND[0], "Y": BAND[1]})]),
            node("Rounds", [comp("RoundManager", ShowDebugMessages=True, Rounds=rounds()),
                            comp("Director", EnvironmentGenerator=ENV)]),
            node("Enemies", [comp("EnemySpawner", Level=ENV)]),
            node("Supplies", [comp("ObjectSpawner", Level=ENV)]),
            node("Base", [
                comp("CircleCollider2D", radius=BASE["sight"], isTrigger=True),
                sprite("base"),
                comp("AnimatorHandle", controller="anim:gun"),
                gun(BASE["sight"], BASE["damage"], BASE["shoot_speed"], BASE["turn"]),
                comp("ArenaBase", MaxHealth=BASE["health"], Supplies=BASE["supplies"],
                     HealthText="/HUD/Health:TextLabel", SuppliesText="/HUD/Supplies:TextLabel",
                     GameOverPanel="/GameOver", VictoryPanel="/Victory", MenuSceneIndex=0, ArenaSceneIndex=1),
            ], [node("Muzzle", position=(0.5, 0, 0))], position=(0, 0, 0), tag="Turret"),
            node("Builder", [comp("TurretBuilder", Level=ENV, Base=BASE_REF, TurretTemplate="/Templates/Turret",
                                  TurretCost=COSTS["turret"], UpgradeCost=COSTS["upgrade"],
                                  UpgradeDamage=COSTS["upgrade_damage"], MaxLevel=COSTS["max_level"])]),
            templates(),
            hud(),
            node("Audio", None, [
                node("RoundStart", [comp("SoundEmitter", playOnAwake=False),
                                    comp("AudioOnRoundStart", Audio="sound:roundStart")]),
                node("RoundEnd", [comp("SoundEmitter", playOnAwake=False),
                                  comp("AudioOnRoundEnd", Audio="sound:roundEnd")]),
                node("Countdown", [comp("SoundEmitter", playOnAwake=False),
                                   comp("RoundCountdownAudio", Audio="sound:countdown", SecondsLeftToBeginAudio=3)]),
                node("Music", [comp("SoundEmitter", playOnAwake=False),
                               comp("BackgroundAudioChangeOnNewRound",
                                    Audio=[{"RoundNumber": n, "Audio": "sound:" + clip} for n, clip in MUSIC])]),
            ]),
            node("Sun", [comp("Light", color="#FFFFFFFF", intensity=1.0),
                         comp("LightingChangeOnNewRound",
                              Lighting=[{"RoundNumber": n, "LightingColour": c, "LightIntensity": i}
                                        for n, c, i in LIGHTS])]),
            result_panel("GameOver", "The turret has fallen."),
            result_panel("Victory", "Victory! The arena is yours."),
        ],
    }


# --- the demo -------------------------------------------------------------------------------


def demo_script():
    """What `campus play content/arena --demo` types: build early, upgrade, collect, survive."""
    return "\n".join([
        "# The menu of Turret Arena.",
        "look",
        "press play",
        "# Round 1: eight seconds to get ready. Two turrets beside the base, then the crates.",
        "look",
        "build 7 6",
        "build 9 6",
        "pickup all",
        "wait until Enemies:",
        "look",
        "wait until Round 2",
        "pickup all",
        "build 8 8",
        "# Round 2 and on: collect what the enemies drop and strengthen the guns.",
        "wait until Round 3",
        "pickup all",
        "upgrade 7 6",
        "build 8 4",
        "wait until Round 4",
        "pickup all",
        "upgrade 9 6",
        "upgrade 8 8",
        "look",
        "wait until Round 5",
        "pickup all",
        "upgrade 8 4",
        "build 6 6",
        "wait until The Brute comes in",
        "look",
        "wait until Round 6",
        "pickup all",
        "build 10 6",
        "upgrade 7 6",
        "wait until Victory",
        "look",
        "expect field /Base ArenaBase._won == true",
    ]) + "\n"


# --- output ---------------------------------------------------------------------------------


def dump(obj):
    return json.dumps(obj, indent=1) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the files on disk instead of writing")
    ap.add_argument("--out", default=GAME_DIR, help="game folder to write (default content/arena)")
    args = ap.parse_args()
    files = {
        "game.json": dump(manifest()),
        "scenes/menu.json": dump(menu_scene()),
        "scenes/arena.json": dump(arena_scene()),
        "demo.play": demo_script(),
    }
    return write_or_check([(os.path.join(args.out, rel), text) for rel, text in files.items()], args.check)


if __name__ == "__main__":
    sys.exit(main())
