#pragma once

class Tmainform;

namespace admin {

// Attaches the data administration windows to the main window: the actions
// of their commands and the hooks that open them. Called once at start-up.
void attachCommands(Tmainform& main);

}  // namespace admin
