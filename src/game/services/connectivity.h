#pragma once
// The connectivity watchdog (Internet_Check_Script): a probe every ten seconds of game time,
// and play held behind a popup with a retry button while the device is offline. Also the two
// platform utilities of the services framework: the native alert box and the rate-us shortcut.

#include <functional>
#include <string>

#include "platform/engine/component.h"

class Internet_Check_Script : public campus::Component {
  CAMPUS_TYPE(Internet_Check_Script, campus::Component)

 public:
  /// Game seconds between a start or a successful probe and the next probe.
  static constexpr double probeInterval = 10.0;

  /// The popup telling the player there is no connection; holds the retry button.
  campus::Ref<campus::SceneNode> internetPopup;
  /// The probe address; the deployment's "connectivityProbeURL" when the scene leaves it empty.
  std::string probeURL;
  /// Seconds a probe may take before it counts as failed.
  float probeTimeout = 10;

  void Started() override;
  void ShowNativeAlert();
  void Retry_Btn_Clicked();

 private:
  campus::Routine Internet();
  campus::Routine CheckInternetConnection(std::function<void(bool)> action);
  void onChecked(bool online);
  bool holdingPlay_ = false;  // the popup stopped play and has not let it go again
};

namespace VexoNativePopup {
/// The maker's Android alert plugin, reached by class path and method name.
class VexoNativeAlertAndroid {
 public:
  static constexpr const char* pluginClass = "com.vexo.tamsel.vexonativepopup.VexoNativePopup";
  static void showAlertBox(const std::string& msg);
};
}  // namespace VexoNativePopup

struct VexoNativeAlert {
  /// A system alert box with the message.
  static void showAlertBox(const std::string& msg);
};

struct VexoNativeRateUs {
  /// Opens this game's page in the store.
  static void openNativeRateUs();
};
