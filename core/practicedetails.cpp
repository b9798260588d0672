/*
 * Loads the practice's settings row into a map, writes back the columns that changed, and loads
 * and stores the user's display options. PracticeConfig::read() also records each column's width
 * and which columns are memos; write() depends on both, so read() must come first on the same
 * object. write() lays the edits over the row as read, applies saveRules() and compares the result
 * with that row to build one update. DisplayOptions is independent of this and goes through the
 * user settings, using tables that pair a setting name with a member.
 */
#include "core/practicedetails.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/settings/settings.h"

#include <QRegularExpression>

namespace practice {

namespace {

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// A column the row lacks reads as null, so write() treats a value for it as a change from null.
QVariant valueIn(const ConfigValues& row, const QString& column)
{
    const auto found = row.find(column);
    return found == row.end() ? QVariant() : found->second;
}

void setWhenNull(ConfigValues& row, const char* column, const QVariant& value)
{
    if (isNull(valueIn(row, QLatin1String(column))))
        row[QLatin1String(column)] = value;
}

}  // namespace

// Compares as text, so a number 1 from the database equals the "1" that saveRules() sets and
// causes no update.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    return a.toString() == b.toString();
}

// The rules can change a row the user did not edit: a SECURITY stored as "1" becomes "0" and is
// then written as a change. A flag already holding "0" or "1" is kept; only null or missing ones
// get a default.
ConfigValues saveRules(ConfigValues row, const QDate& today)
{
    const QString off = QStringLiteral("0");
    const QString on = QStringLiteral("1");
    for (const char* unused : {"SHORTGRPIN", "SHOWDISCLM", "INVPRINTCH", "JOURNALPAY", "INVPRIPROM", "SECURITY", "SHOWHINT"})
        row[QLatin1String(unused)] = off;
    setWhenNull(row, "INVHEADERG", on);
    setWhenNull(row, "INVHEADERP", on);
    setWhenNull(row, "INVOICELIN", off);
    setWhenNull(row, "APPENDDATE", on);
    setWhenNull(row, "USEVAT", off);
    setWhenNull(row, "CONTRACTDATE", today);
    setWhenNull(row, "LETTERSBACK", on);
    return row;
}

// Keeps only a reference, so the transaction must outlive this object.
PracticeConfig::PracticeConfig(db::Transaction& transaction) : transaction_(transaction)
{
}

ConfigValues PracticeConfig::read()
{
    db::Connection& connection = transaction_.connection();
    {
        // The row a login gives a practice without one, added at once on a
        // transaction of its own so that it stands whether or not the
        // user saves.
        db::Transaction own(connection);
        // rdb$database is Firebird's one-row system table, so the select yields one row when
        // config is empty and none otherwise, which makes the insert harmless to repeat.
        db::Query add(connection, &own);
        add.setSQL(QStringLiteral("insert into config (yearstart) select current_date from rdb$database "
                                  "where not exists (select 1 from config)"));
        add.execSQL();
        own.commit();
    }
    db::Query config(connection, &transaction_);
    config.setSQL(QStringLiteral("select * from config"));
    config.open();
    ConfigValues values;
    widths_.clear();
    memos_.clear();
    for (int i = 0; i < config.fieldCount(); ++i) {
        const db::Field& field = config.fieldAt(i);
        // Upper-case keys match the names saveRules() uses and the lookup in width().
        const QString column = field.name().toUpper();
        widths_[column] = field.type() == db::FieldType::String ? field.size() : 0;
        if (field.type() == db::FieldType::Memo || field.type() == db::FieldType::Blob)
            memos_.insert(column);
        values[column] = field.isNull() ? QVariant() : field.value();
    }
    config.close();
    return values;
}

// A column that was not read gives 0, just as one that is not text does.
int PracticeConfig::width(const QString& column) const
{
    const auto found = widths_.find(column.toUpper());
    return found == widths_.end() ? 0 : found->second;
}

void PracticeConfig::write(const ConfigValues& asRead, const ConfigValues& edited, const QDate& today)
{
    // Starting from the row as read lets columns absent from the edits compare equal below and
    // drop out of the update.
    ConfigValues row = asRead;
    for (const auto& [column, value] : edited)
        row[column] = value;
    row = saveRules(row, today);

    QStringList assignments;
    QStringList guards;
    std::vector<std::pair<QString, QVariant>> params;
    for (const auto& [column, value] : row) {
        const QVariant old = valueIn(asRead, column);
        if (sameValue(value, old))
            continue;
        // Column names are spliced into the SQL text, so only names found by read() pass. The case
        // must match too: a changed value keyed "usevat" throws.
        if (!widths_.count(column))
            throw db::Error(QStringLiteral("The practice settings have no column %1").arg(column));
        assignments << QStringLiteral("%1 = :%1").arg(column);
        params.emplace_back(column, value);
        // Memos cannot be compared; the rest are checked as read.
        if (!memos_.count(column)) {
            // "is not distinct from" matches null with null, where "=" would match no row. A
            // USEVAT read as null and defaulted to "0" is thus set only if it is still null.
            guards << QStringLiteral("%1 is not distinct from :OLD_%1").arg(column);
            params.emplace_back(QStringLiteral("OLD_") + column, old);
        }
    }
    if (assignments.isEmpty())
        return;
    db::Query update(transaction_.connection(), &transaction_);
    QString sql = QStringLiteral("update config set ") + assignments.join(QStringLiteral(", "));
    if (!guards.isEmpty())
        sql += QStringLiteral(" where ") + guards.join(QStringLiteral(" and "));
    update.setSQL(sql);
    for (const auto& [name, value] : params)
        update.setParam(name, isNull(value) ? QVariant() : value);
    update.execSQL();
    // A guard that no longer holds leaves no row to update. Only changed columns are guarded, so
    // another station's change to a different column does not block this save.
    if (update.rowsAffected() == 0)
        throw db::Error(db::Error::changedByAnotherUserText());
}

// Callers must tell two empty results apart: a null QVariant is a valid "no distance", while
// nullopt means the text is refused.
std::optional<QVariant> pageTopDistance(const QString& text)
{
    if (text.isEmpty())
        return QVariant();
    // The pattern is stricter than toInt(), which would also take "+5" or surrounding spaces.
    static const QRegularExpression distance(QStringLiteral("^-?[0-9]+$"));
    if (!distance.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < PageTopMinimum || value > PageTopMaximum)
        return std::nullopt;
    return QVariant(value);
}

// A lone "-" has to pass as unfinished or no negative number could be typed. "4000" is acceptable,
// but a further "0" makes 40000, above the maximum, and is refused.
QValidator::State PageTopValidator::validate(QString& input, int&) const
{
    if (input.isEmpty() || input == QLatin1String("-"))
        return Intermediate;
    return pageTopDistance(input) ? Acceptable : Invalid;
}

// These two defaults are set here because their constants are declared after the struct in the
// header.
DisplayOptions::DisplayOptions() : healthCoColour(TooltipBackground), invoiceFontColour(WindowText)
{
}

namespace {

// Each option with its setting.
const std::pair<const char*, bool DisplayOptions::*> Switches[] = {
    {"ShowPractitioner", &DisplayOptions::showPractitioner},
    {"ShowPrivatePractitioner", &DisplayOptions::showPrivatePractitioner},
    {"autopatientbalance", &DisplayOptions::autoPatientBalance},
    {"showdna", &DisplayOptions::showDna},
    {"showtoday", &DisplayOptions::showToday},
};
// read() and write() both walk these tables, so an entry added here is loaded and stored alike.
// Renaming one leaves values saved under the old name unread.
const std::pair<const char*, int DisplayOptions::*> Colours[] = {
    {"healthcocolour", &DisplayOptions::healthCoColour},
    {"groupcolour", &DisplayOptions::groupColour},
    {"contractcolour", &DisplayOptions::contractColour},
    {"privatecolour", &DisplayOptions::privateColour},
    {"gridfontcolour", &DisplayOptions::gridFontColour},
    {"InvoiceFontColour", &DisplayOptions::invoiceFontColour},
};

}  // namespace

DisplayOptions DisplayOptions::read(const settings::UserSettings& key)
{
    DisplayOptions options;
    // Each member still holds its default here and is passed as the fallback for its own setting.
    for (const auto& [name, option] : Switches)
        options.*option = key.readBool(QLatin1String(name), options.*option);
    for (const auto& [name, colour] : Colours)
        options.*colour = key.readInt(QLatin1String(name), options.*colour);
    return options;
}

// Stores each option whether or not it changed, so defaults in force at the first save become the
// user's stored values.
void DisplayOptions::write(settings::UserSettings& key) const
{
    for (const auto& [name, option] : Switches)
        key.writeBool(QLatin1String(name), this->*option);
    for (const auto& [name, colour] : Colours)
        key.writeInt(QLatin1String(name), this->*colour);
}

}  // namespace practice
