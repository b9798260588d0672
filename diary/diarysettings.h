#pragma once

// The diary's per-user settings and the appointment colour captions kept
// beside the program in "kestrixp.ini".

#include "diary/plannermodel.h"

#include <QStringList>

struct DiarySettings {
    int DayColumnWidth = 0;   // 0: the columns fit the window
    int WeekColumnWidth = 0;
    bool IncludeTelephone = true;
    bool ShowFooter = true;
    // 1 "Time", 2 "Text", 3 "TimeText", 4 "None"
    int AppointmentOption = 1;
    int Interval = 30;        // minutes a slot
    int FirstSlot = 0;        // the first and last slots shown
    int LastSlot = 44;
    bool Clock24 = false;
    bool SaveEdits = true;
    bool AppointmentCard = false;

    int rowHeight() const { return Clock24 ? 24 : 30; }

    // As stored for this user; a missing key leaves the designed settings,
    // missing or unreadable values their defaults, and values the grid
    // cannot show are brought within the day.
    static DiarySettings read();
    // What the diary writes when it closes.
    void writeAtClose() const;
    // What the options dialog writes.
    void writeOptions() const;
    // Keeps the interval and the shown slots within one day.
    void normalise();
};

// A slot number as a time of day (slot x slot length), and the slot nearest
// a time.
int SlotToTime(int slot, int interval);
int TimeToSlot(int minute, int interval);

// The caption type of an "appointmentoption" value, and back.
planner::CaptionType captionTypeOfOption(int option);
int optionOfCaptionType(planner::CaptionType type);

namespace colourcaptions {

extern const QString FileName;  // "kestrixp.ini"
extern const QString Section;   // "DIARYCOLOURS"

// The captions of the sixteen appointment colours: the values of "Item1",
// "Item2", ... up to the first empty or missing one. A missing, empty or
// unreadable file gives none (the colours then show their own words).
QStringList read();

}  // namespace colourcaptions
