#pragma once

class Tmainform;

namespace billing {

// Attaches the billing windows to the main window and to the other windows
// that open them: the actions of their commands and the hooks. Called once
// at start-up.
void attachCommands(Tmainform& main);

}  // namespace billing
