#pragma once

// What the practice details window edits: the practice's settings row
// (CONFIG) and the user's own display options.

#include <QDate>
#include <QString>
#include <QValidator>
#include <QVariant>

#include <map>
#include <optional>
#include <set>

namespace db {
class Transaction;
}
namespace settings {
class UserSettings;
}

namespace practice {

// Values of the settings row by upper-case column name; a null value is an
// invalid QVariant.
using ConfigValues = std::map<QString, QVariant>;

// The practice's settings row, read for the window and written when the
// user saves. The user's changes stay in the window until then; saving
// writes in one statement the columns that changed, each checked against
// its value as read, so that a value another station saved meanwhile is
// refused ("changed by another user"), never overwritten.
class PracticeConfig {
public:
    explicit PracticeConfig(db::Transaction& transaction);

    // Reads the row. An empty table first gets its row, as a login gives it.
    // Throws db::Error.
    ConfigValues read();
    // Characters a text column holds, as the last read found (0: no limit).
    int width(const QString& column) const;
    // Writes `edited` over the row as it was read, after the save rules
    // (saveRules()), on the transaction without committing. Throws db::Error.
    void write(const ConfigValues& asRead, const ConfigValues& edited, const QDate& today);

private:
    db::Transaction& transaction_;
    std::map<QString, int> widths_;
    std::set<QString> memos_;
};

// The row as every save leaves it: the seven unused switches "0"; the
// header, VAT, rule, date-appending and letters-backup flags and the
// contract date given their defaults when empty.
ConfigValues saveRules(ConfigValues row, const QDate& today);

// Whether two values of a column are the same (null only equals null).
bool sameValue(const QVariant& a, const QVariant& b);

// "Distance from page top to printing start": an optional leading "-" and
// digits, a whole number of millimetres the column can hold.
constexpr int PageTopMinimum = -32768;
constexpr int PageTopMaximum = 32767;
// Empty text is no distance (null); nothing when the text is not a distance.
std::optional<QVariant> pageTopDistance(const QString& text);

// Refuses each key that would make the text anything but the start of a
// distance; the window beeps at a refused key.
class PageTopValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// The user's display options: what the invoices print, the automatic
// balance notice, and the colours of the client lists and the invoice text.
struct DisplayOptions {
    bool showPractitioner = true;
    bool showPrivatePractitioner = true;
    bool autoPatientBalance = false;
    bool showDna = false;
    bool showToday = true;
    int healthCoColour;
    int groupColour = 0x00A6CAF0;
    int contractColour = 0x00C0DCC0;
    int privateColour = 0x00FFFFFF;
    int gridFontColour = 0;
    int invoiceFontColour;

    DisplayOptions();
    // A value missing, or one that does not read as its type, keeps its default.
    static DisplayOptions read(const settings::UserSettings& key);
    // Writes all eleven, creating the key for a user who has none yet.
    // Throws settings::SettingsError.
    void write(settings::UserSettings& key) const;
};

// The stored numbers of the two desktop colours the defaults use.
constexpr int TooltipBackground = int(0xFF000018u);
constexpr int WindowText = int(0xFF000008u);

}  // namespace practice
