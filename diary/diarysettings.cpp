/*
 * Loads, repairs and stores the diary's per-user settings, and converts between slots and minutes
 * and between stored numbers and caption types. Reading takes the raw values and then normalises
 * them, so the diary gets slots that lie within one day. Writing is split in two, each function
 * storing its own group of values as they stand. Slot numbers mean something only together with
 * the interval they were counted in. The colour captions come separately, from an ini file.
 */
#include "diary/diarysettings.h"

#include "diary/diarytime.h"
#include "platform/settings/inifile.h"
#include "platform/settings/settings.h"

#include <algorithm>
#include <cmath>

namespace {

// A whole-number value, or nothing when it is missing or does not read as one.
std::optional<int> readWhole(const settings::UserSettings& key, const QString& name)
{
    if (!key.valueExists(name))
        return std::nullopt;
    bool ok = false;
    const int value = key.readString(name).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

DiarySettings DiarySettings::read()
{
    DiarySettings s;
    settings::UserSettings key;
    // There are two sets of defaults. Without a key the member initialisers hold, such as a last
    // slot of 44 and the 12-hour clock; with a key that lacks those values, the fallbacks below
    // give 47 and the 24-hour clock.
    if (!key.keyExists())
        return s;
    const auto dayWidth = readWhole(key, QStringLiteral("DiaryHeaderWidth"));
    const auto weekWidth = readWhole(key, QStringLiteral("DiaryWeeklywidth"));
    s.DayColumnWidth = dayWidth.value_or(0);
    s.WeekColumnWidth = weekWidth.value_or(0);
    // Tells a stored but unreadable width from a missing one, as both arrive here without a value.
    // An unreadable width in either entry resets the day width to 0, even when the day width
    // itself was read well.
    const auto unreadable = [&](const char* name, const std::optional<int>& value) {
        return key.valueExists(QLatin1String(name)) && !value;
    };
    if (unreadable("DiaryHeaderWidth", dayWidth) || unreadable("DiaryWeeklywidth", weekWidth))
        s.DayColumnWidth = 0;
    s.IncludeTelephone = key.readBool(QStringLiteral("IncludeTelephone"), true);
    s.ShowFooter = key.readBool(QStringLiteral("showfooter"), true);
    s.AppointmentOption = key.readInt(QStringLiteral("appointmentoption"), 1);
    s.Interval = key.readInt(QStringLiteral("Diary Interval"), 30);
    s.FirstSlot = key.readInt(QStringLiteral("DiaryStart"), 0);
    s.LastSlot = key.readInt(QStringLiteral("DiaryEnd"), 47);
    s.Clock24 = key.readInt(QStringLiteral("Hourtype"), 1) == 1;
    s.SaveEdits = key.readBool(QStringLiteral("SaveEdits"), true);
    s.AppointmentCard = key.readBool(QStringLiteral("Appointmentcard"), false);
    s.normalise();
    return s;
}

void DiarySettings::normalise()
{
    // The interval is settled first, because the division below needs it above zero and the slot
    // limits depend on it.
    if (Interval < 1 || Interval > diarytime::MinutesPerDay)
        Interval = 30;
    // Slots count from 0 and a remainder is dropped: 30 minutes give 1440 / 30 - 1 = 47, and 50
    // minutes give 28 - 1 = 27.
    const int lastOfDay = diarytime::MinutesPerDay / Interval - 1;
    FirstSlot = std::clamp(FirstSlot, 0, lastOfDay);
    LastSlot = std::clamp(LastSlot, 0, lastOfDay);
    // A reversed range falls back to the whole day: 40 to 10 at 30 minutes becomes 0 to 47. Equal
    // slots are kept and show a single row.
    if (LastSlot < FirstSlot) {
        FirstSlot = 0;
        LastSlot = lastOfDay;
    }
    if (AppointmentOption < 1 || AppointmentOption > 4)
        AppointmentOption = 1;
}

// Leaves out ShowFooter, SaveEdits and AppointmentCard, so closing the diary doesn't touch their
// stored values.
void DiarySettings::writeAtClose() const
{
    settings::UserSettings key;
    key.writeInt(QStringLiteral("DiaryHeaderWidth"), DayColumnWidth);
    key.writeInt(QStringLiteral("DiaryWeeklywidth"), WeekColumnWidth);
    key.writeBool(QStringLiteral("IncludeTelephone"), IncludeTelephone);
    key.writeInt(QStringLiteral("appointmentoption"), AppointmentOption);
    key.writeInt(QStringLiteral("Diary Interval"), Interval);
    key.writeInt(QStringLiteral("DiaryStart"), FirstSlot);
    key.writeInt(QStringLiteral("DiaryEnd"), LastSlot);
    key.writeInt(QStringLiteral("Hourtype"), Clock24 ? 1 : 0);
}

// The interval is written along with the slots, since slots stored against another interval would
// stand for other times.
void DiarySettings::writeOptions() const
{
    settings::UserSettings key;
    key.writeInt(QStringLiteral("DiaryStart"), FirstSlot);
    key.writeInt(QStringLiteral("DiaryEnd"), LastSlot);
    key.writeInt(QStringLiteral("Diary Interval"), Interval);
    key.writeBool(QStringLiteral("Showfooter"), ShowFooter);
}

// The upper limit is the end of the day, not its last slot, so slot 48 at 30 minutes gives 1440.
int SlotToTime(int slot, int interval) { return std::clamp(slot * interval, 0, diarytime::MinutesPerDay); }

// Halves round up: 09:15 at 30 minutes is 555 / 30 = 18.5, so slot 19. The result isn't held
// within the day: 23:59 gives slot 48, one past the last, which normalise() brings back to 47. An
// interval of zero or less gives 0 instead of a division by zero.
int TimeToSlot(int minute, int interval) { return interval > 0 ? int(std::lround(double(minute) / interval)) : 0; }

namespace {

// "appointmentoption" values and the caption types they stand for.
const std::pair<int, planner::CaptionType> CaptionOptions[] = {{1, planner::CaptionType::Time},
                                                               {2, planner::CaptionType::Text},
                                                               {3, planner::CaptionType::TimeText},
                                                               {4, planner::CaptionType::None}};

}  // namespace

planner::CaptionType captionTypeOfOption(int option)
{
    for (const auto& [value, type] : CaptionOptions) {
        if (value == option)
            return type;
    }
    // An unknown number is treated like option 1, the same default that normalise() uses.
    return planner::CaptionType::Time;
}

int optionOfCaptionType(planner::CaptionType type)
{
    for (const auto& [value, itsType] : CaptionOptions) {
        if (itsType == type)
            return value;
    }
    return 1;
}

namespace colourcaptions {

const QString FileName = QStringLiteral("kestrixp.ini");
const QString Section = QStringLiteral("DIARYCOLOURS");

QStringList read()
{
    QStringList captions;
    try {
        const settings::IniFile file(settings::programFile(FileName));
        // No count is stored, so the first empty text ends the loop: with Item1, Item2 and Item4
        // filled, two captions are returned.
        for (int number = 1;; ++number) {
            const QString caption = file.readString(Section, QStringLiteral("Item%1").arg(number));
            if (caption.isEmpty())
                break;
            captions << caption;
        }
    } catch (const settings::SettingsError&) {
        // An unreadable file is as good as none: the colours show their words.
        captions.clear();
    }
    return captions;
}

}  // namespace colourcaptions
