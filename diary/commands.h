#pragma once

class Tmainform;

namespace diary {

// Gives the main window's "Diary" its window. Called once at start-up.
void attachCommands(Tmainform& main);

// Shows the diary: the one that is open, or a new one.
void OpenDiary(Tmainform& main);

}  // namespace diary
