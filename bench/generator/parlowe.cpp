/*
 * Writes a made-up installation of another practice program: a program file, a folder of dBase
 * tables and a folder of letters for some clients. One table of layouts fixes the columns;
 * ParloweInstallation::Table puts rows given by column name into that order and hands them to a
 * dbf::Writer. The generator fills the tables in dependency order: the registers hand out account
 * and doctor numbers, the clients refer to them, and billing reads each client's account back from
 * memory. One Random runs through all the steps, so their order also shapes the data.
 */
#include "bench/generator/parlowe.h"

#include "bench/generator/names.h"
#include "bench/generator/random.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

// These four helpers give a column its dBase type letter and width. The width of a number counts
// the decimal point and the decimals, so 10 with 2 decimals holds up to 9999999.99.
dbf::Field text(const char* name, int length) { return {QLatin1String(name), 'C', length}; }
dbf::Field number(const char* name, int length = 10, int decimals = 0) { return {QLatin1String(name), 'N', length, decimals}; }
// dBase stores a date as eight digits, year first, so the width is fixed.
dbf::Field date(const char* name) { return {QLatin1String(name), 'D', 8}; }
// The ten characters in the table only point to the text, which dBase keeps in a separate memo
// file.
dbf::Field memo(const char* name) { return {QLatin1String(name), 'M', 10}; }

// The address block shared by the customer, accounts, doctor and config tables, kept in one place
// so that they stay alike.
QList<dbf::Field> address()
{
    return {text("ADDRESS1", 35), text("ADDRESS2", 35), text("ADDRESS3", 35), text("ADDRESS4", 35), text("POSTCODE", 10)};
}

// The keys must be in lower case, since parloweFields() looks them up that way. The order of the
// fields is the order of the columns in the file, and dBase allows at most ten characters for a
// name. The map is built on the first call, so it is ready whenever it is asked for. Some columns
// are never filled by the generator; they exist so that the tables have their full shape.
const QMap<QString, QList<dbf::Field>>& layouts()
{
    static const QMap<QString, QList<dbf::Field>> tables = {
        {QStringLiteral("customer.dbf"),
         QList<dbf::Field>{number("CUSTID"), text("TITLE", 15), text("FIRSTNAME", 30), text("SURNAME", 30)} + address() +
             QList<dbf::Field>{text("HOMETEL", 20), text("WORKTEL", 20), text("PATLIST1", 60), text("PATLIST2", 30),
                               text("PATLIST3", 30), date("DATEBIRTH"), date("REGDATE"), number("DOCTORID"),
                               number("CONSID"), text("SEX", 1), text("ENQUIRY", 50), memo("NOTES"), number("ACCOUNTID")}},
        {QStringLiteral("item.dbf"),
         {number("ITEMID"), date("APPTDATE"), number("CUSTID"), number("CONSID"), number("INVOICEID"), text("DSCRPTN", 60),
          number("ITEMPRICE", 10, 2), number("VATRATE", 6, 2), number("VATAMOUNT", 10, 2), number("ACCOUNTID")}},
        {QStringLiteral("invoice.dbf"),
         {number("INVOICEID"), number("CUSTID"), date("INVDATE"), date("PAIDDATE"), number("AMOUNTPAID", 12, 2),
          number("GRANDTOTAL", 12, 2), text("STATUS", 1), number("ACCOUNTID")}},
        {QStringLiteral("income.dbf"),
         {number("CUSTID"), date("DATE"), text("PAIDBY", 40), number("AMOUNT", 12, 2), number("INVOICEID"),
          text("HOWPAID", 20), text("CHQNUMBER", 20), number("ACCOUNTID")}},
        {QStringLiteral("consult.dbf"),
         {number("CONSID"), text("CONSNAME", 40), number("PCENT", 3), number("TIMEPERIOD", 3), text("INITIALS", 8),
          text("D1T0S", 5), text("D1T0E", 5)}},
        {QStringLiteral("accounts.dbf"), QList<dbf::Field>{number("ACCOUNTID"), text("NAME", 50)} + address()},
        {QStringLiteral("doctor.dbf"),
         QList<dbf::Field>{number("DOCTORID"), text("TITLE", 15), text("FIRSTNAME", 30), text("SURNAME", 30),
                           text("SURGERY", 50)} +
             address() + QList<dbf::Field>{text("TEL", 20), text("FAX", 20), text("CATEGORY", 20)}},
        {QStringLiteral("config.dbf"),
         QList<dbf::Field>{text("CLINICNAME", 60)} + address() + QList<dbf::Field>{text("TEL", 20), text("FAX", 20)}},
        {QStringLiteral("cases.dbf"),
         {number("CASEID"),     number("CUSTID"),     number("CONSID"),     number("DOCID"),      date("ADMDATE"),
          date("DISDATE"),      date("REVIEWDATE"),   date("REFDATE"),      date("ADMLETTER"),    date("DISLETTER"),
          memo("REASON"),       memo("DIAGNOSIS"),    text("DIAGCODE", 20), text("PATRESULT", 30), text("CONRESULT", 30),
          text("DISSTATUS", 30), text("CASEREF", 10), text("ADMSTATUS", 30), text("BODYSITE", 30), text("TPUNIT", 6),
          text("CAUSE", 30),    memo("PREEXIST"),     text("REFSOURCE", 30), text("REFER_REF", 30), memo("AGRFUNCOUT"),
          number("NUMAPPTS", 5), number("TIMEPRES", 5), text("RECURRENT", 1), text("TRAUMA", 1), text("CHRONIC", 1),
          text("ADMITPAIN", 3), text("DISPAIN", 3)}},
        {QStringLiteral("treatmnt.dbf"),
         {number("CASEID"), date("TREATDATE"), text("NOTES1", 80), text("NOTES2", 80), text("NOTES3", 80),
          text("NOTES4", 80), number("TREATLEN", 6, 2), number("PCNTASES", 6, 2), number("TRTCOST", 10, 2),
          text("INITIALS", 8)}},
        {QStringLiteral("corres.dbf"),
         {date("CORRESDATE"), text("TITLE", 40), text("SUBJECT", 60), text("AUTHOR", 30), text("FILENAME", 12)}},
    };
    return tables;
}

}  // namespace

// Ignores case, so Customer.DBF finds customer.dbf. An unknown table gives an empty list and no
// error. The result refers to static data and stays valid; the empty list is static too, because a
// reference to a local one would dangle.
const QList<dbf::Field>& parloweFields(const QString& table)
{
    static const QList<dbf::Field> none;
    const auto found = layouts().constFind(table.toLower());
    return found == layouts().cend() ? none : *found;
}

// ---------------------------------------------------------------- the writer

ParloweInstallation::ParloweInstallation(const QString& folder) : folder_(QDir(folder).absolutePath())
{
    // Creates the main folder along with the data folder. folder_ is already absolute here, so a
    // later change of the working directory does not move the installation.
    QDir().mkpath(dataFolder());
    QFile program(programFile());
    // Opening for writing would empty an existing program file, so one that is already there is
    // left alone. MZ is the signature at the start of a DOS or Windows program; nothing more is
    // written, so the file cannot run.
    if (!program.exists() && program.open(QIODevice::WriteOnly))
        program.write("MZ");
}

QString ParloweInstallation::programFile() const { return QDir(folder_).filePath(QStringLiteral("Parlowe.exe")); }
QString ParloweInstallation::dataFolder() const { return QDir(folder_).filePath(QStringLiteral("DB")); }

// A column named in leaveOut is missing from the file altogether, not just empty: with vatrate
// given for item.dbf, the table has no VATRATE column. The writer is made last because it needs
// the finished list of columns.
ParloweInstallation::Table::Table(const QString& path, const QString& table, const QStringList& leaveOut)
{
    for (const dbf::Field& field : parloweFields(table)) {
        if (!leaveOut.contains(field.name, Qt::CaseInsensitive))
            fields_ << field;
    }
    writer_ = std::make_unique<dbf::Writer>(path, fields_);
}

// Lines the values up with the columns by name. A name that is not a column is dropped without a
// word, which lets callers pass a row with more in it than the table holds. A column without a
// value gets an invalid QVariant. Names must match exactly, capitals included.
void ParloweInstallation::Table::append(const QVariantMap& row)
{
    // The list is a member and still holds the row before.
    values_.clear();
    for (const dbf::Field& field : std::as_const(fields_)) {
        const QVariant value = row.value(field.name);
        // Text as long as the field holds, as the program cut it when typed.
        values_ << (field.type == 'C' && value.typeId() == QMetaType::QString ? QVariant(value.toString().left(field.length))
                                                                                : value);
    }
    writer_->append(values_);
}

// To be called once, after the last row; append() must not follow it.
void ParloweInstallation::Table::finish() { writer_->finish(); }

// The name serves twice, as the file name in the data folder and as the key to the layout.
ParloweInstallation::Table ParloweInstallation::table(const QString& name, const QStringList& leaveOut) const
{
    return Table(QDir(dataFolder()).filePath(name), name, leaveOut);
}

// For tables whose rows are all in memory already. The large ones are appended to row by row
// instead, so that they never have to be held whole.
void ParloweInstallation::writeTable(const QString& name, const QList<QVariantMap>& rows, const QStringList& leaveOut) const
{
    Table writer = table(name, leaveOut);
    for (const QVariantMap& row : rows)
        writer.append(row);
    writer.finish();
}

// Gives each folder its own index, corres.dbf, with one letter file for each row. FILENAME is used
// for both: the index cuts it to 12 characters, the file on disk does not, so longer names would
// no longer match.
void ParloweInstallation::writeLetters(const QString& folderName, const QList<QVariantMap>& rows) const
{
    const QString folder = QDir(folder_).filePath(QStringLiteral("LETTERS/") + folderName);
    QDir().mkpath(folder);
    // Built directly and not through table(), which would place it in the data folder.
    Table index(QDir(folder).filePath(QStringLiteral("corres.dbf")), QStringLiteral("corres.dbf"), {});
    for (const QVariantMap& row : rows) {
        index.append(row);
        QFile letter(QDir(folder).filePath(row.value(QStringLiteral("FILENAME")).toString()));
        // The smallest RTF document that will do, with the subject as its only paragraph.
        if (letter.open(QIODevice::WriteOnly))
            letter.write("{\\rtf1\\ansi " + row.value(QStringLiteral("SUBJECT")).toString().toUtf8() + "\\par}");
    }
    index.finish();
}

// ---------------------------------------------------------------- the generator

namespace {

// Rounds to whole pence: 33.337 becomes 3333.7, then 3334, then 33.34. It clears away the small
// errors of sums and halves in floating point before an amount is stored or compared.
double pounds(double amount) { return std::round(amount * 100.0) / 100.0; }

// Meant for a single run: the account lists only grow, so a second run() on the same object would
// add to those of the first.
class Generator {
public:
    Generator(const ParloweInstallation& installation, const ParloweSizes& sizes)
        : at_(installation), sizes_(sizes), random_(sizes.seed)
    {
    }

    ParloweAccounts run(const std::function<void(const QString&)>& progress)
    {
        // The callback may be empty, and calling an empty std::function throws.
        const auto say = [&](const QString& step) {
            if (progress)
                progress(step);
        };
        say(QStringLiteral("registers"));
        writeRegisters();
        say(QStringLiteral("clients"));
        writeClients();
        say(QStringLiteral("treatments, invoices and payments"));
        writeBilling();
        say(QStringLiteral("case histories and letters"));
        writeCases();
        return accounts_;
    }

private:
    static constexpr int Practitioners = 10;
    static constexpr int HealthCompanies = 5;
    // The registers grow with the number of clients but keep a minimum, so that there is always
    // something to pick from. 20000 clients give 20 groups, 80 general practitioners and 20
    // consultants; 500 clients give 2, 5 and 3.
    int groups() const { return std::max(2, sizes_.clients / 1000); }
    int gps() const { return std::max(5, sizes_.clients / 250); }
    int consultants() const { return std::max(3, sizes_.clients / 1000); }

    // The keys are column names, so the result can go straight into a table with an address.
    // Callers overwrite or add what their table needs. Title and sex come from the same draw and
    // agree. A postcode looks like AB12 3CD, with its letters fixed.
    QVariantMap person()
    {
        const bool female = random_.chance(0.55);
        return {{QStringLiteral("TITLE"), female ? QStringLiteral("Mrs") : QStringLiteral("Mr")},
                {QStringLiteral("FIRSTNAME"), random_.pick(female ? names::FemaleFirstNames : names::MaleFirstNames)},
                {QStringLiteral("SURNAME"), random_.pick(names::Surnames)},
                {QStringLiteral("ADDRESS1"), QStringLiteral("%1 %2 %3")
                                                 .arg(random_.between(1, 200))
                                                 .arg(random_.pick(names::Streets), random_.pick(names::StreetKinds))},
                {QStringLiteral("ADDRESS2"), random_.pick(names::Towns)},
                {QStringLiteral("ADDRESS3"), random_.pick(names::Counties)},
                {QStringLiteral("POSTCODE"), QStringLiteral("AB%1 %2CD").arg(random_.between(1, 99)).arg(random_.below(10))},
                {QStringLiteral("SEX"), female ? QStringLiteral("F") : QStringLiteral("M")}};
    }

    void writeRegisters()
    {
        QList<QVariantMap> accounts;
        // Groups take the first numbers and health companies the next five: with 20 groups, 1 to
        // 20 and 21 to 25.
        for (int i = 1; i <= groups() + HealthCompanies; ++i) {
            const bool group = i <= groups();
            // Used for the address. The accounts table has no columns for the person's title,
            // names and sex, so append() drops them.
            QVariantMap row = person();
            row[QStringLiteral("ACCOUNTID")] = i;
            // Counts the health companies from 0: with 20 groups, account 21 takes entry 0 and
            // account 25 entry 4.
            row[QStringLiteral("NAME")] = group ? random_.pick(names::GroupNames) + QStringLiteral(" %1").arg(i)
                                                : names::HealthCompanies[(i - groups() - 1) % names::HealthCompanies.size()];
            accounts << row;
            (group ? accounts_.groups : accounts_.healthCompanies) << i;
        }
        at_.writeTable(QStringLiteral("accounts.dbf"), accounts);

        QList<QVariantMap> practitioners;
        // The numbers run from 1 without gaps, so other tables can refer to a practitioner with a
        // plain draw from 1 to Practitioners. P1, used in the treatment notes, is the first of
        // them.
        for (int i = 1; i <= Practitioners; ++i)
            practitioners << QVariantMap{{QStringLiteral("CONSID"), i},
                                         {QStringLiteral("CONSNAME"), random_.pick(names::Surnames)},
                                         {QStringLiteral("PCENT"), 60},
                                         {QStringLiteral("TIMEPERIOD"), 30},
                                         {QStringLiteral("INITIALS"), QStringLiteral("P%1").arg(i)},
                                         {QStringLiteral("D1T0S"), QStringLiteral("09:00")},
                                         {QStringLiteral("D1T0E"), QStringLiteral("17:00")}};
        at_.writeTable(QStringLiteral("consult.dbf"), practitioners);

        QList<QVariantMap> doctors;
        // General practitioners come first, so the numbers 1 to gps() are theirs alone.
        // writeClients() relies on this when it gives a client a doctor.
        for (int i = 1; i <= gps() + consultants(); ++i) {
            QVariantMap row = person();
            row[QStringLiteral("DOCTORID")] = i;
            // Replaces the Mr or Mrs that person() chose.
            row[QStringLiteral("TITLE")] = QStringLiteral("Dr");
            row[QStringLiteral("SURGERY")] = random_.pick(names::Towns) + QStringLiteral(" Surgery");
            row[QStringLiteral("TEL")] = QStringLiteral("01632 %1").arg(random_.between(100000, 999999));
            row[QStringLiteral("CATEGORY")] = i <= gps() ? QStringLiteral("G.P.") : QStringLiteral("Consultant");
            doctors << row;
        }
        at_.writeTable(QStringLiteral("doctor.dbf"), doctors);

        at_.writeTable(QStringLiteral("config.dbf"), {QVariantMap{{QStringLiteral("CLINICNAME"), QStringLiteral("Parlowe Clinic")},
                                                                  {QStringLiteral("ADDRESS1"), QStringLiteral("1 High Street")},
                                                                  {QStringLiteral("TEL"), QStringLiteral("01632 960000")}}});
    }

    void writeClients()
    {
        ParloweInstallation::Table clients = at_.table(QStringLiteral("customer.dbf"));
        const QDate first = QDate(2015, 1, 1);
        for (int id = 1; id <= sizes_.clients; ++id) {
            QVariantMap row = person();
            row[QStringLiteral("CUSTID")] = id;
            row[QStringLiteral("HOMETEL")] = QStringLiteral("01632 %1").arg(random_.between(100000, 999999));
            // The latest birth date is before the earliest registration date, so the two need no
            // check against each other.
            row[QStringLiteral("DATEBIRTH")] = random_.dateBetween(QDate(1930, 1, 1), QDate(2010, 12, 31));
            row[QStringLiteral("REGDATE")] = random_.dateBetween(first, QDate(2024, 12, 31));
            // One client in five has no doctor, and the column stays empty.
            if (random_.chance(0.8))
                row[QStringLiteral("DOCTORID")] = random_.between(1, gps());
            row[QStringLiteral("CONSID")] = random_.between(1, Practitioners);
            if (random_.chance(0.3))
                row[QStringLiteral("NOTES")] = random_.pick(names::Symptoms);
            // 0 stands for no account. The second chance is only tried when the first fails, so
            // about 5 % of the clients belong to a group, 19 % (a fifth of the other 95 %) to a
            // health company and 76 % to neither. Of 20000 clients that is about 1000, 3800 and
            // 15200.
            qint64 account = 0;
            if (random_.chance(0.05))
                account = accounts_.groups[random_.below(int(accounts_.groups.size()))];
            else if (random_.chance(0.2))
                account = accounts_.healthCompanies[random_.below(int(accounts_.healthCompanies.size()))];
            if (account)
                row[QStringLiteral("ACCOUNTID")] = account;
            // Recorded for clients without an account too, because writeBilling() finds a client's
            // entry by position.
            clientAccounts_.push_back(account);
            clients.append(row);
        }
        clients.finish();
    }

    // Five treatments a client, invoiced three at a time, most invoices paid.
    void writeBilling()
    {
        // All three tables stay open together, since each client adds rows to them in turn. Item
        // and invoice numbers run on across clients.
        ParloweInstallation::Table items = at_.table(QStringLiteral("item.dbf"));
        ParloweInstallation::Table invoices = at_.table(QStringLiteral("invoice.dbf"));
        ParloweInstallation::Table income = at_.table(QStringLiteral("income.dbf"));
        qint64 item = 0;
        qint64 invoice = 0;
        for (int client = 1; client <= sizes_.clients; ++client) {
            const qint64 account = clientAccounts_[size_t(client - 1)];
            // Starting by the end of June 2024 leaves room for the rest: five gaps of up to 14
            // days end by 8 September, and a payment two weeks later by 22 September.
            QDate day = random_.dateBetween(QDate(2023, 1, 1), QDate(2024, 6, 30));
            double total = 0.0;
            int onInvoice = 0;
            for (int n = 0; n < 5; ++n) {
                // The first three treatments are always invoiced; the fourth and fifth each have
                // an even chance, drawn only for them.
                const bool invoiced = n < 3 || random_.chance(0.5);
                // A number is taken when an invoice gets its first item, and the following items
                // share it: treatments 0, 1 and 2 carry one number, and the next invoiced one
                // takes a new number.
                if (invoiced && onInvoice == 0)
                    ++invoice;
                // Prices run from 25 to 60 in steps of 5.
                const double price = pounds(25.0 + 5.0 * random_.below(8));
                items.append({{QStringLiteral("ITEMID"), ++item},
                              {QStringLiteral("APPTDATE"), day},
                              {QStringLiteral("CUSTID"), client},
                              {QStringLiteral("CONSID"), random_.between(1, Practitioners)},
                              {QStringLiteral("INVOICEID"), invoiced ? invoice : 0},
                              {QStringLiteral("DSCRPTN"), random_.chance(0.7) ? QStringLiteral("Treatment")
                                                                              : QStringLiteral("Assessment")},
                              {QStringLiteral("ITEMPRICE"), price},
                              {QStringLiteral("VATRATE"), 0.0},
                              {QStringLiteral("VATAMOUNT"), 0.0},
                              {QStringLiteral("ACCOUNTID"), account ? QVariant(account) : QVariant()}});
                // Moved on before the invoice is written, so an invoice is dated 3 to 14 days
                // after its last treatment and never on the same day.
                day = day.addDays(random_.between(3, 14));
                if (!invoiced)
                    continue;
                total += price;
                if (++onInvoice == 3 || n == 4) {
                    writeInvoice(invoices, income, invoice, client, account, day, pounds(total));
                    total = 0.0;
                    onInvoice = 0;
                }
            }
        }
        items.finish();
        invoices.finish();
        income.finish();
    }

    void writeInvoice(ParloweInstallation::Table& invoices, ParloweInstallation::Table& income, qint64 invoice,
                      int client, qint64 account, const QDate& day, double total)
    {
        const int fate = random_.below(20);  // 0 written off, 1-3 part paid, 4-5 unpaid, else paid
        // Of 20 equally likely fates, 14 are paid in full, 3 by half, 2 not at all and 1 is
        // written off. Half of 125.00 is 62.50.
        const double paid = fate == 0 ? 0.0 : fate <= 3 ? pounds(total / 2.0) : fate <= 5 ? 0.0 : total;
        // The exact comparison for PAIDDATE holds, because a full payment is a copy of the total,
        // and the total is at least 25, so neither nothing nor half can equal it. A part payment
        // therefore has no paid date. STATUS only sets the written-off invoices apart; how much is
        // still owed shows in AMOUNTPAID and GRANDTOTAL.
        invoices.append({{QStringLiteral("INVOICEID"), invoice},
                         {QStringLiteral("CUSTID"), client},
                         {QStringLiteral("INVDATE"), day},
                         {QStringLiteral("PAIDDATE"), paid == total ? QVariant(day.addDays(14)) : QVariant()},
                         {QStringLiteral("AMOUNTPAID"), paid},
                         {QStringLiteral("GRANDTOTAL"), total},
                         {QStringLiteral("STATUS"), fate == 0 ? QStringLiteral("O") : QStringLiteral("P")},
                         {QStringLiteral("ACCOUNTID"), account ? QVariant(account) : QVariant()}});
        // Matches AMOUNTPAID on the invoice, so the two tables agree. A half payment gets a row
        // here as well, dated like a full one.
        if (paid > 0.0)
            income.append({{QStringLiteral("CUSTID"), client},
                           {QStringLiteral("DATE"), day.addDays(14)},
                           {QStringLiteral("PAIDBY"), QStringLiteral("Client")},
                           {QStringLiteral("AMOUNT"), paid},
                           {QStringLiteral("INVOICEID"), invoice},
                           {QStringLiteral("HOWPAID"), random_.pick(names::PaymentMethods)},
                           {QStringLiteral("ACCOUNTID"), account ? QVariant(account) : QVariant()}});
        // Carries invoice number 0 and is not counted in any AMOUNTPAID, so the income table adds
        // up to slightly more than the invoices show as paid.
        if (random_.chance(0.02))  // a payment only logged to the account
            income.append({{QStringLiteral("CUSTID"), client},
                           {QStringLiteral("DATE"), day},
                           {QStringLiteral("AMOUNT"), 10.0},
                           {QStringLiteral("INVOICEID"), 0},
                           {QStringLiteral("HOWPAID"), QStringLiteral("Cash")}});
    }

    // A case history for one client in ten, three notes a case, and the
    // same clients' letters.
    void writeCases()
    {
        ParloweInstallation::Table cases = at_.table(QStringLiteral("cases.dbf"));
        ParloweInstallation::Table notes = at_.table(QStringLiteral("treatmnt.dbf"));
        qint64 caseId = 0;
        // Takes clients 1, 11, 21 and so on, so 20000 clients give 2000 cases. Case numbers count
        // up by one: case 3 belongs to client 21.
        for (int client = 1; client <= sizes_.clients; client += 10) {
            const QDate admitted = random_.dateBetween(QDate(2023, 1, 1), QDate(2024, 6, 30));
            cases.append({{QStringLiteral("CASEID"), ++caseId},
                          {QStringLiteral("CUSTID"), client},
                          {QStringLiteral("CONSID"), random_.between(1, Practitioners)},
                          {QStringLiteral("ADMDATE"), admitted},
                          {QStringLiteral("REASON"), random_.pick(names::Symptoms)},
                          {QStringLiteral("CAUSE"), random_.pick(names::InjuryCauses)},
                          {QStringLiteral("RECURRENT"), random_.chance(0.3) ? QStringLiteral("R") : QString()},
                          {QStringLiteral("ADMITPAIN"), QString::number(random_.between(1, 10))}});
            // The notes are a week apart, on the day of admission and 7 and 14 days later. The cut
            // to 80 characters is the width of the columns.
            for (int n = 0; n < 3; ++n)
                notes.append({{QStringLiteral("CASEID"), caseId},
                              {QStringLiteral("TREATDATE"), admitted.addDays(7 * n)},
                              {QStringLiteral("NOTES1"), random_.pick(names::SoapSubjective).left(80)},
                              {QStringLiteral("NOTES2"), random_.pick(names::SoapPlan).left(80)},
                              {QStringLiteral("TREATLEN"), 30.0},
                              {QStringLiteral("INITIALS"), QStringLiteral("P1")}});
            QList<QVariantMap> letters;
            // The first pass always goes through, so each of these clients has at least one
            // letter, and none has more than three.
            for (int n = 1; n <= random_.between(1, 3); ++n)
                letters << QVariantMap{{QStringLiteral("CORRESDATE"), admitted.addDays(n)},
                                       {QStringLiteral("TITLE"), QStringLiteral("Letter %1").arg(n)},
                                       {QStringLiteral("SUBJECT"), QStringLiteral("Appointment")},
                                       {QStringLiteral("AUTHOR"), QStringLiteral("Reception")},
                                       {QStringLiteral("FILENAME"), QStringLiteral("L%1.RTF").arg(n)}};
            // The folder is named after the client number, for example LETTERS/21. Names such as
            // L1.RTF start again for each client, and the separate folders keep them from
            // clashing.
            at_.writeLetters(QString::number(client), letters);
        }
        cases.finish();
        notes.finish();
    }

    // Only a reference, so the installation must outlive the generator.
    const ParloweInstallation& at_;
    ParloweSizes sizes_;
    Random random_;
    // Filled by writeRegisters(), read by writeClients() and handed back by run(), so that the
    // caller learns which numbers are groups and which are health companies.
    ParloweAccounts accounts_;
    // The account of client n is at n - 1, with 0 for none.
    std::vector<qint64> clientAccounts_;
};

}  // namespace

// Makes a new generator for each call, so each starts again from the seed with empty lists. The
// progress callback may be left empty.
ParloweAccounts generateParlowePractice(const ParloweInstallation& installation, const ParloweSizes& sizes,
                                        const std::function<void(const QString& step)>& progress)
{
    return Generator(installation, sizes).run(progress);
}

}  // namespace bench
