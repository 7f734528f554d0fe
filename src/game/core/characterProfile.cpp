/*
 * Keeps the four statistics in the store, with nothing cached, so each read sees the latest saved
 * value. The attack and sprint counters belong to the caller and are only advanced and reset here.
 */
#include "game/core/characterProfile.h"

#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"

namespace {
// A statistic never stored reads as 0.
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

void characterProfile::recAtk(int& iFlg) {
  iFlg += 1;
  // At strength 0 the 25th attack raises it, and at strength 1 it takes 45. The LL makes the
  // product 64-bit, so a huge strength cannot overflow it.
  if (iFlg >= 20LL * get_strength() + 25) {
    iFlg = 0;
    increase_strength();
  }
}

void characterProfile::recSprint(int& iFlgS) {
  iFlgS += 1;
  if (iFlgS >= 19LL * get_stamina() + 22) {
    iFlgS = 0;
    increase_stamina();
  }
}
