/*
 * Keeps the practitioners and the dues of the current one in step, and marks dues paid or unpaid.
 * Opening or moving in getphysios calls showDues, which reads gettreatments for that practitioner
 * at that rate. Both queries share IBTransaction1, while the marking statements run in
 * IBTransaction2. A marking run therefore commits the first transaction, does its work in the
 * second and then reads everything again.
 */
#include "accounts/practitionerpaymentsdata.h"

#include "accounts/practitionershare.h"
#include "core/common.h"
#include "platform/db/updatesql.h"
#include "platform/ui/dialogs.h"

namespace accounts {

namespace {

// The columns written back to PHYSIO. The side bar's fields match this list, and a field added
// there needs its column here to be saved.
const QStringList PractitionerColumns = {"TITLE",    "FIRST",    "SURNAME",    "ADD1",   "ADD2",
                                         "ADD3",     "ADD4",     "POSTCODE",   "TEL1",   "TEL2",
                                         "QUALIFICAT", "IDCODE", "PERCENTAGE", "EMAIL", "NOTES"};

// The text is searched as well, for errors that carry the name only in their message.
bool notFullyPaid(const db::Error& error)
{
    return error.exceptionName() == QLatin1String("INCORRECT_PAYMENT") ||
           error.message().contains(QLatin1String("INCORRECT_PAYMENT"));
}

// Why a due could not be marked, in the program's words for a treatment not
// fully paid (the database's would carry its trigger's name and line).
QString refusal(const db::Error& error)
{
    return notFullyPaid(error)
               ? QStringLiteral("Sorry, this treatment is not fully paid and cannot be paid to the practitioner")
               : error.userText();
}

// A due the database will not mark as the user edited it.
void refusedEdit(db::Query&, const db::Error& error)
{
    // Refusals that can be expected are shown as information, others as a warning with their code.
    if (notFullyPaid(error) || error.isLockConflict() || error.sqlCode() == 0)
        ui::dialogs().info(refusal(error));
    else
        ui::dialogs().warning(QStringLiteral("Error %1\r%2").arg(error.sqlCode()).arg(error.message()));
    // Stops the post; code that catches Abort shows no second message.
    throw db::Abort();
}

}  // namespace

// The left joins keep a due whose treatment, patient, company or invoice is not found. The payment
// method is a subselect because a join would repeat the due for each payment: an invoice paid in
// three parts would give three rows and count the amount three times in the grid's sum. Of
// payments on the same day, the highest paynumber is taken.
QString PractitionerPaymentsData::duesSql()
{
    return QStringLiteral(
        "select pracpayments.datepaid, pracpayments.amountpaid, pracpayments.ptoc, healthco.name, pattreat.dat_, "
        "(select first 1 payment.methodpay from payment where payment.invnumber = invoice.invnumber "
        "order by payment.paydate desc, payment.paynumber desc) as methodpay, "
        "pattreat.line, patper.accnumber, patper.first, patper.surname, "
        "pracpayments.pracpayment, pracpayments.treatnum, pracpayments.phynumber, invoice.invnumber "
        "from pracpayments "
        "left join pattreat on pattreat.treatnum = pracpayments.treatnum "
        "left join patper on patper.accnumber = pattreat.accnumber "
        "left join healthco on healthco.comnumber = patper.comnumber "
        "left join invoice on invoice.invnumber = pattreat.invnumber "
        "where pracpayments.phynumber = :physio "
        "order by pattreat.dat_, pracpayments.pracpayment");
}

// The transactions are declared before the queries that point to them, so they are built first and
// destroyed last.
PractitionerPaymentsData::PractitionerPaymentsData(db::Connection& connection)
    : IBTransaction1(connection),
      IBTransaction2(connection),
      getphysios(connection, &IBTransaction1),
      gettreatments(connection, &IBTransaction1),
      updatepracpayments(connection, &IBTransaction2),
      Pracpaymentsoff(connection, &IBTransaction2)
{
    getphysios.setSQL(QStringLiteral("select * from physio order by phynumber"));
    db::applyUpdateSql(getphysios,
                       db::updateSqlFor(QStringLiteral("PHYSIO"), QStringLiteral("PHYNUMBER"), PractitionerColumns, {}));
    getphysios.setKeepRowKey(QStringLiteral("PHYNUMBER"));
    getphysios.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // While open runs, moves within the list are ignored and afterOpen reads the dues once.
    getphysios.afterScroll = [this](db::Query&) {
        if (!opening_)
            showDues();
    };
    getphysios.afterOpen = [this](db::Query&) { showDues(); };
    getphysios.onPostError = [](db::Query&, const db::Error& error) {
        ui::dialogs().info(error.userText());
        throw db::Abort();
    };

    gettreatments.setSQL(duesSql());
    db::applyUpdateSql(gettreatments, db::updateSqlFor(QStringLiteral("PRACPAYMENTS"), QStringLiteral("PRACPAYMENT"),
                                                       {QStringLiteral("PTOC"), QStringLiteral("DATEPAID")}, {}));
    gettreatments.setKeepRowKey(QStringLiteral("TREATNUM"));
    gettreatments.addCalculatedField(QStringLiteral("physiopercentage"), db::FieldType::Float);
    // Uses rate_ and not the practitioner's field, so rows are worked out at the rate showDues
    // last took.
    gettreatments.onCalcFields = [this](db::Query& q) {
        q.field(QStringLiteral("physiopercentage"))
            .setValue(practitionerShare(q.field(QStringLiteral("AMOUNTPAID")).asMoney(), rate_).toDouble());
    };
    gettreatments.afterOpen = [](db::Query& q) {
        q.field(QStringLiteral("physiopercentage")).setCurrency(true);
        q.field(QStringLiteral("AMOUNTPAID")).setCurrency(true);
    };
    gettreatments.onPostError = refusedEdit;

    // A due already paid keeps the day it was paid.
    updatepracpayments.setSQL(QStringLiteral(
        "update pracpayments set ptoc = '1', datepaid = current_date "
        "where pracpayment = :prac and ptoc is distinct from '1'"));
    // Needs no test of ptoc, since clearing a due that is already unpaid leaves the same values.
    Pracpaymentsoff.setSQL(
        QStringLiteral("update pracpayments set ptoc = '0', datepaid = null where pracpayment = :prac"));
}

void PractitionerPaymentsData::open()
{
    opening_ = true;
    try {
        getphysios.close();
        getphysios.open();
    } catch (...) {
        // Left set, the flag would stop later moves from reading the dues.
        opening_ = false;
        throw;
    }
    opening_ = false;
}

// Answers 0 when the practitioners are not open or there is no current row.
int PractitionerPaymentsData::practitioner() const
{
    return getphysios.isOpen() && getphysios.currentRow() >= 0
               ? int(getphysios.field(QStringLiteral("PHYNUMBER")).asInteger())
               : 0;
}

void PractitionerPaymentsData::showDues()
{
    try {
        // Closed before the check, so that without a practitioner the list does not keep the
        // previous one's dues.
        gettreatments.close();
        if (!getphysios.isOpen() || getphysios.currentRow() < 0)
            return;
        // Must be set before the open below, because the share of each row is calculated from it.
        rate_ = getphysios.field(QStringLiteral("PERCENTAGE")).value();
        gettreatments.setParam(QStringLiteral("physio"), practitioner());
        gettreatments.open();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

bool PractitionerPaymentsData::commitEdits()
{
    try {
        IBTransaction1.commit();
        return true;
    } catch (const db::Abort&) {
        return false;  // the refusal has been shown
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}

void PractitionerPaymentsData::reopenPractitioners()
{
    try {
        open();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

bool PractitionerPaymentsData::saveDetails()
{
    const bool saved = commitEdits();
    // Read again whether or not the commit worked; the answer tells only of the commit.
    reopenPractitioners();
    return saved;
}

bool PractitionerPaymentsData::markPaid(const QVariantList& keys, bool paid)
{
    if (IBTransaction1.active() && !commitEdits())
        return false;
    // The pay statement's "is distinct from" also takes a due whose ptoc is null, which a plain <>
    // would pass over. A due already paid matches no row, so nothing changes.
    db::Query& mark = paid ? updatepracpayments : Pracpaymentsoff;
    try {
        IBTransaction2.ensureStarted();
        // Keys 11, 12, 13 are run as 13, 12, 11.
        for (auto key = keys.crbegin(); key != keys.crend(); ++key) {
            try {
                mark.setParam(QStringLiteral("prac"), *key);
                mark.execSQL();
            } catch (const db::Error& e) {
                // Caught inside the loop, so a refused due does not end the run. An exception that
                // is not a db::Error, or a failing commit, goes to the outer handler, which rolls
                // back every mark of the run.
                ui::dialogs().info(refusal(e));
            }
        }
        IBTransaction2.commit();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        if (IBTransaction2.active())
            IBTransaction2.rollback();
    }
    reopenPractitioners();
    // Also true after a rollback: false means only that the pending edits could not be committed
    // and no due was tried.
    return true;
}

}  // namespace accounts
