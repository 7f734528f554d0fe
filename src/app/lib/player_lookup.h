#pragma once
// Who "the player" is for the scenario runner's `enter` and `leave`.

namespace campus {
class Engine;
class SceneNode;
}  // namespace campus

namespace campus::app {

/// The live statics_.currentPlayer when the game core provides it and it names a live node,
/// else the first active node tagged "Player", else nullptr.
SceneNode* FindPlayer(Engine& engine);

}  // namespace campus::app
