#include "game/services/connectivity.h"

#include "game/services/vexo_core.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/web/web_request.h"

using campus::Ref;

CAMPUS_DEFINE_TYPE(Internet_Check_Script) {
  CAMPUS_FIELD(internetPopup);
  CAMPUS_FIELD(probeURL);
  CAMPUS_FIELD(probeTimeout);
  CAMPUS_OP(ShowNativeAlert);
  CAMPUS_OP(Retry_Btn_Clicked);
}

void Internet_Check_Script::Started() {
  if (probeURL.empty()) probeURL = campus::engine().Deployment("connectivityProbeURL");
  if (campus::SceneNode* popup = internetPopup.Get()) popup->SetActive(false);
  StartRoutine(Internet());
}

campus::Routine Internet_Check_Script::Internet() {
  co_await campus::wait(probeInterval);
  Ref<Internet_Check_Script> self(this);
  StartRoutine(CheckInternetConnection([self](bool online) {
    if (auto* s = self.Get()) s->onChecked(online);
  }));
}

campus::Routine Internet_Check_Script::CheckInternetConnection(std::function<void(bool)> action) {
  campus::WebRequest probe = campus::WebRequest::Get(probeURL);
  if (probeTimeout > 0) probe.SetTimeout(probeTimeout);
  co_await probe;
  action(probe.error().empty());
}

void Internet_Check_Script::onChecked(bool online) {
  if (!online) {
    ShowNativeAlert();
    return;
  }
  // Play resumes only where this watchdog stopped it: a successful probe leaves the time scale of
  // a pause, a cutscene or an objective panel alone.
  if (holdingPlay_) {
    holdingPlay_ = false;
    campus::engine().SetTimeScale(1);
  }
  if (campus::SceneNode* popup = internetPopup.Get()) popup->SetActive(false);
  StartRoutine(Internet());
}

void Internet_Check_Script::ShowNativeAlert() {
  holdingPlay_ = true;
  campus::engine().SetTimeScale(0);
  if (campus::SceneNode* popup = internetPopup.Get()) popup->SetActive(true);
}

void Internet_Check_Script::Retry_Btn_Clicked() {
  Ref<Internet_Check_Script> self(this);
  StartRoutine(CheckInternetConnection([self](bool online) {
    if (auto* s = self.Get()) s->onChecked(online);
  }));
}

void VexoNativePopup::VexoNativeAlertAndroid::showAlertBox(const std::string& msg) {
  // The plugin object is made from its class path and told "showAlertBox"(context, message);
  // the device layer carries the call out (and records it off Android).
  campus::engine().device.ShowNativeAlert(pluginClass, msg);
}

void VexoNativeAlert::showAlertBox(const std::string& msg) { VexoNativePopup::VexoNativeAlertAndroid::showAlertBox(msg); }

void VexoNativeRateUs::openNativeRateUs() {
  campus::engine().device.OpenURL(std::string(VexoConstants::storeAppLink) + campus::engine().device.packageIdentifier);
}
