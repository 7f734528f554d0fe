#include "game/core/characterProfile.h"

#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"

namespace {
int get(const char* key) { return campus::Store().GetInt(key, 0); }
void increase(const char* key) { campus::Store().SetInt(key, playerPrefz::saturatingAdd(get(key), 1)); }
}  // namespace

void characterProfile::increase_strength() { increase(progressKeys::strength); }
void characterProfile::increase_stamina() { increase(progressKeys::stamina); }
void characterProfile::increase_charm() { increase(progressKeys::charm); }
void characterProfile::increase_respect() { increase(progressKeys::respect); }
int characterProfile::get_strength() { return get(progressKeys::strength); }
int characterProfile::get_stamina() { return get(progressKeys::stamina); }
int characterProfile::get_charm() { return get(progressKeys::charm); }
int characterProfile::get_respect() { return get(progressKeys::respect); }
