#pragma once
// The web view's page (HTML, CSS, JavaScript from src/app/web), compiled into the binary.

#include <string_view>
#include <vector>

namespace campus::app {

/// One file of the page: its address ("/index.html") and its text.
struct WebAsset {
  std::string_view path;
  std::string_view text;
};

/// Every file of the page.
const std::vector<WebAsset>& WebAssets();

}  // namespace campus::app
