#pragma once

// Statements, single values and procedure calls on a fresh copy of the master
// practice database, all in its default transaction.

#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"
#include "support/temp_practice.h"

#include <QDate>
#include <QVariantList>
#include <QVariantMap>

class PracticeSql {
public:
    db::Connection& conn() { return practice_.connection(); }
    db::Transaction& transaction() { return practice_.transaction(); }
    void commit() { transaction().commit(); }

    void exec(const QString& sql, const QVariantMap& params = {})
    {
        db::Query q(conn());
        bind(q, sql, params);
        q.execSQL();
    }

    // The first column of every row.
    QVariantList column(const QString& sql, const QVariantMap& params = {})
    {
        db::Query q(conn());
        bind(q, sql, params);
        q.open();
        QVariantList values;
        for (q.first(); !q.eof(); q.next())
            values << q.fieldAt(0).value();
        return values;
    }

    // The first column of the first row; null when there is no row.
    QVariant value(const QString& sql, const QVariantMap& params = {})
    {
        const QVariantList values = column(sql, params);
        return values.isEmpty() ? QVariant() : values.first();
    }

    // Runs an insert or update with RETURNING; the first value it returns.
    QVariant returning(const QString& sql, const QVariantMap& params = {})
    {
        db::Query q(conn());
        bind(q, sql, params);
        q.execSQL();
        return q.fieldAt(0).value();
    }

    double money(const QString& sql, const QVariantMap& params = {}) { return value(sql, params).toDouble(); }
    qint64 count(const QString& sql, const QVariantMap& params = {}) { return value(sql, params).toLongLong(); }

    // Runs an executable procedure; its outputs by name.
    QVariantMap call(const QString& procedure, const QVariantMap& inputs = {})
    {
        db::StoredProc proc(conn());
        proc.setProcedureName(procedure);
        for (auto it = inputs.begin(); it != inputs.end(); ++it)
            proc.setParam(it.key(), it.value());
        proc.execProc();
        QVariantMap outputs;
        for (const QString& name : proc.outputNames())
            outputs.insert(name, proc.output(name));
        return outputs;
    }

    // The generator's current value, without moving it.
    qint64 generator(const QString& name)
    {
        return count(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(db::checkedIdentifier(name)));
    }

    // Adds a client and answers the account number the database gave it.
    int addClient(const QVariantMap& columns = {})
    {
        QStringList names{QStringLiteral("SURNAME")};
        QStringList params{QStringLiteral(":SURNAME")};
        QVariantMap values{{QStringLiteral("SURNAME"), QStringLiteral("Client")}};
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            if (it.key() != QLatin1String("SURNAME")) {
                names << it.key();
                params << QLatin1Char(':') + it.key();
            }
            values.insert(it.key(), it.value());
        }
        return returning(QStringLiteral("insert into PATPER (%1) values (%2) returning ACCNUMBER")
                             .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
                         values)
            .toInt();
    }

    // Gives a treatment through the procedure the treatment dialog uses and
    // answers its number.
    int giveTreatment(int account, const QString& line, double charge, const QVariantMap& more = {})
    {
        QVariantMap inputs{{QStringLiteral("ACCOUNT"), account},
                           {QStringLiteral("TREAT"), line},
                           {QStringLiteral("AMOUNT1"), charge},
                           {QStringLiteral("EPI"), 1},
                           {QStringLiteral("DATE1"), QDate::currentDate()},
                           {QStringLiteral("ISGROUPTREAT"), QStringLiteral("0")},
                           {QStringLiteral("ISHEALTHTREAT"), QStringLiteral("0")},
                           {QStringLiteral("ISCONTRACT"), QStringLiteral("0")},
                           {QStringLiteral("VATRATE"), 0}};
        for (auto it = more.begin(); it != more.end(); ++it)
            inputs.insert(it.key(), it.value());
        call(QStringLiteral("GIVE_TREATMENT"), inputs);
        return int(count(QStringLiteral("select max(TREATNUM) from PATTREAT")));
    }

    // Invoices the client's private treatments and answers the invoice number.
    int invoiceClient(int account)
    {
        call(QStringLiteral("GEN_NEW_INVOICE"), {{QStringLiteral("ACCOUNT"), account}});
        return int(count(QStringLiteral("select max(INVNUMBER) from INVOICE where ACCNUMBER = :A"),
                         {{QStringLiteral("A"), account}}));
    }

private:
    static void bind(db::Query& q, const QString& sql, const QVariantMap& params)
    {
        q.setSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
    }

    testing::TempPractice practice_;
};
