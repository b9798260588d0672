#include "admin/invaliddatefix.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"

namespace admin {

const DateSection InvalidDateFix::Clients = {QStringLiteral("PATPER"), QStringLiteral("ACCNUMBER"),
                                             QStringLiteral("select * from patper where accnumber = :account"),
                                             QStringLiteral("Account "), {}};
const DateSection InvalidDateFix::Treatments = {QStringLiteral("PATTREAT"), QStringLiteral("TREATNUM"),
                                                QStringLiteral("select treatnum,dat_ from pattreat where treatnum = :account"),
                                                QStringLiteral("Treatment "), {QStringLiteral("DAT_")}};
const DateSection InvalidDateFix::OutcomeRecords = {QStringLiteral("OCPPP"), QStringLiteral("OCPPPNUM"),
                                                    QStringLiteral("select * from ocppp where ocpppnum = :account"),
                                                    QStringLiteral("OCPPP "), {}};

InvalidDateFix::InvalidDateFix(db::Connection& connection, db::Transaction& reads, db::Transaction& writes)
    : connection_(connection), reads_(reads), writes_(writes)
{
}

void InvalidDateFix::openReader(db::Query& reader) { reader.open(); }

void InvalidDateFix::addLine(const QString& line)
{
    report_ << line;
    if (onLine)
        onLine(line);
}

int InvalidDateFix::run(bool clients, bool treatments)
{
    report_.clear();
    errors_ = 0;
    if (clients)
        walk(Clients);
    if (treatments)
        walk(Treatments);
    walk(OutcomeRecords);
    return errors_;
}

QStringList InvalidDateFix::dateColumnsOf(const DateSection& section)
{
    if (!section.dateColumns.isEmpty())
        return section.dateColumns;
    db::Query columns(connection_, &reads_);
    columns.setSQL(QStringLiteral("select trim(rf.rdb$field_name) from rdb$relation_fields rf "
                                  "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                  "where rf.rdb$relation_name = :TABLE_NAME and f.rdb$field_type in (12, 35) "
                                  "order by rf.rdb$field_position"));
    columns.setParam(QStringLiteral("TABLE_NAME"), section.table);
    QStringList names;
    for (columns.open(); !columns.eof(); columns.next())
        names << columns.fieldAt(0).asString();
    return names;
}

void InvalidDateFix::walk(const DateSection& section)
{
    reads_.ensureStarted();
    const QStringList columns = dateColumnsOf(section);
    db::Query count(connection_, &reads_);
    count.setSQL(QStringLiteral("select count(*) from %1").arg(section.table));
    count.open();
    if (onSectionStart)
        onSectionStart(count.fieldAt(0).asInteger());
    db::Query keys(connection_, &reads_);
    keys.setForwardOnly(true);
    keys.setSQL(QStringLiteral("select %1 from %2 order by %1").arg(section.keyColumn, section.table));
    db::Query row(connection_, &reads_);
    row.setSQL(section.rowSql);
    for (keys.open(); !keys.eof(); keys.next()) {
        if (onStep)
            onStep();
        const QVariant key = keys.fieldAt(0).value();
        row.close();
        row.setParam(QStringLiteral("account"), key);
        try {
            openReader(row);
        } catch (const db::Error& e) {
            ++errors_;
            if (e.isConversionError()) {
                addLine(section.faultWord + key.toString() + QStringLiteral(" faulty"));
                mend(section, columns, key);
            }
        }
        row.close();
    }
}

// Reads each date column of the row alone and sets to null those that
// cannot be read, each committed at once.
void InvalidDateFix::mend(const DateSection& section, const QStringList& columns, const QVariant& key)
{
    for (const QString& column : columns) {
        db::Query value(connection_, &reads_);
        value.setSQL(QStringLiteral("select %1 from %2 where %3 = :KEY").arg(column, section.table, section.keyColumn));
        value.setParam(QStringLiteral("KEY"), key);
        try {
            openReader(value);
            continue;
        } catch (const db::Error&) {
            addLine(QStringLiteral("Fixing error with ") + column);
        }
        writes_.ensureStarted();
        db::Query fix(connection_, &writes_);
        fix.setSQL(QStringLiteral("update %1 set %2 = null where %3 = :KEY").arg(section.table, column, section.keyColumn));
        fix.setParam(QStringLiteral("KEY"), key);
        fix.execSQL();
        writes_.commit();
    }
}

}  // namespace admin
