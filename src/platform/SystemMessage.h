#pragma once
// A message the system shows the player in a dialog of its own (the stand-ins of the native
// services use it, such as the local leaderboard). The window host shows a dialog; elsewhere the
// message goes to the log.

#include <functional>
#include <string>

namespace platform {

void showSystemMessage(const std::string& title, const std::string& text);

using SystemMessageHandler = std::function<void(const std::string& title, const std::string& text)>;
// Installs how messages are shown (empty: the log again); returns the previous way.
SystemMessageHandler setSystemMessageHandler(SystemMessageHandler handler);

}  // namespace platform
