// How the program offers the anonymous-proxy import to the main window's menu.
#pragma once

#include <filesystem>
#include <functional>

class QWidget;

namespace quarn {

class QuarnStartup;

// The file the user chose, or an empty path on Cancel.
using ProxyFileChooser = std::function<std::filesystem::path(QWidget* parent)>;

// Offers "Anonymous Proxies"; without a chooser the file dialog opens in the home folder.
void InstallProxyImportCommand(QuarnStartup& app, ProxyFileChooser choose = {});

} // namespace quarn
