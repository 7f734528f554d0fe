#pragma once
// A loopback HTTP server that plays the maker's configuration server from a folder: the folder's
// files as they lie (VexoAnalytics/PACKAGE.json, CrossPromotion/MoreApps.json, the pictures) and
// the two query endpoints of the cross-promotion service, answered from the JSON tables beside
// them (groups.json and enabled.json, each {"PACKAGE": "answer"}). Listens on 127.0.0.1 only.

#include <filesystem>
#include <memory>
#include <string>

namespace campus {

/// The served folder and its listening thread.
class ServicesServer {
 public:
  explicit ServicesServer(std::filesystem::path root);
  ~ServicesServer();
  ServicesServer(const ServicesServer&) = delete;

  /// Binds 127.0.0.1:port (0: a free port) and serves from a thread of its own. False with a
  /// reason when the folder is missing or the port cannot be had.
  bool Start(int port, std::string& error);
  void Stop();
  int port() const { return port_; }
  /// "http://127.0.0.1:PORT/".
  std::string BaseURL() const;

  /// The endpoints' answers, readable without a server (tests, tools).
  static std::string GroupAnswer(const std::filesystem::path& folder, const std::string& package);
  static std::string EnableAnswer(const std::filesystem::path& folder, const std::string& package);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace campus
