"""The services part of the bundled game: the deployment settings of game.json, the services
root and the cross-promotion views of the loading scene, the connectivity watchdog of the main
scene, and the folder content/campus/services/ that plays the maker's configuration server
(its analytics document, the promotion group and list, and the promoted games' pictures, which
this module draws itself: PNG icons written with zlib, JPEG pictures encoded by cjpeg).

make_campus.py calls these functions; nothing here is edited by hand in the output.
"""

import json
import shutil
import struct
import subprocess
import zlib

PACKAGE = "com.example.campus"
GROUP = "Group2"

# The maker's other games promoted in this one: package, title, colour, motif.
PROMOTED = [
    ("com.example.skateparkhero", "Skatepark Hero", (235, 120, 40), "circle"),
    ("com.example.harborrunner", "Harbor Runner", (40, 110, 200), "stripes"),
    ("com.example.minigolfmania", "Mini Golf Mania", (60, 170, 80), "diamond"),
    ("com.example.snowfortwars", "Snow Fort Wars", (150, 205, 235), "checker"),
]
OTHER_GROUP = [("com.example.robotgarage", "Robot Garage", (130, 90, 170), "stripes")]

STORE_BASE_URL = "https://play.google.com/store/apps/details?id="

ANALYTICS_DOCUMENT = {"AnalyticsEnabled": True, "DebugMode": False,
                      "AnalyticsIDs": {"FlurryID": "HOLLOWBROOK-ANALYTICS-KEY", "OneSignalID": "hollowbrook-push-id"}}


def deployment():
    """game.json's "deployment": the servers are the maker's; runs serve services/ in their place."""
    return {
        "configServers": {
            "TARVELO_DOT_COM": "https://config.tarvelo.example/",
            "MERIDAX_DOT_COM": "https://config.meridax.example/",
            "SOLQUIN_DOT_COM": "https://config.solquin.example/",
            "BRANTIK_DOT_COM": "https://config.brantik.example/",
        },
        "storeBaseURL": STORE_BASE_URL,
        "connectivityProbeURL": "http://probe.example.net/",
        "services": "services",
    }


# --- scene nodes ------------------------------------------------------------------------------

CROSS = "/CrossPromo"


def services_root(H):
    """The services root of the first scene: server choice, log facade, analytics, ads and the
    cross-promotion fetch, kept alive for the whole run."""
    return H.node("VexoServices", [
        H.comp("VexoAllPluginsDonotDestroy", _domianNameURL="TARVELO_DOT_COM"),
        H.comp("VexoLogsManager"),
        H.comp("VexoAnalyticsManager"),
        H.comp("VexoAdsManager", _appKey="HOLLOWBROOK-ADS-KEY"),
        H.comp("adszManager"),
        H.comp("CrossPromotionServerController", googleStoreBaseURL=STORE_BASE_URL),
        H.comp("RenderTuningInit"),
        # What the ad network delivers; scenarios switch it.
        H.comp("AdSdkSettings"),
    ])


def _model(screen, hide, preset, x, y, w, h):
    return {"_screenName": screen, "hideButtonShowstatus": hide, "anchorPreset": preset,
            "iconPosition": [float(x), float(y), 0.0], "iconSize": [float(w), float(h)]}


def cross_promo_views(H):
    """The icon, the interstitial and the banner of promoted games, on a canvas of their own."""
    icon = H.panel("Icon", [
        H.button("Game", "New game!", [], extra=[H.comp("ImageWidget", sprite=None, enabled=False)]),
        H.node("Badge", [H.comp("ImageWidget", sprite=None, enabled=False)], layer="UI"),
        H.button("Hide", "Hide", [H.call(CROSS + ":CrossPromoClientController", "HideBtnClick")]),
    ], active=False, components=[H.comp("UiRect")])
    interstitial = H.panel("Interstitial", [
        H.node("Picture", [H.comp("ImageWidget", sprite=None)], layer="UI"),
        H.button("Install", "Install", []),
        H.button("Close", "Close", [H.call(CROSS + ":CrossPromoInterstitial", "hideInterstitial")]),
    ], active=False)
    banner = H.panel("Banner", [
        H.button("Game", "Our new game", [], extra=[H.comp("ImageWidget", sprite=None, enabled=False)]),
    ], active=False, components=[H.comp("UiRect")])
    return H.node(CROSS[1:], [
        H.comp("CrossPromoClientController", _crossPromoModel=[
            _model("MainMenu", "YES", "TopRight", -20, -20, 120, 120),
            _model("Loading", "NO", "BottomRight", -20, 20, 100, 100),
            _model("GamePlay", "NO", "TopLeft", 20, -140, 96, 96),
            _model("ItemSelection", "YES", "BottomLeft", 20, 20, 100, 100)],
            _crossPromoBtn=CROSS + "/Icon/Game:ButtonWidget", _Bagde=CROSS + "/Icon/Badge:ImageWidget",
            _CrossPromoPannel=CROSS + "/Icon", _hideButton=CROSS + "/Icon/Hide"),
        H.comp("CrossPromoInterstitial", _interstitialPanel=CROSS + "/Interstitial",
               _installButton=CROSS + "/Interstitial/Install:ButtonWidget",
               _adImage=CROSS + "/Interstitial/Picture:ImageWidget"),
        H.comp("CrossPromoBanner", _crossPromoBtn=CROSS + "/Banner/Game:ButtonWidget",
               _CrossPromoPannel=CROSS + "/Banner"),
    ], [icon, interstitial, banner], layer="UI")


def connectivity(H):
    """The watchdog of the main scene and its no-connection popup."""
    return H.node("Connectivity", [H.comp("Internet_Check_Script", internetPopup="/Connectivity/NoInternet")], [
        H.panel("NoInternet", [
            H.text_node("Message", "No internet connection. Connect to the internet to keep playing."),
            H.button("Retry", "Retry", [H.call("/Connectivity:Internet_Check_Script", "Retry_Btn_Clicked")]),
        ]),
    ], layer="UI")


# --- the served folder ------------------------------------------------------------------------


def _png(w, h, rgba):
    raw = b"".join(b"\x00" + rgba[y * w * 4:(y + 1) * w * 4] for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _jpeg(w, h, rgba):
    if not shutil.which("cjpeg"):
        raise SystemExit("cjpeg is missing: run scripts/install-deps (libjpeg-turbo-progs)")
    rgb = bytearray()
    for i in range(0, len(rgba), 4):
        rgb += rgba[i:i + 3]
    ppm = b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb)
    return subprocess.run(["cjpeg", "-quality", "85"], input=ppm, capture_output=True, check=True).stdout


def _draw(w, h, colour, motif):
    """The game's colour, darker towards the bottom, with its motif in a lighter shade."""
    out = bytearray(w * h * 4)
    light = tuple(min(255, c + 90) for c in colour)
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.35
    for y in range(h):
        shade = 1.0 - 0.45 * y / max(1, h - 1)
        base = tuple(int(c * shade) for c in colour)
        for x in range(w):
            dx, dy = x - cx, y - cy
            if motif == "circle":
                on = dx * dx + dy * dy <= r * r
            elif motif == "stripes":
                on = ((x + y) // max(4, w // 12)) % 2 == 0
            elif motif == "diamond":
                on = abs(dx) + abs(dy) <= r
            else:
                on = ((x // max(4, w // 8)) + (y // max(4, h // 8))) % 2 == 0
            px = light if on else base
            i = (y * w + x) * 4
            out[i:i + 4] = bytes((px[0], px[1], px[2], 255))
    return bytes(out)


def service_files():
    """content/campus/services/: relative path -> text or bytes."""
    files = {
        "services/VexoAnalytics/%s.json" % PACKAGE: json.dumps(ANALYTICS_DOCUMENT, indent=2) + "\n",
        "services/CrossPromotion/groups.json": json.dumps({PACKAGE: GROUP}, indent=2) + "\n",
        "services/CrossPromotion/enabled.json": json.dumps({PACKAGE: "1"}, indent=2) + "\n",
        "services/CrossPromotion/MoreApps.json": json.dumps({
            "Group1": [p for p, _, _, _ in OTHER_GROUP],
            GROUP: [PACKAGE] + [p for p, _, _, _ in PROMOTED],
        }, indent=2) + "\n",
    }
    for package, _title, colour, motif in PROMOTED + OTHER_GROUP:
        files["services/CrossPromotion/Icons/%s.png" % package] = _png(96, 96, _draw(96, 96, colour, motif))
        files["services/CrossPromotion/Interstitials/%s.jpg" % package] = _jpeg(
            240, 400, _draw(240, 400, colour, motif))
        files["services/CrossPromotion/Banner/%s.jpg" % package] = _jpeg(320, 50, _draw(320, 50, colour, motif))
    return files
