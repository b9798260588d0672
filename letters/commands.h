#pragma once

class Tmainform;

namespace letters {

// Attaches the letters windows to the main window: the Letters menu, the
// "Client Letters" side bar page and the letters combo box, the toolbar's
// word processor, the Groups page's group letter, the letters folder
// wizard and the titles window. Called once at start-up.
void attachCommands(Tmainform& main);

}  // namespace letters
