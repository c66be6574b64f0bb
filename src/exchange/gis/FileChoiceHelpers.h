#pragma once
// The file dialog of the exchange commands: one file to open (open set) or to save, with the
// filter, the default extension and the name or pattern the dialog starts from. Nothing when the
// user cancels.

#include <optional>
#include <string>

std::optional<std::string> ChooseExchangeFile(bool open, const std::string& filter, const std::string& extension,
                                              const std::string& initialPath);
