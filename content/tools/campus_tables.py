"""The tables of the bundled game: map, factions, missions, conversations, assets.

make_campus.py turns them into content/campus. Positions are world units (metres): x east,
z north, ground at y = 0.
"""

STORY = (
    "A new student arrives at Hollowbrook Academy. Dana, a senior, shows them around a school split "
    "into factions: Brock's bullies at the gates, the Ravens in the gym, the Gold Blazers in the "
    "library and the dorms, the Circuit Club in the science lab, the Lot Rats in the parking lot and "
    "the Mill Street crew in town. Someone keeps setting them against each other: Vice Principal "
    "Vance wants the school closed so he can sell its land. Mission by mission the new student wins "
    "the factions over, finds the sale contract in Vance's office and beats him at the end of term."
)

LAYERS = ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Player", "Characters",
          "Triggers", "Environment"]

LOADING_DELAY = 2.0
LOADING_TIP = "Tip: step into a glowing mission marker to be offered its mission."
MORE_GAMES_URL = "https://games.example.com/hollowbrook"
VIDEO_CHANNEL_URL = "https://video.example.com/@hollowbrook-games"
SOCIAL_NETWORK_URL = "https://social.example.com/hollowbrookgames"
MICROBLOG_URL = "https://microblog.example.com/hollowbrookgames"
STORE_DETAILS_URL = "https://play.google.com/store/apps/details"

# The faction components (factionScript, guardingSystem) on every AI character and their
# alarms bound to the characters' damage events.
USE_FACTION_SCRIPTS = True

# --- tuning -------------------------------------------------------------------------------------

PLAYER_HEALTH = 100
PLAYER_FIST_DAMAGE = 10
ENEMY_HEALTH = 30
ENEMY_DAMAGE = 4
BYSTANDER_HEALTH = 30
ENEMY_SENSOR_RADIUS = 8
BYSTANDER_SENSOR_RADIUS = 2.5
TRIGGER_SIZE = [6, 4, 6]
DEFAULT_LEVEL_TIME = 100
# 1 / (8 x 10) = 0.0125 s per character: one character a frame at 60 frames a second.
TYPE_SPEED = 8.0

# --- assets -------------------------------------------------------------------------------------

SOUNDS = {
    "music": 120.0, "menuMusic": 90.0, "win": 2.5, "fail": 2.0, "click": 0.15,
    "hit": 0.35, "hit2": 0.4, "hurt": 0.5, "hurt2": 0.6, "alarm": 4.0, "bell": 1.5,
}
SPRITES = {
    "logo": (512, 256), "loadingBackdrop": (1920, 1080), "pauseBackdrop": (1920, 1080),
    "lock": (64, 64), "finger": (96, 96),
    "musicOn": (96, 96), "musicOff": (96, 96), "soundOn": (96, 96), "soundOff": (96, 96),
    "attack": (128, 128), "heavy": (128, 128), "attackArmed": (128, 128), "heavyArmed": (128, 128),
    "autoFireOn": (96, 96), "autoFireOff": (96, 96),
    "missionIcon": (48, 48), "targetIcon": (48, 48), "landmarkIcon": (32, 32),
}
MATERIALS = {
    "grass": "#4F8A3CFF", "asphalt": "#3A3A3CFF", "brick": "#9C4A35FF", "stone": "#B8B2A6FF",
    "glass": "#9CC7E0AA", "wood": "#8A6239FF", "markerGlow": "#FFD23FCC", "beacon": "#3FC8FFCC",
    "floorMark": "#FFFFFF66", "uniform": "#2D3E73FF",
    "hair0": "#2B1B12FF", "hair1": "#C8A165FF", "hair2": "#B03A2EFF", "hair3": "#111111FF",
    "bat": "#A0784AFF", "hockey": "#303030FF", "racket": "#E0E0E0FF", "pipe": "#707A80FF", "sword": "#C0C8D0FF",
}
# The packaged copy of the remote analytics configuration (resource "AnalyticsData").
ANALYTICS_DATA = {"AnalyticsEnabled": True, "DebugMode": False,
                  "AnalyticsIDs": {"FlurryID": "HOLLOWBROOK-ANALYTICS-KEY", "OneSignalID": "hollowbrook-push-id"}}
MIXERS = {"master": {"vM": 0, "vFX": 0}, "character": {"Master": 5}}


def _anim(extra_states=()):
    states = [("idle", 2.0, True), ("walk", 1.0, True), ("run", 0.7, True), ("attack", 0.6, False),
              ("heavy", 0.9, False), ("hit", 0.4, False), ("block", 0.5, False), ("die", 1.2, False)]
    states += list(extra_states)
    return {
        "parameters": {"walk": "bool", "speed": "float", "attack": "trigger", "heavy": "trigger",
                       "hit": "trigger", "dead": "bool", "Talk": "int"},
        "layers": [{"states": [{"name": n, "length": l, "loop": lp} for n, l, lp in states]}],
    }


ANIMATORS = {
    "player": _anim([("jump", 0.6, False), ("sit", 1.0, True)]),
    # The foot race's rival: "state" 0 standing, 1 walking, 2 running.
    "runner": {"parameters": {"state": "int"},
               "layers": [{"states": [{"name": "idle", "length": 2.0, "loop": True},
                                      {"name": "walk", "length": 1.0, "loop": True},
                                      {"name": "run", "length": 0.7, "loop": True}]}]},
    "student": _anim([("talk1", 1.5, False), ("talk2", 1.5, False), ("talk3", 1.5, False), ("greet", 1.0, False)]),
}
WEAPON_MODELS = [("Bat", "bat"), ("HockeyStick", "hockey"), ("Racket", "racket"), ("Pipe", "pipe"), ("Sword", "sword")]

# --- the map ------------------------------------------------------------------------------------

LANDMARKS = [
    ("North Gate", [0, 0, 60], "the main gate; Brock's bullies hang around it"),
    ("The Quad", [0, 0, 0], "the lawn at the heart of the campus"),
    ("Library", [-40, 0, 15], "reading halls; Gold Blazers territory"),
    ("Gym", [40, 0, 15], "gym, locker rooms and the running track; the Ravens"),
    ("Dorms", [-45, 0, -30], "student housing; Gold Blazers upstairs"),
    ("Cafeteria", [30, 0, -16], "lunch hall"),
    ("Parking Lot", [62, 0, -42], "the Lot Rats' turf"),
    ("Science Lab", [-15, 0, -36], "the Circuit Club's workshop"),
    ("Principal's Office", [0, 0, 27], "the admin building; Vice Principal Vance's office"),
    ("Mill Street", [0, 0, 100], "the town's main road, outside North Gate"),
    ("Market Square", [35, 0, 126], "the town square; the Mill Street crew"),
]
START_LOCATIONS = [("Bus Stop", [0, 0, 75], 180)]

BUILDINGS = [
    ("GateArch", [0, 0, 61], [8, 5, 1]),
    ("FenceWest", [-32, 0, 61.5], [56, 2, 0.3]), ("FenceEast", [32, 0, 61.5], [56, 2, 0.3]),
    ("AdminBuilding", [0, 0, 42], [18, 10, 8]), ("LibraryHall", [-56, 0, 20], [16, 12, 14]),
    ("GymHall", [60, 0, 22], [18, 10, 16]), ("Track", [46, 0, 42], [30, 0.1, 14]),
    ("DormBlock", [-62, 0, -40], [14, 14, 12]), ("CafeteriaHall", [30, 0, -34], [16, 6, 12]),
    ("LabBuilding", [-5, 0, -46], [14, 8, 10]), ("ParkingLot", [65, 0, -48], [28, 0.1, 20]),
    ("MillStreetRoad", [0, 0, 105], [12, 0.1, 60]), ("HardwareStore", [-14, 0, 111], [8, 6, 8]),
    ("MarketStalls", [36, 0, 136], [20, 3, 10]),
]
BUILDING_MATERIAL = {"Track": "asphalt", "ParkingLot": "asphalt", "MillStreetRoad": "asphalt",
                     "FenceWest": "wood", "FenceEast": "wood", "MarketStalls": "wood", "AdminBuilding": "stone", "LabBuilding": "glass"}

# Walked through or over, not round: the gate's arch and the flat surfaces. Every other building is
# a solid collider that characters stop at and the navigation mesh leads round.
WALK_THROUGH = {"GateArch", "Track", "ParkingLot", "MillStreetRoad"}
# The navigation mesh: the ground the campus is walked on and the size of the walkers it is made
# for (the characters' capsules are 0.3 m in radius).
NAV_GROUND = [260, 300]
NAV_CELL = 0.5
# Nothing a walk leads to (places, markers, mission volumes, characters, patrol points) stands
# closer than this to a solid building.
BUILDING_CLEARANCE = 1.0

MENU_SHOTS = [([0, 12, 90], [15, 180, 0]), ([-30, 8, 0], [10, 90, 0]), ([40, 6, -10], [10, -60, 0])]

# --- factions -----------------------------------------------------------------------------------

FACTION_ORDER = ["bullies", "ravens", "blazers", "circuit", "lotrats", "millstreet", "security", "vance"]
FACTIONS = {
    "bullies": {"title": "Brock's bullies", "where": "North Gate", "speakers": "Brock (`bully1`), Dutch (`bully2`), Rae (`bullyGirl`)",
                "team": ("bullies", "male"), "node": "Bullies"},
    "ravens": {"title": "The Ravens (sports team)", "where": "Gym", "speakers": "Tank (`sportsMale`), Jordan (`sportsFemale`)",
               "team": ("jockeys", "male"), "node": "Ravens"},
    "blazers": {"title": "The Gold Blazers (preps)", "where": "Library, Dorms", "speakers": "Preston (`preppiesMale`), Celeste (`preppiesFemale`)",
                "team": ("preppies", "male"), "node": "GoldBlazers"},
    "circuit": {"title": "The Circuit Club", "where": "Science Lab", "speakers": "Milo (`nerd1`)",
                "team": ("nerds", "male"), "node": "CircuitClub"},
    "lotrats": {"title": "The Lot Rats", "where": "Parking Lot", "speakers": "none",
                "team": ("bullies", "male"), "node": "LotRats"},
    "millstreet": {"title": "The Mill Street crew", "where": "Mill Street, Market Square", "speakers": "none (Ivy, `char1_female`, knows them)",
                   "team": ("villain", "male"), "node": "MillStreetCrew"},
    "security": {"title": "Campus Security", "where": "the Quad and the admin building", "speakers": "Campus Security (`guard`)",
                 "team": ("guards", "male"), "node": "Security"},
    "vance": {"title": "Vice Principal Vance (the villain)", "where": "Principal's Office", "speakers": "Vance (`villain`)",
              "team": ("villain", "male"), "node": "Vance"},
}

# Patrol routes: a waypoint is a position, or {"at": position, "subs": [positions]} for a
# waypoint with sub-points visited in order after it. Walkers go round and back to the first
# waypoint; every leg keeps ROUTE_CLEARANCE from the mission markers, stage volumes and enemies.
ROUTE_CLEARANCE = 5.0
ROUTES = {
    "GateFence": [[-26, 0, 56], [-12, 0, 56]],
    "GymTrack": [[36, 0, 36], [56, 0, 36], [56, 0, 48], [36, 0, 48]],
    "LibraryPorch": [[-52, 0, 0], [-32, 0, 0]],
    "DormYard": [[-58, 0, -24], [-36, 0, -22]],
    "LabYard": [[-26, 0, -56], [-6, 0, -56]],
    "LotRows": [[54, 0, -60], [78, 0, -60]],
    "TownLoop": [[18, 0, 116], [50, 0, 116]],
    "QuadLoop": [{"at": [-22, 0, -18], "subs": [[-22, 0, 0]]}, [-22, 0, 18]],
}

# Bystanders by faction: (node name, position, route, gender or None for the faction's default).
BYSTANDERS = {
    "bullies": [("GateBullyA", [-26, 0, 56], "GateFence", None), ("GateBullyB", [-12, 0, 56], "GateFence", "female")],
    "ravens": [("RavenRunnerA", [36, 0, 36], "GymTrack", None), ("RavenRunnerB", [56, 0, 48], "GymTrack", "female")],
    "blazers": [("BlazerReader", [-52, 0, 0], "LibraryPorch", "female"), ("BlazerPrefect", [-58, 0, -24], "DormYard", None)],
    "circuit": [("CircuitTinkerer", [-26, 0, -56], "LabYard", None)],
    "lotrats": [("LotRatLookout", [54, 0, -60], "LotRows", None)],
    "millstreet": [("CrewLoiterer", [18, 0, 116], "TownLoop", None)],
    "security": [("GuardNorth", [-22, 0, 18], "QuadLoop", None), ("GuardSouth", [-22, 0, -18], "QuadLoop", "female")],
}

# --- races -------------------------------------------------------------------------------------

# The foot race of mission 8 (humanRaceController on /World/FootRace): Jordan starts beside the
# starting line and steps up to it in the introduction; the player's five checkpoints (tagged
# "trigger3") go round the gym, and Jordan's waypoints follow the same course RIVAL_STEP metres
# apart (more than twice the 1.5 m at which she heads for the next one, so she never skips one).
FOOT_RACE_PATH = "/World/FootRace:humanRaceController"
FOOT_RACE = {
    "rival": ("Jordan", [64, 0, 57.5], 270),
    "dest1": [63.5, 0, 57.5],
    "checkpoints": [[26, 0, 57], [24, 0, 32], [26, 0, 6], [74, 0, 8], [74, 0, 48]],
    "checkpointSize": [5, 4, 5],
    "rivalStep": 3.2,
    "rivalSpeed": 0.1,
}

# The car race of mission 12: a lap of the campus roads, anticlockwise from the grid on the east
# road beside the parking lot. The checkpoints are the children of the ranking, in the order
# they must be passed; the last one is the finish line behind the grid, so a lap is one pass of
# each and the race is over at the eighth pass (finshLineIndex 7). The rivals drive the track
# (the checkpoints plus the south-east corner) for one lap and stop; the player starts last.
CAR_RACE_FLOW_PATH = "/World/CarRaceFlow:carRaceMissionFlowScript"
CAR_RACE = {
    "checkpoints": [[88, 0, 8], [88, 0, 56], [51, 0, 56], [14, 0, 56], [14, 0, -6], [14, 0, -68],
                    [51, 0, -68], [88, 0, -46]],
    "checkpointSize": [14, 6, 14],
    "track": [[88, 0, 8], [88, 0, 56], [51, 0, 56], [14, 0, 56], [14, 0, -6], [14, 0, -68],
              [51, 0, -68], [88, 0, -68], [88, 0, -46]],
    "player": ("Van", [88, 1, -35]),
    # name, grid place, top speed (m/s)
    "rivals": [("RatRocket", [85, 1, -25], 12.0), ("RatBanger", [91, 1, -25], 11.0), ("RatJunker", [85, 1, -31], 10.0)],
    "playerTopSpeed": 22.0,
}

# --- missions -----------------------------------------------------------------------------------
# Stage kinds: "trigger" (reach a volume; names starting "zee" get the beacon and the map icon,
# others are plain), "kill" (the enemies are the stage controller's own children, enemyCount),
# "wave" (a named group of enemies, enemyCountInTransformOpt; "hidden" groups appear when the
# stage begins), "none" (ends through its starters), "race" (ends when the race ends the
# mission: "race" is "foot" or "car", see the races above). Enemies: (name, position, faction[, health
# [, facing]]); they stand still until their stage begins, then attack ("aggressive" groups
# attack on sight from the start). "talk": reaching the trigger plays the mission's next
# conversation. Starters: ("timer",) starts the mission's countdown of "timer" seconds,
# ("stopTimer",) stops it, ("finish",) passes the mission at once, ("call", TARGET, OP[, ARG])
# calls a named operation.

MISSIONS = [
    {"title": "First Day", "reward": 100, "marker": ("Bus Stop", [0, 0, 75]),
     "description": "Two of Brock's bullies block North Gate and charge new students a toll. Walk in anyway.",
     "tutorial": True,
     "objective": "Get past the bullies at North Gate.",
     # The tutorial (campus_scripted.py) leads from the bus stop through its spots to the gate;
     # the two bullies there are its training targets.
     "stages": [
         {"kind": "wave", "group": "Targets", "tag": "EnemyM",
          "goal": "follow Dana's lessons, then beat the two bullies at North Gate",
          "enemies": [("Dutch", [-0.8, 0, 62.5], "bullies"), ("GateBully", [0.8, 0, 62.5], "bullies")]},
     ]},
    {"title": "Lunch Line", "reward": 150, "marker": ("Cafeteria", [30, 0, -12]),
     "description": "The Lot Rats are taking trays off the freshmen in the cafeteria. Stop all three.",
     "objective": "Stop the three Lot Rats in the cafeteria.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeLunchLine", "at": [30, 0, -22], "talk": True,
          "sign": "The lunch line.", "goal": "go to the lunch line"},
         {"kind": "kill", "goal": "stop the three Lot Rats",
          "enemies": [("RatTrays", [29, 0, -24.5], "lotrats"), ("RatCash", [31, 0, -24.5], "lotrats"),
                      ("RatLookout", [30, 0, -25.5], "lotrats")]},
     ]},
    {"title": "Overdue", "reward": 200, "marker": ("Science Lab", [-15, 0, -32]), "timer": 60,
     "description": "Milo left his notebook in the library and it closes in one minute. Get it before the doors lock and bring it back to the lab.",
     "objective": "Reach the library before it closes and bring Milo's notebook back.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeLibraryDoor", "at": [-40, 0, 12], "starters": [("timer",)],
          "sign": "Library door: closes soon!", "goal": "reach the library before it closes"},
         {"kind": "trigger", "trigger": "NotebookShelf", "at": [-44, 0, 18], "size": [3, 4, 3],
          "sign": "Reading room shelf: a notebook with a circuit sticker.", "goal": "find Milo's notebook on the shelf"},
         {"kind": "trigger", "trigger": "zeeMiloDesk", "at": [-15, 0, -40], "starters": [("stopTimer",)],
          "sign": "Milo's desk.", "goal": "bring the notebook back to Milo at the Science Lab"},
     ]},
    {"title": "Locker Room Rules", "reward": 250, "marker": ("Gym", [40, 0, 8]),
     "description": "Someone told the Ravens the Circuit Club ratted them out. Three of them are waiting in the locker room.",
     "objective": "Beat the three Ravens in the locker room.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeLockerRoom", "at": [44, 0, 18], "talk": True,
          "sign": "Locker room.", "goal": "go into the gym's locker room"},
         {"kind": "kill", "goal": "beat the three Ravens",
          "enemies": [("RavenTank", [43, 0, 20], "ravens", 36), ("RavenLineman", [45, 0, 20], "ravens"),
                      ("RavenStriker", [44, 0, 21], "ravens")]},
     ]},
    {"title": "Lights Out", "reward": 300, "marker": ("The Quad", [-6, 0, 4]),
     "description": "The dorms went dark and the Gold Blazers blame the Ravens. Check the dorms, then the breaker on the dorm roof.",
     "objective": "Reach the dorms, then the breaker on the dorm roof.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeDorms", "at": [-45, 0, -30], "talk": True,
          "sign": "Dorm entrance, lights out.", "goal": "reach the dorms"},
         {"kind": "trigger", "trigger": "zeeDormRoof", "at": [-52, 0, -42], "size": [4, 4, 4], "talk": True,
          "sign": "Dorm roof: the breaker box.", "goal": "climb the fire escape to the dorm roof"},
     ]},
    {"title": "Parking Lot Brawl", "reward": 400, "marker": ("Parking Lot", [54, 0, -34]),
     "description": "Rae wants her crew's bikes back from the Lot Rats. Beat the four Rats in the parking lot.",
     "objective": "Beat the four Lot Rats in the parking lot.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeRatVan", "at": [66, 0, -46], "talk": True,
          "sign": "A rusty van.", "goal": "find the Lot Rats' van"},
         {"kind": "kill", "goal": "beat the four Lot Rats",
          "enemies": [("RatBoss", [65, 0, -48.5], "lotrats", 36), ("RatWrench", [67, 0, -48.5], "lotrats"),
                      ("RatChain", [64, 0, -47.5], "lotrats"), ("RatHood", [68, 0, -47.5], "lotrats")]},
     ]},
    {"title": "Circuit Breaker", "reward": 500, "marker": ("Library", [-40, 0, 6]),
     "description": "Walk Milo back to the lab; Brock's crew has heard he is a snitch. Keep him safe from the three bullies on the way.",
     "objective": "Walk Milo to the Science Lab and keep him safe from Brock's crew.",
     # The escort (campus_scripted.py): Milo appears when the mission is accepted and sets off
     # once the path is reached; the three bullies wake at their spawn points on his way.
     "escort": {"friend": ("Milo", [-37, 0, -6], 60), "speed": 1.2,
                "route": [[-28, 0, -18], [-20, 0, -28], [-15, 0, -38]]},
     "stages": [
         {"kind": "trigger", "trigger": "zeeLabPath", "at": [-33, 0, -10], "size": [4, 4, 4], "talk": True,
          "sign": "The path to the Science Lab.", "goal": "walk out onto the path to the lab with Milo"},
         {"kind": "escort", "faction": "bullies", "goal": "keep Milo safe: beat the three bullies",
          "enemies": [("LabBullyDutch", [-20, 0, -31]), ("LabBullyKnox", [-18, 0, -32]),
                      ("LabBullyRook", [-22, 0, -33])]},
     ]},
    {"title": "Bell to Bell", "reward": 600, "marker": ("Gym", [46, 0, 54]),
     "description": "Jordan, the Ravens' fastest, races you round the gym: five checkpoints, and she gets faster with every stride.",
     "objective": "Beat Jordan round the gym: reach all five checkpoints before she finishes her lap.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeStartLine", "at": [62, 0, 54], "talk": True,
          "sign": "Starting line.", "goal": "walk up to the starting line beside Jordan",
          "starters": [("call", FOOT_RACE_PATH, "init_start"), ("call", FOOT_RACE_PATH, "firstStep")]},
         {"kind": "race", "race": "foot", "goal": "run the five checkpoints before Jordan finishes her lap",
          "starters": [("call", FOOT_RACE_PATH, "secondStep")]},
     ]},
    {"title": "Mill Street Errand", "reward": 700, "marker": ("North Gate", [6, 0, 68]),
     "description": "Pick up a parcel for the front office from the hardware store on Mill Street and take the back way to Market Square.",
     "objective": "Collect the parcel on Mill Street and take it to Market Square.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeMillStreet", "at": [0, 0, 100],
          "sign": "Mill Street.", "goal": "walk down to Mill Street"},
         {"kind": "trigger", "trigger": "HardwareCounter", "at": [-12, 0, 104], "size": [3, 4, 3], "talk": True,
          "sign": "Hardware store counter.", "goal": "collect the parcel at the hardware store"},
         {"kind": "trigger", "trigger": "BackAlley", "at": [-8, 0, 116], "size": [4, 4, 4],
          "sign": "The back alley.", "goal": "take the back alley"},
         {"kind": "trigger", "trigger": "zeeMarketSquare", "at": [35, 0, 128], "talk": True,
          "sign": "Market Square.", "goal": "deliver the parcel at Market Square"},
     ]},
    {"title": "Blazer Gala", "reward": 800, "marker": ("Dorms", [-36, 0, -30]),
     "description": "Preston's own security turned on the Gold Blazers at their gala in the library hall. Beat all four.",
     "objective": "Beat the four guards at the Gold Blazers' gala.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeGalaHall", "at": [-44, 0, 22], "talk": True,
          "sign": "The gala hall.", "goal": "go to the gala in the library hall"},
         {"kind": "kill", "goal": "beat the four hired guards",
          "enemies": [("GalaGuardA", [-45, 0, 24.5], "blazers"), ("GalaGuardB", [-43, 0, 24.5], "blazers"),
                      ("GalaGuardC", [-46, 0, 23], "blazers"), ("GalaGuardD", [-42, 0, 23], "blazers")]},
     ]},
    {"title": "Town and Gown", "reward": 900, "marker": ("Mill Street", [8, 0, 96]),
     "description": "Vance paid the Mill Street crew to scare the town off the school. Beat five of them in Market Square.",
     "objective": "Beat five of the Mill Street crew in Market Square.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeSquareStand", "at": [35, 0, 124], "talk": True,
          "sign": "Market Square.", "goal": "face the crew in Market Square"},
         {"kind": "kill", "goal": "beat five of the Mill Street crew",
          "enemies": [("CrewBoss", [35, 0, 126.5], "millstreet", 40), ("CrewA", [33, 0, 126], "millstreet"),
                      ("CrewB", [37, 0, 126], "millstreet"), ("CrewC", [34, 0, 127.5], "millstreet"),
                      ("CrewD", [36, 0, 127.5], "millstreet")]},
     ]},
    {"title": "Night Drive", "reward": 1000, "marker": ("Parking Lot", [72, 0, -36]),
     "description": "The Lot Rats bet Rae's crew their van against one lap of the campus roads. Take the wheel and beat their three cars.",
     "objective": "Win the Lot Rats' race: one lap of the campus roads against three cars.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeRaceVan", "at": [80, 0, -28], "talk": True,
          "sign": "Rae's van, at the start line.", "goal": "get in Rae's van at the start line"},
         {"kind": "race", "race": "car", "goal": "win the race: one lap, through every checkpoint",
          "starters": [("call", CAR_RACE_FLOW_PATH, "carScene"), ("call", CAR_RACE_FLOW_PATH, "RaceObject", True)]},
     ]},
    {"title": "Quad Standoff", "reward": 1100, "marker": ("The Quad", [2, 0, -10]),
     "description": "The Ravens and the Gold Blazers got the same forged note and meet in the Quad. Break up the fight: six of them.",
     "objective": "Break up the standoff in the Quad: six fighters in two waves.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeQuadCenter", "at": [10, 0, -4], "talk": True,
          "sign": "The east lawn of the Quad.", "goal": "step between the Ravens and the Gold Blazers"},
         {"kind": "wave", "group": "Ravens", "goal": "beat the three Ravens",
          "enemies": [("QuadRavenA", [9, 0, -1.5], "ravens"), ("QuadRavenB", [11, 0, -1.5], "ravens"),
                      ("QuadRavenC", [10, 0, -0.5], "ravens")]},
         {"kind": "wave", "group": "Blazers", "hidden": True, "aggressive": True, "goal": "beat the three Gold Blazers",
          "enemies": [("QuadBlazerA", [9, 0, -7.5], "blazers", 30, 0), ("QuadBlazerB", [11, 0, -7.5], "blazers", 30, 0),
                      ("QuadBlazerC", [10, 0, -8.5], "blazers", 30, 0)]},
     ]},
    {"title": "The Vice Principal's Office", "reward": 1300, "marker": ("Principal's Office", [0, 0, 24]),
     "description": "The office cameras loop at nine. Get into Vance's office and find the land sale files.",
     "objective": "Get into Vance's office and find the files.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeOfficeDoor", "at": [0, 0, 31], "size": [4, 4, 4], "talk": True,
          "sign": "Vice Principal Vance's door.", "goal": "get into Vance's office"},
         {"kind": "trigger", "trigger": "FilingCabinet", "at": [3, 0, 35], "size": [2, 4, 2], "talk": True,
          "sign": "A locked filing cabinet.", "goal": "search the filing cabinet"},
     ]},
    {"title": "Top of the Class", "reward": 1500, "marker": ("The Quad", [0, 0, 8]),
     "description": "The whole school is watching. Beat Vance's hired muscle, then Vance himself.",
     "objective": "Beat Vance's hired muscle and then Vance.",
     "stages": [
         {"kind": "trigger", "trigger": "zeeAssembly", "at": [0, 0, 12],
          "sign": "The assembly stage.", "goal": "walk onto the assembly stage"},
         {"kind": "wave", "group": "Muscle", "goal": "beat Vance's hired muscle",
          "enemies": [("MuscleA", [-1, 0, 14.5], "millstreet", 36), ("MuscleB", [1, 0, 14.5], "millstreet", 36),
                      ("MuscleC", [-1.5, 0, 13], "millstreet", 36), ("MuscleD", [1.5, 0, 13], "millstreet", 36)]},
         {"kind": "wave", "group": "Vance", "hidden": True, "aggressive": True, "goal": "beat Vice Principal Vance",
          "enemies": [("ViceprincipalVance", [0, 0, 14.5], "vance", 60)]},
     ]},
]

# --- dialogue -----------------------------------------------------------------------------------

# characterList: entry i is the speaker whose playerE value is i (entry 0 is never shown).
SPEAKER_NAMES = ["", "You", "Milo", "Brock", "Dutch", "Rae", "Celeste", "Preston", "Jordan", "Tank",
                 "Vice Principal Vance", "Campus Security", "Notice", "Dana", "Ivy"]

SMALL_TALK_QUESTIONS = ["How are you?", "What's new around here?", "Seen Vice Principal Vance?"]
SMALL_TALK = [
    ("Friendly", ["Not bad, thanks for asking!", "The factions are at it again.", "He was in the office all night."]),
    ("Grumpy", ["Busy. Go away.", "Nothing you need to know.", "Don't say that name here."]),
    ("Gossip", ["Great, did you hear about the gala?", "Somebody is forging notes between the clubs.",
                "He keeps meeting men in suits by the gate."]),
]

# Conversations of missions 1 to 14: each mission's list of chunks, played in order: the first
# when the mission is accepted, the next ones at the triggers marked "talk". Timed missions keep
# to one chunk, so a retry after the countdown ran out opens without a stale conversation.
CONVERSATIONS = {
    # The tutorial: one conversation at the start, one at each of its first two spots, one for
    # each of the finger's first six steps, and the bullies' taunt at the map spot.
    1: [
        [("seniorGirl1", "Welcome to Hollowbrook Academy! I'm Dana, a senior. I'll show you around."),
         ("seniorGirl1", "Meet me at the bus shelter, the glowing spot.")],
        [("seniorGirl1", "You walk with the stick on the left. Good!"),
         ("player", "Is it always this loud?"),
         ("seniorGirl1", "Only at the gate. Brock's bullies charge new kids a toll. Come on.")],
        [("seniorGirl1", "From here you can see the whole gate. Drag on the right to look around.")],
        [("seniorGirl1", "Before you meet them, some practice. Press Attack.")],
        [("seniorGirl1", "A heavy attack: slower, but it hurts.")],
        [("seniorGirl1", "Jump!")],
        [("seniorGirl1", "Sprint to close the distance.")],
        [("seniorGirl1", "Block, and their punches glance off.")],
        [("seniorGirl1", "Lock on: today only the bullies at the gate count. Your map shows where they are.")],
        [("bully2", "Toll's five bucks, new kid. Brock's orders."),
         ("player", "I'm not paying to go to school."),
         ("bully1", "Then Dutch collects the hard way. Get 'em!")],
    ],
    2: [
        [("seniorGirl1", "You made it in! Now the Lot Rats are cutting the lunch line."),
         ("seniorGirl1", "Three of them take trays off the freshmen. Can you stop them?"),
         ("player", "Save me a seat.")],
        [("info", "A tray clatters to the floor. Three Lot Rats turn around."),
         ("player", "Lunch is over, guys.")],
    ],
    3: [
        [("nerd1", "Hey! I'm Milo, Circuit Club. I left my notebook in the library."),
         ("nerd1", "It closes in one minute, and everything left behind is thrown out."),
         ("nerd1", "Everything I found out about Vance is in that notebook!"),
         ("player", "Library, shelf, back to your desk. Start the clock.")],
    ],
    4: [
        [("nerd1", "You saved my notebook. Look: 'V. - Ravens - tell them the nerds talked.'"),
         ("nerd1", "Now the Ravens are waiting for us in the locker room."),
         ("player", "Then I'll talk to them first.")],
        [("sportsMale", "Tank, Ravens captain. Locker room's for the team, new kid."),
         ("sportsFemale", "Tank, maybe we should listen to..."),
         ("sportsMale", "Later, Jordan. Ravens, get 'em!")],
    ],
    5: [
        [("seniorGirl1", "The dorms lost power and the Gold Blazers blame the Ravens."),
         ("seniorGirl1", "Check the dorms, then the breaker on the roof.")],
        [("preppiesFemale", "Celeste, dorm council. If the jocks did this, they will pay."),
         ("player", "Let me look at the breaker before anyone pays.")],
        [("player", "The breaker was switched off by hand, with a staff key."),
         ("seniorGirl1", "Only the front office has staff keys..."),
         ("preppiesFemale", "So it wasn't the Ravens. I'll tell Preston.")],
    ],
    6: [
        [("bullyGirl", "I'm Rae, Brock's crew. The Lot Rats stole our bikes."),
         ("bullyGirl", "Brock won't ask you for help. I will. Four of them, in the lot.")],
        [("info", "Four Lot Rats lean on a rusty van. One is counting a fat envelope of cash."),
         ("player", "Who is paying you to stir things up?")],
    ],
    7: [
        [("nerd1", "Brock's crew thinks I'm a snitch. Walk me back to the lab?"),
         ("player", "Stay close, Milo.")],
        [("bully2", "Brock got a note: the nerds snitched. Nothing personal."),
         ("nerd1", "We never snitched on anybody!"),
         ("player", "Someone is writing those notes. Stand behind me.")],
    ],
    8: [
        [("sportsFemale", "Jordan, Ravens. Tank owes you one, and the team wants to see you run."),
         ("sportsFemale", "Five checkpoints round the gym. Beat me to the last one and you're in."),
         ("player", "See you at the starting line.")],
        [("sportsFemale", "I start slow and finish fast. Don't stop to look back."),
         ("info", "On your marks... set... GO!")],
    ],
    9: [
        [("seniorGirl1", "The front office wants a parcel from the hardware store on Mill Street."),
         ("seniorGirl1", "An odd errand for a student. Keep your eyes open.")],
        [("char1_female", "I'm Ivy, I run the counter. A parcel for Hollowbrook? Vance ordered it."),
         ("char1_female", "New locks for every building. And a sign that says SOLD."),
         ("player", "Sold? The school?")],
        [("char1_female", "The Mill Street crew works for whoever pays. Lately that's Vance."),
         ("player", "Then Vance is buying a war. Not if I can help it.")],
    ],
    10: [
        [("preppiesMale", "Preston, Gold Blazers. Someone leaked our gala list to the Ravens."),
         ("preppiesMale", "And the guards I hired turned on us. They answer to Vance now.")],
        [("preppiesFemale", "Preston, your guards have front office badges!"),
         ("player", "Then they aren't yours anymore.")],
    ],
    11: [
        [("char1_female", "The Mill Street crew is gathering in Market Square, paid to scare the town."),
         ("char1_female", "The town and the school could use a friend right now.")],
        [("info", "The crew spreads out across the square."),
         ("player", "Hollowbrook says hi.")],
    ],
    12: [
        [("bullyGirl", "The Lot Rats bet their van against ours. One lap of the campus roads, three of their cars."),
         ("bullyGirl", "Our van is at the start line. Win it back for us.")],
        [("bullyGirl", "Through every checkpoint, in order. They start ahead of you."),
         ("player", "Hold on to something.")],
    ],
    13: [
        [("seniorGirl1", "The Ravens and the Gold Blazers are facing off in the Quad."),
         ("seniorGirl1", "Both got a note. Same handwriting as Milo's notebook.")],
        [("sportsMale", "The Blazers started it!"),
         ("preppiesMale", "Your team ruined our gala!"),
         ("player", "Vance played you both. Stop it, or I'll stop you.")],
    ],
    14: [
        [("nerd1", "The office cameras loop at nine. That's your window."),
         ("nerd1", "Everyone's with us now: Ravens, Blazers, even Brock. Find the files.")],
        [("guard", "Campus Security. The office is closed..."),
         ("guard", "...but I never liked Vance. You have five minutes.")],
        [("player", "Here it is: a sale contract for the school grounds, signed by Vance."),
         ("villain", "Put that down. Nobody believes a student."),
         ("player", "Everybody will. The whole school is waiting in the Quad.")],
    ],
}

README_PLAYING = [
    "`look` lists what is on screen: texts and buttons with their paths. The current mission's marker",
    "shows a sign (\"Mission 2: Lunch Line (Cafeteria). Step in to start.\"), a stage's volume shows one",
    "while it is the goal, and `/Canvas/Goal` always says what to do next.",
    "`enter PATH` walks into a marker or a stage volume; `press PATH` presses a button (every button's",
    "first child is its label). Fights: stand next to the enemies (the stage volume is next to them),",
    "press `/Canvas/Controls/Attack` every 0.6 s; enemies close in once the fight begins.",
    "A fresh game: loading screen, `press /Menu/Main/Play`, Dana talks (`press /Canvas/DialogueBox/Next`",
    "per line), `enter /World/Missions/Triggers/M01/zeeNorthGate`, the bullies talk, then three attacks;",
    "`press /Canvas/Panels/MissionComplete/Continue` arms mission 2 at `/World/Missions/Markers/M02`.",
    "The scenarios in `tests/scenarios/campus/` play missions 1 to 15 this way.",
]

README_PATHS = [
    "`/Flow` (`mainSceneFlow`): chooses menu or world; `/Flow/LoadingPanel` is the loading panel.",
    "`/Catalogue` (`missionDescriptions`): titles, descriptions and rewards of the 15 missions.",
    "`/Menu/Main` (`mainMenu`) with Play, Missions, Settings (erase all progress), Exit; `/Menu/Missions` (`missionSelection_UI`).",
    "`/World/Systems/LevelController` (`gameController`, level table) and its `Countdown` (`timeController`).",
    "`/World/Systems/Dialogue` (`dialouges_script`); the conversations are on `/World/Story/M01` to `M14`.",
    "`/World/PlayerRig` (`playerGameManager`) and the player `/World/PlayerRig/Player`.",
    "`/World/Missions/Markers/Mnn` (`missionSelect` children, tag `mission`), `/World/Missions/Stages/Mnn` "
    "(`levelTransitions` under `level_completer_multi`, its enemies as children), `/World/Missions/Triggers/Mnn/...` "
    "(stage volumes, tag `trigger`).",
    "`/World/People/<faction>` bystanders on the routes of `/World/Routes`.",
    "`/Canvas` (`gameUIController`): `Controls` (Attack, Heavy attack, Jump, Lock on, Map), `PauseButton`, `Goal`, "
    "`MissionOffer` (Accept, Not now), `Panels/MissionComplete` (Continue), `Panels/MissionFailed` (Continue, Main menu), "
    "`DialogueBox` (Next), `FailedPanel` (Try again), `PausePanel` (`ui_new_pause`).",
]

# --- the economy: inventory, sports shop, customization, daily bonus, profile ----------------------

# Inventory weapon boxes (weapon number = box + 1; 2 to 6 are the WEAPON_MODELS): name, price,
# damage / speed / reach out of 10, description.
INVENTORY_WEAPONS = [
    ("Gloves", 50, 3, 9, 2, "Padded gloves: quick jabs, light hits."),
    ("Bat", 100, 5, 6, 5, "A dented baseball bat from the gym store."),
    ("Hockey stick", 250, 5, 5, 8, "Long reach, a sweeping swing."),
    ("Racket", 400, 4, 8, 6, "Light and fast; the tennis club will miss it."),
    ("Pipe", 600, 8, 3, 5, "A heavy pipe from the Science Lab scrap pile."),
    ("Sword", 900, 9, 5, 7, "The fencing club's prize sabre."),
]
# Inventory item boxes (item number = box + 1; items 1 and 2 are the energy drinks): name, price,
# "single" (switched in use) or "multiple" (counted), description.
INVENTORY_ITEMS = [
    ("Energy drink", 30, "multiple", "Drink it to regain 50 health (not at 150 or more)."),
    ("Big energy drink", 60, "multiple", "Drink it to regain 100 health (not at 150 or more)."),
    ("Sunglasses", 150, "single", "Shades for the whole campus to see."),
]
# The sports shop's weapon carousel at the Gym: name, price, damage and stamina cost (0 to 5).
SPORTS_SHOP_LANDMARK = "Gym"
SPORTS_SHOP_POSITION = [34, 0, 8]
SPORTS_SHOP = [
    ("Training grip", 0, 4, 1),
    ("Power grip", 150, 5, 2),
    ("Featherweight grip", 500, 3, 0),
    ("Champion grip", 1200, 5, 1),
]
# Customization: three characters and eleven hair styles, 200 cash each once.
CHARACTERS = ["Sam", "Alex", "Robin"]
HAIR_STYLES = ["Short", "Buzz", "Curls", "Ponytail", "Mohawk", "Bob", "Braids", "Spikes", "Bun", "Afro", "Long"]
OUTFIT_DEFAULT = "#2D3E73FF"
HAIR_DEFAULT = "#4A3020FF"
# Daily bonus boxes: title and description (the prizes are the game's own).
DAILY_BONUS = [
    ("Day 1", "300 cash"), ("Day 2", "3 energy drinks"), ("Day 3", "900 cash"),
    ("Day 4", "3 big energy drinks"), ("Day 5", "1500 cash"), ("Day 6", "the racket"),
]
# Profile panel: the statistic that fills a bar, and the sum that fills the level bar.
PROFILE_BAR = 10.0
PROFILE_LEVEL_BAR = 30.0
