#pragma once
// The bundled campus as a player has it once play has begun: its services served on loopback
// (so the connectivity watchdog's probe finds them and never stops time), Play pressed, the
// opening cutscene skipped and its objective panel closed, so frames run at the normal time
// scale. The benchmarks of the open world start from here.

#include <memory>
#include <string>

#include "app/lib/game_locator.h"
#include "game/core/gameUIController.h"
#include "game/story/cutscenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/scene/game.h"
#include "platform/web/services_server.h"
#include "platform/web/web_request.h"

namespace campus::bench {

struct BundledCampus {
  static constexpr float kFrame = 1.f / 60;

  Engine engine;
  std::shared_ptr<Game> game;
  std::unique_ptr<ServicesServer> services;

  /// The main menu, its services served on loopback and every deployment address pointed at
  /// them. With `settleEachFrame` transfers finish within the frame that sent them (simulated
  /// time); without, they run on the wire and the menu waits until its start-up fetches are done.
  bool OpenMenu(std::string& error, bool settleEachFrame = true) {
    auto folder = app::FindBundledGame();
    if (!folder) return error = "content/campus not found", false;
    game = Game::Open(*folder, error);
    if (!game) return false;
    game->Install(engine);
    services = std::make_unique<ServicesServer>(*folder / engine.Deployment("services"));
    if (!services->Start(0, error)) return false;
    for (const char* key : {"TARVELO_DOT_COM", "MERIDAX_DOT_COM", "SOLQUIN_DOT_COM", "BRANTIK_DOT_COM",
                            "connectivityProbeURL"})
      engine.deployment[key] = services->BaseURL();
    WebClient::SetSettleEachFrame(settleEachFrame);
    Log::SetEcho(false);
    if (!engine.LoadSceneNow(0, &error)) return false;
    for (int i = 0; i < 60 * 5 && engine.activeSceneIndex() != 1; ++i) engine.Tick(kFrame);
    if (engine.activeSceneIndex() != 1) return error = "the main menu did not load", false;
    for (int i = 0; i < 60 && WebClient::InFlight() > 0; ++i) engine.Tick(kFrame);
    return true;
  }

  /// The menu, then Play pressed and the opening cutscene closed: normal play.
  bool Open(std::string& error) {
    if (!OpenMenu(error)) return false;
    SceneNode* play = engine.FindNode("/Menu/Main/Play");
    if (!play || !play->GetComponent<ButtonWidget>()) return error = "no Play button at /Menu/Main/Play", false;
    play->GetComponent<ButtonWidget>()->Press();
    for (int i = 0; i < 60 * 3; ++i) engine.Tick(kFrame);
    // The mission's cutscene runs time slowly until its objective panel is closed.
    if (cutscenes* c = cutscenes::instance->Get(); c && c->playing()) {
      c->skipButton();
      for (int i = 0; i < 60 * 60 && c->playing(); ++i) engine.Tick(kFrame);
      gameUIController* hud = gameUIController::instance->Get();
      if (!hud) return error = "no HUD to close the objective panel", false;
      hud->OK();
    }
    engine.Tick(kFrame);
    if (engine.timeScale() != 1.f) return error = "time does not run at its normal scale", false;
    return true;
  }
};

}  // namespace campus::bench
