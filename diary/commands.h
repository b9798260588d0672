#pragma once

class Tmainform;

namespace diary {

// Gives the main window's "Diary" its window. Called once at start-up.
void attachCommands(Tmainform& main);

// Gives the diary's lists (waiting lists, day list, to-dos, birthdays,
// history, statistics, the diary list, the card and the quick entry) to the
// commands and windows that open them. Called by attachCommands().
void attachListCommands(Tmainform& main);

// Shows the diary: the one that is open, or a new one.
void OpenDiary(Tmainform& main);

// Every place outside the diary window that writes appointments calls this
// after its commit (kind 0 updated, 1 deleted, 2 added): the other stations'
// diaries read their view again, and so does this station's when it is open.
void AnnounceDiaryChange(int kind, int appointmentId);

}  // namespace diary
