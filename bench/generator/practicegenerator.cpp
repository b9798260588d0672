/*
 * Builds a practice database of invented data by copying a master database and filling the copy.
 * PracticeGenerator::generate checks the sizes, works on a temporary file beside the target and
 * renames it once Filler::fill has finished. Filler first plans clients, treatments, invoices and
 * payments in vectors that refer to one another by index, then writes them through TableWriter
 * objects that share one batched transaction. Later steps read what earlier ones planned, and the
 * random draws come from a seeded generator, so moving a step or adding a draw changes the data
 * that follows.
 */
#include "bench/generator/practicegenerator.h"

#include "bench/generator/names.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/picture/storedpicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

namespace bench {

// Returns the first problem found, or an empty string when the sizes can be used. The text has no
// capital and no full stop because generate() puts it in the middle of a sentence.
QString PracticeSizes::problem() const
{
    if (clients < 20)
        return QStringLiteral("a practice needs at least 20 clients");
    // Zero is allowed: every client then gets a count of 0 and the case notes skip them all.
    if (treatments < 0)
        return QStringLiteral("the number of treatments cannot be negative");
    if (years < 1 || years > 50)
        return QStringLiteral("years must lie between 1 and 50");
    // The first day, the invoice cut-off and the diary are all reckoned back from this date.
    if (!until.isValid())
        return QStringLiteral("the last day is not a valid date");
    return {};
}

namespace {

// Rows written between two commits: large enough that commits cost little,
// small enough that the engine's undo log stays small.
constexpr int CommitEvery = 10000;

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

// These overloads turn the "none" value of each type into an invalid QVariant, which stands for a
// blank column. For numbers that value is 0, so the int form suits keys that count from 1 and not
// amounts where 0 means something.
QVariant orNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }
QVariant orNull(int number) { return number == 0 ? QVariant() : QVariant(number); }
QVariant orNull(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }

// Gives text, not a number. Some columns take other words for the same thing, such as "Yes" and
// "No" or "T" and "F", so check the column before using this.
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// For 10 February 2024 this gives 29 February 2024; a date that is already the month's last day
// comes back unchanged.
QDate endOfMonth(const QDate& date) { return QDate(date.year(), date.month(), date.daysInMonth()); }

// One transaction for the whole fill, committed every CommitEvery rows.
class BatchedTransaction {
public:
    explicit BatchedTransaction(db::Connection& connection) : transaction_(connection) {}
    db::Transaction& transaction() { return transaction_; }
    // Counts the rows of all tables together, so a commit can fall in the middle of any table. A
    // fill that fails may therefore leave committed rows behind, which is why generate() throws
    // the whole file away.
    void rowWritten()
    {
        if (++pending_ >= CommitEvery)
            commit();
    }
    // Also called directly by resetGenerators() for the last, incomplete batch, which rowWritten()
    // would leave uncommitted. The count starts again even when there was no active transaction to
    // commit.
    void commit()
    {
        if (transaction_.active())
            transaction_.commit();
        pending_ = 0;
    }

private:
    db::Transaction transaction_;
    int pending_ = 0;
};

// A prepared insert into one table; each row gives its values in column order.
class TableWriter {
public:
    // The row count is held by reference, so its entry in `counts` must stay in place while this
    // writer lives, even as other writers add entries for their tables. The table's entry is made
    // here, so a table that gets no rows is still listed, with 0.
    TableWriter(BatchedTransaction& batch, RowCounts& counts, const QString& table, const QStringList& columns)
        : batch_(batch), count_(counts[table]), columns_(columns), query_(batch.transaction().connection(), &batch.transaction())
    {
        // Each parameter bears its column's name, which is how write() addresses it: METHODPY with
        // the column METHODPAY gives "insert into METHODPY (METHODPAY) values (:METHODPAY)".
        QStringList params;
        for (const QString& column : columns)
            params << QLatin1Char(':') + column;
        query_.setSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    }

    // Values are matched to columns by position alone, so a column added to a writer's list needs
    // its value at the same place in each write() call.
    void write(const QVariantList& values)
    {
        // Q_ASSERT is compiled out of release builds, so a wrong number of values shows up here
        // only in a debug build.
        Q_ASSERT(values.size() == columns_.size());
        for (int i = 0; i < columns_.size(); ++i)
            query_.setParam(columns_[i], values[i]);
        query_.execSQL();
        // Counted after the insert has returned, so a row whose insert throws is not in the
        // totals.
        ++count_;
        batch_.rowWritten();
    }

private:
    BatchedTransaction& batch_;
    qint64& count_;
    QStringList columns_;
    db::Query query_;
};

// Who is billed for a client's treatments. Client::payer() derives it, and the flags ISGROUPTREAT,
// ISHEALTHINV and the like are written from it.
enum class Payer : char { Private, HealthCompany, Group, Contract };

// A planned client. planClients() fills in the person and the payer, planTreatments() the dates
// and the number of treatments, and only then can the row be written.
struct Client {
    int account = 0;
    Person person;
    // Position in names::HealthCompanies counted from 1, which is also the company's COMNUMBER; 0
    // means none. planClients() sets at most one of healthCompany, group and contract.
    int healthCompany = 0;
    // Position in groups_ counted from 1, with 0 for none. It is not the group's account number;
    // accountOfGroup(group - 1) gives that.
    int group = 0;
    // Position in contracts_ counted from 1, with 0 for none.
    int contract = 0;
    int practitioner = 0;
    // Up to 29 days before the first day of the client's course, so it can lie before the
    // practice's first day. A client without treatments gets a random day of the span.
    QDate registered;
    // Invalid for a client who was never treated; writeClients() tests for that before it compares
    // the date.
    QDate lastTreatment;
    int treatments = 0;
    Payer payer() const
    {
        // The order decides if more than one were set: contract before group before health
        // company.
        return contract ? Payer::Contract : group ? Payer::Group : healthCompany ? Payer::HealthCompany : Payer::Private;
    }
};

// A planned visit. Its place in treatments_ becomes its TREATNUM, less one, so the vector must
// keep its order once planTreatments() has sorted it.
struct Treatment {
    int client = 0;  // index into the clients
    QDate date;
    // Index from 0 into names::Tariff, whereas the tariff's key in TREAT is one higher.
    short tariff = 0;
    short practitioner = 0;
    // Index into names::TreatmentNotes, or -1 for no note.
    short note = -1;
    bool didNotAttend = false;
    // Stays -1 for treatments that are not invoiced: those of contract clients, the latest ones
    // and the few that were missed.
    int invoice = -1;  // index into the invoices
    // Set at the end of planPayments(), and only when the whole invoice was paid.
    bool paid = false;
};

// A planned invoice. Treatments and payments refer to it by its place in invoices_, so numbering
// leaves that order alone and fills in `number` instead.
struct Invoice {
    int number = 0;
    // The account of a client, a group or a contract; `payer` tells which, and payerName() needs
    // both to find the name.
    int account = 0;
    QDate date;
    Payer payer = Payer::Private;
    // Counts from 0, unlike Client::group. Invoices to clients and health companies hold -1 here,
    // so look at `payer` before using it as an index.
    int group = 0;  // index into the groups, for a group invoice
    double total = 0.0;  // the treatments' charges, or the contract's monthly amount
    // Valid only when the invoice was paid in full. The rest of the code takes a valid date here
    // as the sign of a paid invoice.
    QDate datePaid;
    // The amount received, whether part or whole: an invoice paid in full has its total here.
    double partPaid = 0.0;
    int payment = -1;  // index into the payments
    QDate writtenOff;
};

// A planned payment. planInvoices() gives an invoice no payment and planPayments() at most one.
struct Payment {
    int number = 0;
    int invoice = 0;  // index into the invoices
    QDate date;
    double amount = 0.0;
    // Index from 0 into names::PaymentMethods.
    int method = 0;
};

// An account holder other than a client: `key` is the account number and `name` the text written
// to the tables.
struct Named {
    int key = 0;
    QString name;
};

// Numbers the items 1, 2, ... in the order of their dates, as the practice issued them.
template <class Item>
void numberByDate(std::vector<Item>& items)
{
    // Sorts a list of positions and not the items, because other vectors hold indexes into them.
    // Items dated 5 May, 1 May and 5 May get the numbers 2, 1 and 3; the stable sort keeps items
    // of the same day in their planned order.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].date < items[b].date; });
    for (size_t rank = 0; rank < order.size(); ++rank)
        items[order[rank]].number = int(rank) + 1;
}

// Plans a practice in memory and writes it table by table.
class Filler {
public:
    // The span includes both its ends: one year until 31 December 2023 goes back to 31 December
    // 2022 and a day forward, to 1 January 2023. `sizes` is kept by reference and must outlive the
    // Filler.
    Filler(const PracticeSizes& sizes, db::Connection& connection, const PracticeGenerator::Progress& progress)
        : sizes_(sizes), random_(sizes.seed), people_(random_), batch_(connection), progress_(progress),
          firstDay_(sizes.until.addYears(-sizes.years).addDays(1))
    {
    }

    // The returned counts hold the rows each writer inserted. Any exception leaves the fill
    // unfinished; there is no way to resume it.
    RowCounts fill()
    {
        step(QStringLiteral("registers"));
        // Comes first because it hands out the account numbers of groups and contracts, which
        // decide where the clients' numbers begin.
        writeRegisters();
        step(QStringLiteral("clients"));
        planClients();
        planTreatments();
        // Waits for planTreatments(), which sets the registration date and the last treatment that
        // go into each client's row.
        writeClients();
        step(QStringLiteral("treatments, invoices and payments"));
        planInvoices();
        planPayments();
        // Waits for both plans: a treatment's row holds its invoice's number and whether that
        // invoice was paid.
        writeTreatments();
        writeInvoices();
        writePayments();
        step(QStringLiteral("diary"));
        writeDiary();
        step(QStringLiteral("waiting lists and loans"));
        writeWaitingLists();
        writeLoans();
        step(QStringLiteral("case notes"));
        writeOutcomeOptions();
        writeCaseNotes();
        step(QStringLiteral("the practice's books"));
        writeBooks();
        step(QStringLiteral("generators"));
        // Must stay last, since it also commits the rows of the final batch.
        resetGenerators();
        return counts_;
    }

private:
    void step(const QString& name)
    {
        // The callback is optional, and an empty std::function would throw if called.
        if (progress_)
            progress_(name);
    }

    TableWriter writer(const QString& table, const QStringList& columns)
    {
        return TableWriter(batch_, counts_, table, columns);
    }

    // Takes the index from 0, so callers pass Client::group less one.
    int accountOfGroup(int group) const { return groups_[size_t(group)].key; }

    // ------------------------------------------------------------ registers

    void writeRegisters()
    {
        writePractitioners();
        writeDoctors(QStringLiteral("GP"), QStringLiteral("DOCNUMBER"), sizes_.gps(), QStringLiteral(" Medical Centre"));
        writeDoctors(QStringLiteral("CONS"), QStringLiteral("CONSNUMBER"), sizes_.consultants(),
                     QStringLiteral(" General Hospital"));
        writeHealthCompanies();
        writeGroupsAndContracts();
        writeLists();
        writeSettings();
    }

    void writePractitioners()
    {
        // With five working practitioners the numbers run from 1 to 7, and 6 and 7 are dormant.
        // The random picks elsewhere stop at sizes_.practitioners(), so the dormant ones get no
        // treatments or appointments.
        TableWriter physio = writer(QStringLiteral("PHYSIO"),
                                    {"PHYNUMBER", "TITLE", "FIRST", "SURNAME", "INITIALS", "ADD1", "ADD3", "POSTCODE",
                                     "TEL1", "EMAIL", "QUALIFICAT", "STARTTIME", "FINISHTIME", "SCHPERIOD",
                                     "PERCENTAGE", "DORMANT"});
        TableWriter resources = writer(QStringLiteral("RESOURCES"),
                                       {"RESOURCEID", "CAPTION", "RESORDER", "VISIBLE", "MONVIS", "TUEVIS", "WEDVIS",
                                        "THUVIS", "FRIVIS", "SATVIS", "SUNVIS", "DAYBEGIN", "DAYEND", "TITLECOLOUR"});
        // Two former practitioners stay in the register as dormant.
        for (int number = 1; number <= sizes_.practitioners() + 2; ++number) {
            const Person p = people_.person();
            const bool dormant = number > sizes_.practitioners();
            physio.write({number, p.title, p.first, p.surname, p.first.left(1) + p.surname.left(1), p.add1, p.add3,
                          p.postcode, p.phone, orNull(p.email), QStringLiteral("MCSP"), QStringLiteral("08:00"),
                          QStringLiteral("18:00"), 30, random_.between(40, 70), dormant ? 1 : 0});
            practitionerNames_.push_back(p.first + QLatin1Char(' ') + p.surname);
            // A dormant practitioner gets no row in RESOURCES, and so no diary.
            if (dormant)
                continue;
            static const int titleColours[] = {65535, 16776960, 65280, 12632256, 16777215};
            // RESOURCEID repeats the practitioner's number, which writeDiary() relies on. Monday
            // to Friday are shown and the weekend is not, and the hours are 8 to 18, matching the
            // appointments made there. The sixth practitioner has the first one's colour again.
            resources.write({number, p.first + QLatin1Char(' ') + p.surname, number, "1", "1", "1", "1", "1", "1",
                             "0", "0", QTime(8, 0), QTime(18, 0), titleColours[number % 5]});
        }
    }

    void writeDoctors(const QString& table, const QString& key, int count, const QString& placeSuffix)
    {
        // The two doctors' tables differ only in the name of the key column, so one method fills
        // both. `placeSuffix` is joined on as it stands and must bring its own leading space.
        TableWriter doctors = writer(table, {key, "TITLE", "FIRST", "SURNAME", "INITIALS", "PRACTICE", "ADD1",
                                             "ADD3", "POSTCODE", "TEL1"});
        for (int number = 1; number <= count; ++number) {
            const Person p = people_.person();
            doctors.write({number, "Dr", p.first, p.surname, p.first.left(1) + p.surname.left(1),
                           p.add3 + placeSuffix, p.add1, p.add3, p.postcode, p.phone});
        }
    }

    void writeHealthCompanies()
    {
        TableWriter companies = writer(QStringLiteral("HEALTHCO"),
                                       {"COMNUMBER", "NAME", "ADD1", "ADD3", "POSTCODE", "TEL1", "PROVIDER"});
        // The keys follow the order of names::HealthCompanies, so that Client::healthCompany can
        // serve as both key and list position.
        for (int i = 0; i < names::HealthCompanies.size(); ++i) {
            const Person p = people_.person();
            companies.write({i + 1, names::HealthCompanies[i], p.add1, p.add3, p.postcode, p.phone,
                             QStringLiteral("PR") + QString::number(random_.between(10000, 99999))});
        }
    }

    // Groups and contracts take the first account numbers; clients follow.
    void writeGroupsAndContracts()
    {
        TableWriter groups = writer(QStringLiteral("GROUP_"),
                                    {"ACCNUMBER", "NAME", "ADD1", "ADD3", "POSTCODE", "TEL1", "PERIOD", "DAT_"});
        // One counter runs through both tables, as their accounts share one range with the
        // clients'. With three groups and two contracts, the groups get 1 to 3, the contracts 4
        // and 5, and the first client 6.
        int account = 0;
        for (int i = 0; i < sizes_.groups(); ++i) {
            const Person p = people_.person();
            // Cut to 40 characters before it is stored in groups_, so the name repeated in client
            // and invoice rows is the same as the one in GROUP_.
            const QString name = (p.add3 + QLatin1Char(' ') + random_.pick(names::GroupNames)).left(40);
            groups.write({++account, name, p.add1, p.add3, p.postcode, p.phone, "Monthly", firstDay_});
            groups_.push_back({account, name});
        }
        TableWriter contracts = writer(QStringLiteral("CONTRACTS"),
                                       {"CONTRACTNUM", "NAME", "NAME2", "ADD1", "ADD3", "POSTCODE", "MONTHLYAMOUNT",
                                        "INCLUDEINBILLING"});
        for (int i = 0; i < sizes_.contracts(); ++i) {
            const Person p = people_.person();
            // Once the list of names is used up it starts again with the index added to keep names
            // apart: with four names, the fifth contract has the first name followed by " 4".
            const QString name = names::ContractNames[i % names::ContractNames.size()] +
                                 (i < names::ContractNames.size() ? QString() : QLatin1Char(' ') + QString::number(i));
            // A multiple of 25: a draw of 20 makes 500 a month and one of 120 makes 3000.
            const double monthly = cents(random_.between(20, 120) * 25.0);
            contracts.write({++account, name, name, p.add1, p.add3, p.postcode.left(8), monthly, "1"});
            // The name is kept whole here; payerName() cuts it to 40 characters for the payments.
            contracts_.push_back({account, name});
            contractAmounts_.push_back(monthly);
        }
        // Clients are numbered upwards from here without gaps, so an account number less this
        // value is the client's index.
        firstClientAccount_ = account + 1;
    }

    void writeLists()
    {
        TableWriter referrals = writer(QStringLiteral("REFERRAL"), {"REFNUM", "NAME"});
        for (int i = 0; i < names::ReferralSources.size(); ++i)
            referrals.write({i + 1, names::ReferralSources[i]});
        TableWriter tariff = writer(QStringLiteral("TREAT"), {"TREATNUM", "LINE", "CHARGE", "CODE", "HEALTHCO"});
        for (size_t i = 0; i < names::Tariff.size(); ++i) {
            const auto& t = names::Tariff[i];
            // The key is the index plus one. Treatments do not refer to it; writeTreatments()
            // copies the line and the charge instead.
            tariff.write({int(i) + 1, t.line, t.charge, t.code, 0});
        }
        TableWriter items = writer(QStringLiteral("ITEM"), {"ITEMNUM", "LINE", "PRODCODE", "CHARGE", "NUMINSTOCK", "FORSALE"});
        // The code is the number padded to three digits, so the first item is P001 and the twelfth
        // P012. writeLoans() counts on the key being the list position plus one.
        for (int i = 0; i < names::LoanItems.size(); ++i)
            items.write({i + 1, names::LoanItems[i], QStringLiteral("P%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                         cents(random_.between(5, 80) + 0.99), random_.between(2, 20), "No"});
        TableWriter methods = writer(QStringLiteral("METHODPY"), {"METHODPAY"});
        for (const QString& method : names::PaymentMethods)
            methods.write({method});
    }

    void writeSettings()
    {
        // The practice gets the address of an invented person. Each of the two writers below lives
        // for one statement, as its table gets a single row.
        const Person p = people_.person();
        writer(QStringLiteral("CONFIG"), {"PRACNAME", "PRACADD1", "PRACADD2", "PRACADD3", "PRACPCODE", "TEL1", "YEARSTART", "VER"})
            .write({QStringLiteral("%1 Physiotherapy and Sports Injury Clinic").arg(p.add3), p.add1, p.add3, p.add4,
                    p.postcode, p.phone, QDate(sizes_.until.year(), 1, 1), QStringLiteral("2.4.0.4")});
        // Every right for the practice's administrator.
        writer(QStringLiteral("SEC"), {"SECNUM", "USERNAME", "ATTRIBUTES"}).write({1, "SYSDBA", 0x7fffffff});
    }

    // ------------------------------------------------------------ clients

    void planClients()
    {
        // Weights of 1/2, 1/3, 1/4 and so on make the companies unequal in size: the first is
        // picked twice as often as the third.
        std::vector<double> companyWeights;
        for (int i = 0; i < names::HealthCompanies.size(); ++i)
            companyWeights.push_back(1.0 / (i + 2.0));
        const WeightedPick company(companyWeights);
        clients_.resize(size_t(sizes_.clients));
        for (int i = 0; i < sizes_.clients; ++i) {
            Client& c = clients_[size_t(i)];
            c.account = firstClientAccount_ + i;
            c.person = people_.person();
            // One draw decides the payer: below 0.02 a contract, up to 0.07 a group, up to 0.40 a
            // health company, and the remaining 60 per cent pay for themselves. The picks expect
            // at least one contract and one group to exist.
            const double kind = random_.unit();
            if (kind < 0.02)
                c.contract = random_.below(int(contracts_.size())) + 1;
            else if (kind < 0.07)
                c.group = random_.below(int(groups_.size())) + 1;
            else if (kind < 0.40)  // about a third with a health company
                c.healthCompany = company(random_) + 1;
            c.practitioner = random_.between(1, sizes_.practitioners());
        }
    }

    // How many treatments each client has: most a short course, some a
    // long one, a few attend every week for years, some never came.
    std::vector<int> treatmentCounts()
    {
        // The weights only set the proportions between clients; the counts are scaled so that they
        // add up to exactly sizes_.treatments.
        std::vector<double> weights(clients_.size());
        for (double& w : weights) {
            const double kind = random_.unit();
            // Five per cent get no weight and so no treatments, 80 per cent a short course, 14 per
            // cent a longer one and one per cent a very long one.
            w = kind < 0.05 ? 0.0 : kind < 0.85 ? random_.between(1, 12) : kind < 0.99 ? random_.between(13, 60)
                                                                                      : random_.between(61, 250);
        }
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        std::vector<int> counts(clients_.size());
        qint64 given = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            // Rounds down so that the sum cannot pass the target. Weights 3, 0 and 6 with 10
            // treatments give 3, 0 and 6, and the one left over goes to the first client. The test
            // on `total` avoids a division by zero.
            counts[i] = total > 0 ? int(std::floor(weights[i] * sizes_.treatments / total)) : 0;
            given += counts[i];
        }
        // The rounding remainder goes to clients who are treated anyway.
        for (size_t i = 0; given < sizes_.treatments; i = (i + 1) % counts.size()) {
            // Skips clients with no weight, so that those who never came stay at 0. Rounding down
            // loses less than one treatment per client, so no more than about one round is needed.
            if (weights[i] > 0.0) {
                ++counts[i];
                ++given;
            }
        }
        return counts;
    }

    void planTreatments()
    {
        const std::vector<int> counts = treatmentCounts();
        // Counts both ends: from 1 January to 31 December 2023 is 364 days apart and 365 days
        // long.
        const int windowDays = int(firstDay_.daysTo(sizes_.until)) + 1;
        treatments_.reserve(size_t(sizes_.treatments));
        for (size_t i = 0; i < clients_.size(); ++i) {
            Client& c = clients_[i];
            // The span of a course grows with the number of visits, at 5 to 10 days for each, and
            // stops at the whole window. It is at least one day, so that the draws below have
            // something to choose from.
            const int count = counts[i];
            // A course of weekly visits, or the whole span for the regulars.
            const int span = std::min(windowDays, std::max(1, count * random_.between(5, 10)));
            // Leaves room for the whole span before the last day. With 365 days and a span of 70,
            // the start is 0 to 295 days in, and the last possible visit falls on day 295 + 69 =
            // 364, the last of the window.
            const QDate start = firstDay_.addDays(random_.below(windowDays - span + 1));
            // Days are drawn independently, so a client can have two treatments on the same day.
            std::vector<int> offsets(static_cast<size_t>(count));
            for (int& o : offsets)
                o = random_.below(span);
            // Sorted so that visit 0 is the earliest, which decides its tariff, and offsets.back()
            // is the last visit.
            std::sort(offsets.begin(), offsets.end());
            for (int n = 0; n < count; ++n) {
                Treatment t;
                t.client = int(i);
                t.date = start.addDays(offsets[size_t(n)]);
                // The first visit uses the tariff's first line; of the others, 70 per cent use the
                // second line and the rest one from the third on.
                t.tariff = short(n == 0 ? 0 : random_.chance(0.7) ? 1 : random_.between(2, int(names::Tariff.size()) - 1));
                // The other 15 per cent are drawn from all working practitioners, so the client's
                // own can come up there too.
                t.practitioner = short(random_.chance(0.85) ? c.practitioner : random_.between(1, sizes_.practitioners()));
                t.note = short(random_.chance(0.3) ? random_.below(int(names::TreatmentNotes.size())) : -1);
                // A visit not attended keeps its charge and is invoiced like the others;
                // planInvoices() does not look at this mark.
                t.didNotAttend = random_.chance(0.03);
                treatments_.push_back(t);
            }
            c.treatments = count;
            // `start` may lie some days before the first visit, as the first offset need not be 0.
            c.registered = count ? start.addDays(-random_.below(30)) : random_.dateBetween(firstDay_, sizes_.until);
            c.lastTreatment = count ? start.addDays(offsets.back()) : QDate();
        }
        // The practice recorded them day by day, so keys follow the dates and
        // one client's rows lie scattered through the table.
        std::stable_sort(treatments_.begin(), treatments_.end(),
                         [](const Treatment& a, const Treatment& b) { return a.date < b.date; });
    }

    QString idCode(int client) const
    {
        // Takes the client's index from 0. With three sites, clients 0, 1 and 2 get number 00001
        // at one site each, and client 3 gets 00002 at the first. Codes stay distinct as long as
        // the sites' prefixes do.
        const int site = client % names::Sites.size();
        return names::Sites[site] + QStringLiteral("%1").arg(client / names::Sites.size() + 1, 5, 10, QLatin1Char('0'));
    }

    void writeClients()
    {
        TableWriter patper = writer(
            QStringLiteral("PATPER"),
            {"ACCNUMBER", "TITLE",      "FIRST",      "MIDDLE",     "SURNAME",     "INITIALS", "ADD1",      "ADD2",
             "ADD3",      "ADD4",       "POSTCODE",   "TEL1",       "MOBILE",      "EMAIL",    "DOB",       "GENDER",
             "REG",       "DATESTART",  "OCCUPATION", "EMPLOYER",   "DIAGNOSIS",   "MAILSHOTS", "IDCODE",   "ACTIVED",
             "EPISODE",   "DOCNUMBER",  "CONSNUMBER", "PHYNUMBER",  "REFERRAL",    "COMNUMBER", "HEALTHNUM", "GROUPACCNU",
             "GROU_",     "GROUPREGNO", "CONTRACTNUM", "METHODPAY", "BILLINGADD", "BILLHEALTH", "MAXTREATNUM"});
        // Clients whose last treatment lies before this day, or who had none, become dormant half
        // of the time.
        const QDate dormantBefore = sizes_.until.addYears(-1);
        for (size_t i = 0; i < clients_.size(); ++i) {
            const Client& c = clients_[i];
            const Person& p = c.person;
            const bool dormant = (!c.lastTreatment.isValid() || c.lastTreatment < dormantBefore) && random_.chance(0.5);
            // Days stop at 28 so that the date exists in every month. No one is born later than
            // eight years before the practice's last year.
            const QDate born = QDate(random_.between(1935, sizes_.until.year() - 8), random_.between(1, 12),
                                     random_.between(1, 28));
            // A person without a middle name gets two letters, as left(1) of an empty string is
            // empty.
            const QString initials = p.first.left(1) + p.middle.left(1) + p.surname.left(1);
            // The elements of a braced list are evaluated from left to right, so moving a column
            // also changes which draw it gets. Blank fields are null, but CONTRACTNUM and
            // MAXTREATNUM use 0 for none. A group member's row holds both the group's account and
            // its name.
            patper.write({c.account,
                          p.title,
                          p.first,
                          orNull(p.middle),
                          p.surname,
                          initials,
                          p.add1,
                          orNull(p.add2),
                          p.add3,
                          p.add4,
                          p.postcode,
                          p.phone,
                          orNull(p.mobile),
                          orNull(p.email),
                          born,
                          p.gender,
                          c.registered,
                          c.registered,
                          random_.pick(names::Occupations),
                          orNull(random_.chance(0.5) ? random_.pick(names::Employers) : QString()),
                          random_.pick(names::Symptoms),
                          random_.chance(0.8) ? "Yes" : "No",
                          idCode(int(i)),
                          dormant ? "Dormant" : "Active",
                          random_.chance(0.8) ? 1 : random_.between(2, 4),
                          orNull(random_.chance(0.9) ? random_.between(1, sizes_.gps()) : 0),
                          orNull(random_.chance(0.1) ? random_.between(1, sizes_.consultants()) : 0),
                          c.practitioner,
                          random_.pick(names::ReferralSources),
                          orNull(c.healthCompany),
                          c.healthCompany ? QVariant(QStringLiteral("HC%1").arg(random_.between(100000, 999999))) : QVariant(),
                          c.group ? QVariant(accountOfGroup(c.group - 1)) : QVariant(),
                          c.group ? QVariant(groups_[size_t(c.group - 1)].name) : QVariant(),
                          c.group ? QVariant(QString::number(random_.between(1000, 9999))) : QVariant(),
                          c.contract ? contracts_[size_t(c.contract - 1)].key : 0,
                          random_.pick(names::PaymentMethods),
                          "0",
                          "0",
                          c.healthCompany && random_.chance(0.3) ? random_.between(6, 20) : 0});
        }
    }

    // ------------------------------------------------------------ billing

    // Treatments are invoiced monthly per account (the client, or the group
    // for group members); the last month is not invoiced yet and now and
    // then a line was missed. Contracts get a monthly invoice of their amount.
    void planInvoices()
    {
        // Finds the invoice that already collects an account's treatments for a month. The value
        // is a place in invoices_ and not a pointer, since push_back may move the invoices.
        std::map<std::pair<int, QDate>, int> open;  // (account, month end) -> invoice
        // With a last day of 31 December this is 1 December: a treatment on that day is still
        // invoiced, one on the 2nd is not.
        const QDate notYet = sizes_.until.addDays(-30);
        for (Treatment& t : treatments_) {
            const Client& c = clients_[size_t(t.client)];
            // Treatments skipped here keep invoice -1, and their rows then have a null INVNUMBER.
            if (c.payer() == Payer::Contract || t.date > notYet || random_.chance(0.03))
                continue;
            // All members of a group share the group's account, so their treatments of one month
            // land on a single invoice.
            const int account = c.group ? accountOfGroup(c.group - 1) : c.account;
            // The cut-off of 30 days already keeps the month's end from passing the last day, even
            // for a treatment on the 1st of a 31-day month. The minimum holds that rule if the
            // cut-off is ever shortened.
            const QDate date = std::min(endOfMonth(t.date), sizes_.until);
            // Offers the place the next invoice would take. If the key is new, the invoice must be
            // pushed at once, or the map and the vector fall out of step.
            auto [it, added] = open.try_emplace({account, date}, int(invoices_.size()));
            if (added) {
                Invoice invoice;
                invoice.account = account;
                invoice.date = date;
                invoice.payer = c.payer();
                invoice.group = c.group - 1;
                invoices_.push_back(invoice);
            }
            t.invoice = it->second;
            // Adds up unrounded; planPayments() rounds the total once, before it takes any payment
            // from it.
            invoices_[size_t(t.invoice)].total += names::Tariff[size_t(t.tariff)].charge;
        }
        // Contract invoices are made for each month whether or not there were treatments. No
        // treatment points to them, so a contract client's treatments have no invoice and are not
        // marked as paid.
        for (size_t k = 0; k < contracts_.size(); ++k) {
            // The day after a month's end lies in the next month, so 31 January leads to 1
            // February and on to the end of February. A last month that ends after the practice's
            // last day gets no invoice.
            for (QDate month = endOfMonth(firstDay_); month <= sizes_.until; month = endOfMonth(month.addDays(1))) {
                Invoice invoice;
                invoice.account = contracts_[k].key;
                invoice.date = month;
                invoice.payer = Payer::Contract;
                invoice.total = contractAmounts_[k];
                invoices_.push_back(invoice);
            }
        }
        // Runs after both kinds are planned, so that all invoices share one sequence of numbers by
        // date.
        numberByDate(invoices_);
    }

    // Most invoices are paid in full within two months; some in part, some
    // written off after half a year, the rest (mostly recent ones) are open.
    void planPayments()
    {
        for (size_t i = 0; i < invoices_.size(); ++i) {
            Invoice& invoice = invoices_[i];
            // Must come before the payment is worked out, so that an invoice paid in full is paid
            // to the exact cent.
            invoice.total = cents(invoice.total);
            // Below 0.88 the invoice is paid in full, from there to 0.97 in part, and above that
            // not at all.
            const double outcome = random_.unit();
            const QDate paid = invoice.date.addDays(random_.between(3, 60));
            // A payment that would fall after the last day has not been made yet. This is what
            // leaves the recent invoices open.
            if (outcome < 0.97 && paid <= sizes_.until) {
                const bool whole = outcome < 0.88;
                // Between 30 and 70 per cent for a part payment: a draw of 50 on a total of 85.00
                // gives 42.50.
                const double amount = whole ? invoice.total : cents(invoice.total * random_.between(30, 70) / 100.0);
                invoice.partPaid = amount;
                // The place the payment takes when it is pushed below; nothing may be added to
                // payments_ in between.
                invoice.payment = int(payments_.size());
                if (whole)
                    invoice.datePaid = paid;
                // The number stays 0 until all payments are known and numberByDate() fills it in.
                // The order of the fields is that of Payment.
                payments_.push_back({0, int(i), paid, amount, random_.below(int(names::PaymentMethods.size()))});
            }
            // Applies to whatever is not paid in full, so an invoice with a part payment can be
            // written off too. One in four of those old enough is.
            const QDate writeOff = invoice.date.addDays(180);
            if (!invoice.datePaid.isValid() && writeOff <= sizes_.until && random_.chance(0.25))
                invoice.writtenOff = writeOff;
        }
        // Only the numbers change and not the order, so Invoice::payment remains a valid index.
        numberByDate(payments_);
        // Needs the final datePaid of each invoice. A part payment marks none of its treatments as
        // paid.
        for (Treatment& t : treatments_)
            t.paid = t.invoice >= 0 && invoices_[size_t(t.invoice)].datePaid.isValid();
    }

    void writeTreatments()
    {
        TableWriter pattreat = writer(QStringLiteral("PATTREAT"),
                                      {"TREATNUM", "ACCNUMBER", "EPISODE", "PHYNUMBER", "DAT_", "LINE", "CHARGE", "VAT",
                                       "VATRATE", "INVNUMBER", "ISGROUPTREAT", "ISHEALTHTREAT", "ISCONTRACTTREAT", "DNA",
                                       "NOTE", "AUTHCODE", "AMOUNT", "ISPAID"});
        // The key is the place in treatments_ plus one, and writeCaseNotes() works out the same
        // numbers for its notes. As the vector is sorted by date, keys rise with the dates.
        for (size_t i = 0; i < treatments_.size(); ++i) {
            const Treatment& t = treatments_[i];
            const Client& c = clients_[size_t(t.client)];
            const auto& tariff = names::Tariff[size_t(t.tariff)];
            const Payer payer = c.payer();
            // For a paid treatment AMOUNT repeats the charge and ISPAID is "1"; otherwise they are
            // 0 and null, not "0". AUTHCODE is made from the client's index, so all treatments of
            // one client share it.
            pattreat.write({int(i) + 1, c.account, 1, int(t.practitioner), t.date, tariff.line, tariff.charge, 0.0, 0.0,
                            t.invoice >= 0 ? QVariant(invoices_[size_t(t.invoice)].number) : QVariant(),
                            flag(payer == Payer::Group), flag(payer == Payer::HealthCompany),
                            flag(payer == Payer::Contract), flag(t.didNotAttend),
                            t.note >= 0 ? QVariant(names::TreatmentNotes[t.note]) : QVariant(),
                            payer == Payer::HealthCompany ? QVariant(QStringLiteral("A%1").arg(t.client)) : QVariant(),
                            t.paid ? tariff.charge : 0.0, t.paid ? QVariant(QStringLiteral("1")) : QVariant()});
        }
    }

    void writeInvoices()
    {
        TableWriter invoice = writer(QStringLiteral("INVOICE"),
                                     {"INVNUMBER", "ACCNUMBER", "DAT_", "GROU_", "GROUPNUM", "ISGROUPINV", "ISHEALTHINV",
                                      "ISCONTRACTINV", "CONTRACTAMOUNT", "DATEPAID", "PARTPAID", "PAID", "PAYNUMBER",
                                      "WRITTENOFF", "WRITTENOFFDATE", "PRINTCOUNT"});
        for (const Invoice& i : invoices_) {
            const bool group = i.payer == Payer::Group;
            const bool contract = i.payer == Payer::Contract;
            // Only contract invoices store their amount, since the others' totals are the sum of
            // the treatments that name them. PAYNUMBER is given for invoices paid in full; a part
            // payment shows only in PARTPAID, although its PAYMENT row names the invoice.
            invoice.write({i.number, i.account, i.date, group ? QVariant(groups_[size_t(i.group)].name) : QVariant(),
                           group ? QVariant(i.account) : QVariant(), flag(group), flag(i.payer == Payer::HealthCompany),
                           flag(contract), contract ? QVariant(i.total) : QVariant(), orNull(i.datePaid), i.partPaid,
                           i.datePaid.isValid() ? QVariant(QStringLiteral("Yes")) : QVariant(),
                           i.datePaid.isValid() ? QVariant(payments_[size_t(i.payment)].number) : QVariant(),
                           flag(i.writtenOff.isValid()), orNull(i.writtenOff), 1});
        }
    }

    QString payerName(const Invoice& invoice) const
    {
        if (invoice.payer == Payer::Group)
            return groups_[size_t(invoice.group)].name;
        // Contract accounts follow one another, so subtracting the first gives the index: with
        // contracts 4 and 5, account 5 is index 1.
        if (invoice.payer == Payer::Contract)
            return contracts_[size_t(invoice.account - contracts_.front().key)].name.left(40);
        // By now the account is a client's own, as groups and contracts have been dealt with. For
        // a client with a health company the company is named as the payer.
        const Client& c = clients_[size_t(invoice.account - firstClientAccount_)];
        return invoice.payer == Payer::HealthCompany ? names::HealthCompanies[c.healthCompany - 1]
                                                     : c.person.first + QLatin1Char(' ') + c.person.surname;
    }

    void writePayments()
    {
        TableWriter payment = writer(QStringLiteral("PAYMENT"), {"PAYNUMBER", "ACCNUMBER", "INVNUMBER", "PAYDATE", "PAYAMOUNT",
                                                                 "PAYFROM", "METHODPAY", "CHEQUENUM", "PAYOVER", "BANKSLIP"});
        // The numbers are 1 to n, each used once, so every place gets a pointer and the rows come
        // out in the order of their dates. The pointers hold because payments_ no longer changes.
        std::vector<const Payment*> byNumber(payments_.size());
        for (const Payment& p : payments_)
            byNumber[size_t(p.number - 1)] = &p;
        for (const Payment* p : byNumber) {
            const Invoice& invoice = invoices_[size_t(p->invoice)];
            const QString& method = names::PaymentMethods[p->method];
            // Only cheques have a cheque number, made from the payment's number so that none
            // repeats. BANKSLIP is null while the money waits to be paid in.
            payment.write({p->number, invoice.account, invoice.number, p->date, p->amount, payerName(invoice), method,
                           method == QLatin1String("Cheque") ? QVariant(QString::number(100000 + p->number)) : QVariant(),
                           0.0, slipOf(p->date)});
        }
    }

    // ------------------------------------------------------------ diary

    // Weekday appointments in half-hour slots from 8 to 6, spread evenly
    // over the practitioners' diaries, a few booked twice over; each
    // practitioner away for a week a year and on a training afternoon a
    // month; and the practice's restricted appointment types.
    void writeDiary()
    {
        TableWriter diary = writer(QStringLiteral("DIARYTWO"),
                                   {"ACTIVITYID", "RESOURCEID", "ACCOUNT", "STARTDATE", "ENDDATE", "STARTTIME", "ENDTIME",
                                    "SUBJECT", "NOTES", "SHOWTIMEAS", "ACTIVITYTYPENAME", "BACKCOLOUR", "ALLDAY",
                                    "CREATEDBY", "CREATEDON", "ICONINDEX"});
        // The diary may cover fewer years than the rest of the practice; it ends on the same day.
        const QDate first = sizes_.until.addYears(-sizes_.diaryYears()).addDays(1);
        std::vector<QDate> days;
        for (QDate d = first; d <= sizes_.until; d = d.addDays(1)) {
            // Qt counts Monday as 1 and Sunday as 7, so this keeps Monday to Friday.
            if (d.dayOfWeek() <= 5)
                days.push_back(d);
        }
        // Ten hours from 8:00 to 18:00 in half hours.
        constexpr int SlotsPerDay = 20;
        // The average number of appointments for one practitioner on one day, usually with a
        // fraction.
        const double perDiaryDay = double(sizes_.appointments()) / (double(days.size()) * sizes_.practitioners());
        static const QStringList colours = {"clBlue", "clGreen", "clYellow", "clTeal"};
        int id = 0;
        // Writes one half-hour appointment for a random client, who need not be one of this
        // practitioner's or have any treatment that day. The id runs through the whole diary, so
        // `id` has to outlive the calls.
        const auto appointment = [&](int resource, const QDate& day, const QTime& start) {
            const Client& c = clients_[size_t(random_.below(int(clients_.size())))];
            const Person& p = c.person;
            diary.write({++id, resource, c.account, day, day, start.toString(QStringLiteral("hh:mm:ss")),
                         start.addSecs(1800).toString(QStringLiteral("hh:mm:ss")),
                         QString::number(c.account) + QLatin1Char(' ') + p.first + QLatin1Char(' ') + p.surname,
                         names::Tariff[size_t(random_.chance(0.8) ? 1 : 0)].line, random_.pick(colours), "Appt",
                         8454143, 0, "SYSDBA", day.addDays(-random_.between(1, 30)), 1});
        };
        for (const QDate& day : days) {
            for (int resource = 1; resource <= sizes_.practitioners(); ++resource) {
                // Turns the fraction into a chance: for 12.3 there are 12 appointments and, three
                // times in ten, a 13th, which keeps the average at 12.3.
                int count = int(perDiaryDay) + (random_.chance(perDiaryDay - int(perDiaryDay)) ? 1 : 0);
                // No more than one appointment per slot, since the draw below picks distinct
                // slots. A very large number of appointments is therefore not reached.
                count = std::min(count, SlotsPerDay);
                std::array<int, SlotsPerDay> slotOrder;
                std::iota(slotOrder.begin(), slotOrder.end(), 0);
                // Shuffles only as far as needed: after step k the first k + 1 places hold
                // distinct slots picked at random.
                for (int k = 0; k < count; ++k)
                    std::swap(slotOrder[size_t(k)], slotOrder[size_t(k + random_.below(SlotsPerDay - k))]);
                // Puts the chosen slots back into the order of the day; those beyond `count` are
                // not used.
                std::sort(slotOrder.begin(), slotOrder.begin() + count);
                for (int k = 0; k < count; ++k) {
                    // Slot 3 is 3 times 1800 seconds after 8:00, which is 9:30.
                    const QTime start = QTime(8, 0).addSecs(slotOrder[size_t(k)] * 1800);
                    appointment(resource, day, start);
                    // The double booking starts a quarter of an hour later and so overlaps the
                    // second half of the first. It comes on top of the planned number.
                    if (random_.chance(0.03))
                        appointment(resource, day, start.addSecs(900));
                }
            }
        }
        writeDiaryBlocks(first);
        TableWriter types = writer(QStringLiteral("RESTRICTAPT"),
                                   {"NUM", "RESOURCE", "CAPTION", "COLOUR", "DAYS", "STARTTIME", "ENDTIME"});
        types.write({1, 0, "New assessment", 255, 62, QTime(8, 0), QTime(12, 0)});
        types.write({2, 0, "Follow-up", 32768, 62, QTime(8, 0), QTime(18, 0)});
        types.write({3, 1, "Hydrotherapy", 16776960, 20, QTime(13, 0), QTime(17, 0)});
    }

    void writeDiaryBlocks(const QDate& first)
    {
        TableWriter blocks = writer(QStringLiteral("RESOURCEAVAILABILITY"),
                                    {"RESNUM", "RESOURCE", "THEDATE", "ENDDATE", "STARTTIME", "ENDTIME", "REASON"});
        int number = 0;
        for (int resource = 1; resource <= sizes_.practitioners(); ++resource) {
            // Starts on the 1st of the diary's first month, so that adding a month steps cleanly
            // from one 1st to the next.
            for (QDate month(first.year(), first.month(), 1); month <= sizes_.until; month = month.addMonths(1)) {
                const QDate training = month.addDays(random_.below(month.daysInMonth()));
                blocks.write({++number, resource, training, training, QTime(13, 0), QTime(17, 0), "Training"});
                // Gives each practitioner one holiday month a year and spreads them out: number 1
                // is away in February, 11 in December and 12 in January.
                if (month.month() == 1 + resource % 12) {
                    // Starts on the 1st to the 20th, so the five days end by the 24th and stay
                    // within the month.
                    const QDate away = month.addDays(random_.below(20));
                    blocks.write({++number, resource, away, away.addDays(4), QTime(8, 0), QTime(18, 0), "Holiday"});
                }
            }
        }
    }

    // ------------------------------------------------------------ lists

    void writeWaitingLists()
    {
        // The current list and the archive have the same columns, so one lambda writes to either.
        // Each table is numbered from 1 on its own.
        const QStringList columns = {"WAITNUM", "TITLE", "FIRST", "SURNAME", "ADD1", "ADD3", "POSTCODE", "TEL1",
                                     "DOB", "DAT_", "DIAGNOSIS", "DOCNUMBER", "URGENT"};
        TableWriter current = writer(QStringLiteral("WAITLIST"), columns);
        TableWriter archive = writer(QStringLiteral("WAITLIST2"), columns);
        const auto entry = [&](TableWriter& list, int number, const QDate& from) {
            // The people waiting are newly made up and are not among the clients.
            const Person p = people_.person();
            list.write({number, p.title, p.first, p.surname, p.add1, p.add3, p.postcode, p.phone,
                        QDate(random_.between(1940, sizes_.until.year() - 10), random_.between(1, 12), random_.between(1, 28)),
                        random_.dateBetween(from, sizes_.until), random_.pick(names::Symptoms),
                        random_.between(1, sizes_.gps()), flag(random_.chance(0.15))});
        };
        // The current list goes back 90 days, while the archive covers the practice's whole span.
        for (int n = 1; n <= sizes_.waitingList(); ++n)
            entry(current, n, sizes_.until.addDays(-90));
        for (int n = 1; n <= sizes_.waitingArchive(); ++n)
            entry(archive, n, firstDay_);
    }

    void writeLoans()
    {
        TableWriter loans = writer(QStringLiteral("LOAN"),
                                   {"LOANUM", "ACCNUMBER", "ITEMNUM", "LINE", "DATEOUT", "DATEDUE", "DATEIN"});
        for (int n = 1; n <= sizes_.loans(); ++n) {
            const int item = random_.below(int(names::LoanItems.size()));
            const QDate out = random_.dateBetween(firstDay_, sizes_.until);
            const QDate back = out.addDays(random_.between(7, 60));
            // An item whose return would fall after the last day is still out, and 15 per cent of
            // the others were not brought back either.
            const bool returned = back <= sizes_.until && random_.chance(0.85);
            // Every loan is due after 28 days while returns take 7 to 60, so the data includes
            // late ones. Each loan picks its client and its item independently.
            loans.write({n, clients_[size_t(random_.below(int(clients_.size())))].account, item + 1,
                         names::LoanItems[item], out, out.addDays(28), returned ? QVariant(back) : QVariant()});
        }
    }

    // ------------------------------------------------------------ case notes

    void writeOutcomeOptions()
    {
        TableWriter options = writer(QStringLiteral("OUTOPTS"), {"OPTIONS", "CAPTION", "OCPPP", "OUTCOME", "DISCHARGE"});
        // One numbering runs through both lists: with five outcomes, the discharge statuses start
        // at 6. The last two columns tell the two kinds apart.
        int number = 0;
        for (const QString& caption : names::Outcomes)
            options.write({++number, caption, "0", "1", "0"});
        for (const QString& caption : names::DischargeStatuses)
            options.write({++number, caption, "0", "0", "1"});
    }

    // Clients on a long course (the busiest hundredth, so the busiest
    // client always) and one in twenty of the others keep a case history
    // of their episode. Most of its treatments have a SOAP note; the first
    // and about one in ten of the others a picture on the body chart.
    void writeCaseNotes()
    {
        // Collects the TREATNUMs of each client, as writeTreatments() gives them. They come in the
        // order of the dates, because treatments_ is sorted, so the first entry is the first
        // visit.
        std::vector<std::vector<int>> byClient(clients_.size());
        for (size_t i = 0; i < treatments_.size(); ++i)
            byClient[size_t(treatments_[i].client)].push_back(int(i) + 1);
        std::vector<int> counts;
        for (const Client& c : clients_)
            counts.push_back(c.treatments);
        std::sort(counts.begin(), counts.end());
        // The count at the 99th percentile: with 20000 clients it is place 19800 of the sorted
        // counts, and everyone with at least that many qualifies. The minimum of 1 keeps it above
        // the untreated clients.
        const int longCourse = std::max(1, counts[counts.size() * 99 / 100]);

        // Eight charts are drawn and stored once and then shared by all notes, which saves making
        // a new one for every picture.
        std::vector<QByteArray> pictures;
        for (int n = 0; n < 8; ++n)
            pictures.push_back(picture::storePicture(bodyChart(), 8));

        TableWriter cases = writer(
            QStringLiteral("CASES"),
            {"CASEID", "ACCNUMBER", "EPISODE", "CASEREF", "CONSID", "REFDATE", "REFSOURCE", "REFER_REF", "ADMDATE",
             "ADMITPAIN", "BODYSITE", "CAUSE", "DIAGCODE", "DIAGNOSIS", "REASON", "PREEXIST", "CHRONIC", "RECURRENT",
             "TRAUMA", "TIMEPRES", "TPUNIT", "DISDATE", "DISPAIN", "PATRESULT", "CONRESULT", "DISSTATUS", "REVIEWDATE"});
        TableWriter docs = writer(QStringLiteral("TREATMENTDOCS"), {"DOCNUM", "TREATNUM", "SOAP", "PICTURE"});
        static const QStringList units = {"days", "weeks", "months", "years"};
        const QDate stillOpen = sizes_.until.addDays(-60);
        int caseId = 0;
        int docNum = 0;
        for (size_t i = 0; i < clients_.size(); ++i) {
            const Client& c = clients_[i];
            // The random draw is made only for treated clients below the threshold. Past this line
            // the client has at least one treatment, which lines.front() depends on.
            if (c.treatments == 0 || (c.treatments < longCourse && !random_.chance(0.05)))
                continue;
            const std::vector<int>& lines = byClient[i];
            const QDate first = treatments_[size_t(lines.front() - 1)].date;
            const names::Condition& condition = names::Conditions[size_t(random_.below(int(names::Conditions.size())))];
            // A course whose last visit lies more than 60 days before the practice's last day
            // counts as finished; any other is still open.
            const bool discharged = c.lastTreatment < stillOpen;
            // Drawn once so that PATRESULT and CONRESULT agree. It is drawn for open cases as
            // well, which do not use it.
            const QString& outcome = random_.pick(names::Outcomes);
            // The referral comes 1 to 14 days before the first visit, which is the admission. The
            // discharge columns are null together while the case is open; a review date, six
            // months after the last visit, is set for three in ten of the discharged.
            cases.write({++caseId, c.account, 1, QStringLiteral("C%1").arg(caseId, 5, 10, QLatin1Char('0')),
                         c.practitioner, first.addDays(-random_.between(1, 14)), random_.pick(names::ReferralSources),
                         QStringLiteral("Dr ") + people_.surname(), first, random_.between(3, 9),
                         QString::fromLatin1(condition.bodyArea), random_.pick(names::InjuryCauses),
                         QString::fromLatin1(condition.code), QString::fromLatin1(condition.diagnosis),
                         QStringLiteral("Pain and loss of function: ") + random_.pick(names::Symptoms).toLower(),
                         random_.pick(names::PreExisting), flag(random_.chance(0.3)), flag(random_.chance(0.25)),
                         flag(random_.chance(0.4)), random_.between(1, 12), random_.pick(units),
                         discharged ? QVariant(c.lastTreatment) : QVariant(),
                         discharged ? QVariant(random_.between(0, 4)) : QVariant(), discharged ? QVariant(outcome) : QVariant(),
                         discharged ? QVariant(outcome) : QVariant(),
                         discharged ? QVariant(random_.pick(names::DischargeStatuses)) : QVariant(),
                         discharged && random_.chance(0.3) ? QVariant(c.lastTreatment.addMonths(6)) : QVariant()});
            for (size_t n = 0; n < lines.size(); ++n) {
                const bool picture = n == 0 || random_.chance(0.1);
                // A treatment with a picture always gets its row. For visits after the first that
                // makes 0.1 + 0.9 × 0.8, or 82 per cent, with a note.
                if (!picture && !random_.chance(0.8))
                    continue;
                docs.write({++docNum, lines[n], soapNote(),
                            picture ? QVariant(pictures[size_t(random_.below(int(pictures.size())))]) : QVariant()});
            }
        }
    }

    // A note as the practitioner types it: the four parts, each headed in bold.
    QByteArray soapNote()
    {
        // An RTF document with a single font; \fs counts half points, so 16 is 8 points. The outer
        // brace opened here is closed by the return.
        QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs16 ");
        const std::pair<const char*, const QStringList*> parts[] = {{"S", &names::SoapSubjective},
                                                                    {"O", &names::SoapObjective},
                                                                    {"A", &names::SoapAssessment},
                                                                    {"P", &names::SoapPlan}};
        // The phrases go in unescaped, so those in the lists must not contain a backslash or a
        // brace, and must keep to characters that Latin-1 has.
        for (const auto& [heading, texts] : parts)
            rtf += QByteArray("{\\b ") + heading + ":} " + random_.pick(*texts).toLatin1() + "\\par ";
        return rtf + '}';
    }

    // A body outline in black on white with a few coloured marks, as the
    // body chart makes them.
    QImage bodyChart()
    {
        QImage image(240, 420, QImage::Format_RGB32);
        // QImage leaves the pixels of a new image uninitialised, so the background has to be
        // painted first.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawEllipse(QPoint(120, 40), 26, 30);                    // head
        painter.drawLine(120, 70, 120, 90);                              // neck
        painter.drawRoundedRect(QRect(80, 90, 80, 140), 20, 20);         // trunk
        painter.drawLine(82, 100, 40, 230);                              // arms
        painter.drawLine(158, 100, 200, 230);
        painter.drawLine(100, 230, 90, 400);                             // legs
        painter.drawLine(140, 230, 150, 400);
        static const QColor colours[] = {Qt::red, Qt::blue, QColor(0, 128, 0), QColor(255, 128, 0)};
        // The number of marks is drawn once, when the loop starts. The outline's pen is still set,
        // so each coloured mark has a black edge.
        for (int mark = random_.between(2, 5); mark > 0; --mark) {
            painter.setBrush(colours[random_.below(4)]);
            // These ranges keep a mark of 15 pixels inside the 240 by 420 image, though not always
            // on the body.
            const QRect box(random_.between(60, 170), random_.between(60, 380), 15, 15);
            if (random_.chance(0.5))
                painter.drawRect(box);
            else
                painter.drawEllipse(box);
        }
        // Finishes painting before the image is handed on, as a QPainter must not be active on an
        // image that is being returned.
        painter.end();
        return image;
    }

    // ------------------------------------------------------------ the practice's books

    // Everything received is paid in on a slip a week, all but the last
    // month's, which waits to be paid in: payments on the first bank, other
    // income on the second.
    QDate lastPaidIn() const { return sizes_.until.addMonths(-1); }
    // Weeks count from the practice's first day and not from a Monday: days 0 to 6 are week 1 and
    // day 7 begins week 2.
    int weekOf(const QDate& date) const { return int(firstDay_.daysTo(date) / 7) + 1; }
    // Week 1 ends six days after the first day; a last week that is cut short ends on the
    // practice's last day.
    QDate endOfWeek(int week) const { return std::min(firstDay_.addDays(qint64(week) * 7 - 1), sizes_.until); }
    // The week number is also the slip number, so this is both the count of payment slips and the
    // highest of their numbers.
    int paymentSlips() const { return weekOf(lastPaidIn()); }
    // Null for money received after lastPaidIn(), which is on no slip yet.
    QVariant slipOf(const QDate& date) const { return date <= lastPaidIn() ? QVariant(weekOf(date)) : QVariant(); }
    QVariant incomeSlipOf(const QDate& date) const
    {
        // Income slips are numbered after all the payment slips: with 100 of those, income of week
        // 53 goes on slip 153.
        return date <= lastPaidIn() ? QVariant(paymentSlips() + weekOf(date)) : QVariant();
    }
    // The books are kept for the last year.
    QDate booksStart() const { return std::max(firstDay_, sizes_.until.addYears(-1).addDays(1)); }

    void writeBooks()
    {
        TableWriter bank = writer(QStringLiteral("BANK"), {"BANK", "NAME", "ACCNAME", "ACCOUNT", "SORTCODE", "ADD1", "POSTCODE"});
        for (int i = 0; i < names::Banks.size(); ++i) {
            const Person branch = people_.person();
            bank.write({i + 1, names::Banks[i], QStringLiteral("Practice account %1").arg(i + 1),
                        QString::number(41000000 + 1234567 * (i + 1)), QStringLiteral("20-4%1-17").arg(i), branch.add1,
                        branch.postcode});
        }
        TableWriter slips = writer(QStringLiteral("BANKSLIP"), {"BANKSLIP", "BANK", "DAT_", "OTHERINCOME"});
        // Must number the slips just as slipOf() does, since the payments already written refer to
        // them.
        for (int week = 1; week <= paymentSlips(); ++week)
            slips.write({week, 1, endOfWeek(week), flag(false)});
        // Starts at the books' first week, so slip numbers can have a gap between the two kinds.
        // Over 2023 and 2024 the payment slips are 1 to 100 and the income slips 153 to 200.
        for (int week = weekOf(booksStart()); week <= paymentSlips(); ++week)
            slips.write({paymentSlips() + week, 2, endOfWeek(week), flag(true)});
        writeExpenditure();
        writeIncome();
    }

    // A line of the books: quantity items at an amount each with its VAT.
    struct BookLine {
        int quantity;
        double amount;
        double vat;
        // Rounded after multiplying: three items at 10.05 with 2.01 VAT make 3 × 12.06 = 36.18.
        double total() const { return cents(quantity * (amount + vat)); }
    };
    // The limits are in pennies, so that 150 and 45000 stand for 1.50 and 450.00. Six lines in ten
    // carry VAT at a fifth of the amount, rounded for each item.
    BookLine bookLine(int lowPennies, int highPennies)
    {
        BookLine line;
        line.quantity = random_.chance(0.7) ? 1 : random_.between(2, 5);
        line.amount = cents(random_.between(lowPennies, highPennies) / 100.0);
        line.vat = random_.chance(0.6) ? cents(line.amount * 0.2) : 0.0;
        return line;
    }
    // Monday to Friday from the books' first day to the practice's last, both included.
    // Expenditure and income use the same days.
    std::vector<QDate> workingDaysOfTheBooks() const
    {
        std::vector<QDate> days;
        for (QDate d = booksStart(); d <= sizes_.until; d = d.addDays(1)) {
            if (d.dayOfWeek() <= 5)
                days.push_back(d);
        }
        return days;
    }
    void writePickList(const QString& table, const QStringList& items)
    {
        // In these tables the text column has the same name as the table, so EXPCAT gets the
        // columns NUM and EXPCAT.
        TableWriter list = writer(table, {"NUM", table});
        for (int i = 0; i < items.size(); ++i)
            list.write({i + 1, items[i]});
    }

    // About ten bills a working day from the practice's suppliers.
    void writeExpenditure()
    {
        TableWriter suppliers = writer(QStringLiteral("ACCOUNT"), {"PRACACCNUM", "NAME", "ADD1", "POSTCODE", "TEL1", "SUPPLIER"});
        for (int i = 0; i < names::Suppliers.size(); ++i) {
            const Person office = people_.person();
            suppliers.write({i + 1, names::Suppliers[i], office.add1, office.postcode, office.phone, flag(true)});
        }
        writePickList(QStringLiteral("EXPCAT"), names::ExpenseCategories);
        writePickList(QStringLiteral("EXPDES"), names::ExpenseDescriptions);
        TableWriter lines = writer(QStringLiteral("ACCSUB"), {"PRIM", "PRACACCNUM", "DAT_", "LINE", "CATEGORY", "QUANTITY",
                                                              "METHODPAY", "CHEQUENUM", "REFNUMBER", "AMOUNT", "VAT",
                                                              "TOTAL", "RECON"});
        // Runs on across all days; the cheque number and the reference are made from it, so
        // neither repeats within the table.
        int prim = 0;
        for (const QDate& day : workingDaysOfTheBooks()) {
            // The number of bills is drawn once a day, when the loop starts.
            for (int n = random_.between(6, 14); n > 0; --n) {
                const BookLine line = bookLine(150, 45000);
                const QString& method = random_.pick(names::PaymentMethods);
                ++prim;
                // RECON takes "T" or "F", unlike RECONCILED in the income table, which takes
                // flag()'s "1" or "0". Both turn on whether the day's money has been paid in.
                lines.write({prim, random_.between(1, int(names::Suppliers.size())), day,
                             random_.pick(names::ExpenseDescriptions), random_.pick(names::ExpenseCategories),
                             line.quantity, method,
                             method == QLatin1String("Cheque") ? QVariant(QString::number(500000 + prim)) : QVariant(),
                             QStringLiteral("INV-%1").arg(70000 + prim), line.amount, line.vat, line.total(),
                             day <= lastPaidIn() ? QStringLiteral("T") : QStringLiteral("F")});
            }
        }
    }

    // About twenty lines a working day of income other than the clients'.
    void writeIncome()
    {
        TableWriter sources = writer(QStringLiteral("INCACC"), {"INCACCNUM", "NAME", "ADD1", "POSTCODE", "TEL1"});
        for (int i = 0; i < names::IncomeSources.size(); ++i) {
            const Person contact = people_.person();
            sources.write({i + 1, names::IncomeSources[i], contact.add1, contact.postcode, contact.phone});
        }
        writePickList(QStringLiteral("INCCAT"), names::IncomeCategories);
        writePickList(QStringLiteral("INCDES"), names::IncomeDescriptions);
        TableWriter lines = writer(QStringLiteral("INCSUB"), {"PRIM", "INCACCNUM", "DAT_", "LINE", "CATEGORY", "QUANTITY",
                                                              "METHODPAY", "CHEQUENUM", "REFNUMBER", "AMOUNT", "VAT",
                                                              "TOTAL", "RECONCILED", "SLIPNUM"});
        // Counts separately from the expenditure lines, as each table has its own keys.
        int prim = 0;
        for (const QDate& day : workingDaysOfTheBooks()) {
            for (int n = random_.between(14, 26); n > 0; --n) {
                const BookLine line = bookLine(500, 12000);
                const QString& method = random_.pick(names::PaymentMethods);
                ++prim;
                // RECONCILED and SLIPNUM follow the same date, so a line has a slip exactly when
                // it is marked as reconciled. The slip's row was written by writeBooks() before
                // this.
                lines.write({prim, random_.between(1, int(names::IncomeSources.size())), day,
                             random_.pick(names::IncomeDescriptions), random_.pick(names::IncomeCategories),
                             line.quantity, method,
                             method == QLatin1String("Cheque") ? QVariant(QString::number(800000 + prim)) : QVariant(),
                             QStringLiteral("R%1").arg(prim), line.amount, line.vat, line.total(),
                             flag(day <= lastPaidIn()), incomeSlipOf(day)});
            }
        }
    }

    void resetGenerators()
    {
        // Stores the last incomplete batch first, so that the procedure runs with all rows
        // committed.
        batch_.commit();
        db::Query reset(batch_.transaction().connection(), &batch_.transaction());
        reset.setSQL(QStringLiteral("execute procedure RESETGENS"));
        reset.execSQL();
        // The procedure's own work needs a commit too; it is not a row, so rowWritten() does not
        // count it.
        batch_.commit();
    }

    const PracticeSizes& sizes_;
    // Must be declared before people_, which is built from it: members are initialised in the
    // order of their declaration.
    Random random_;
    PeopleMaker people_;
    BatchedTransaction batch_;
    PracticeGenerator::Progress progress_;
    RowCounts counts_;
    const QDate firstDay_;

    QStringList practitionerNames_;
    // groups_, contracts_ and contractAmounts_ are filled in account order by
    // writeGroupsAndContracts(). The last two run in parallel, one amount to each contract.
    std::vector<Named> groups_;
    std::vector<Named> contracts_;
    std::vector<double> contractAmounts_;
    int firstClientAccount_ = 1;
    // The four vectors below refer to one another by index, so none may be reordered or shortened
    // once another holds a place in it.
    std::vector<Client> clients_;
    std::vector<Treatment> treatments_;
    std::vector<Invoice> invoices_;
    std::vector<Payment> payments_;
};

// Switches the database's forced writes with gfix. Filling without them
// takes half the time; the finished practice has them on, as every
// practice the program makes.
void setForcedWrites(const QString& path, bool on)
{
    // The path of gfix is fixed when the program is built. If it is empty the switch is skipped
    // without an error and the database keeps the mode it has.
    const QString gfix = QStringLiteral(KX_GFIX);
    if (gfix.isEmpty())
        return;
    QProcess process;
    process.start(gfix, {QStringLiteral("-write"), on ? QStringLiteral("sync") : QStringLiteral("async"),
                         QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
    // waitForFinished() is also false when gfix could not be started or ran for more than a
    // minute, so those cases end in the same error, possibly with nothing after the colon.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw db::Error(QStringLiteral("gfix could not set the write mode of %1: %2")
                            .arg(path, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

}  // namespace

// On success the finished practice stands at `path` and the row counts are returned; any failure
// is thrown. The checks that need no file come first, so bad sizes or a missing master leave the
// disk untouched.
RowCounts PracticeGenerator::generate(const QString& masterPath, const QString& path, const Progress& progress)
{
    if (const QString problem = sizes_.problem(); !problem.isEmpty())
        throw db::Error(QStringLiteral("Cannot generate the practice: ") + problem + QLatin1Char('.'));
    const QFileInfo target(path);
    if (!QFileInfo(masterPath).isFile())
        throw db::Error(QStringLiteral("The master database %1 was not found.").arg(masterPath));
    if (!QDir().mkpath(target.absolutePath()))
        throw db::Error(QStringLiteral("Cannot create the folder %1.").arg(target.absolutePath()));
    // Lies in the target's own folder so that the final rename stays within one file system. An
    // unfinished practice is thus never seen under the real name.
    const QString partial = target.absoluteDir().filePath(QStringLiteral(".%1.partial").arg(target.fileName()));
    // Clears what an interrupted run may have left, because QFile::copy does not overwrite an
    // existing file.
    QFile::remove(partial);
    if (!QFile::copy(masterPath, partial))
        throw db::Error(QStringLiteral("Cannot copy the master database to %1.").arg(partial));
    // The copy takes over the master's permissions, and a read-only master would give a file that
    // cannot be filled.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    RowCounts counts;
    try {
        // Done before the connection opens, and undone after it closes, so that gfix has the file
        // to itself.
        setForcedWrites(partial, false);
        db::Connection connection;
        connection.setDatabaseName(partial);
        connection.setUserName(QStringLiteral("SYSDBA"));
        connection.open();
        // The Filler is a temporary, so its transaction is gone by the end of this statement,
        // before the connection is closed.
        counts = Filler(sizes_, connection, progress).fill();
        connection.close();
        setForcedWrites(partial, true);
    } catch (...) {
        // The connection was destroyed on the way out of the try block, so the file is no longer
        // held open by it when it is removed.
        QFile::remove(partial);
        throw;
    }
    // QFile::rename does not replace an existing file, so an earlier practice has to go first. It
    // is kept until the new one is complete.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw db::Error(QStringLiteral("Cannot move the practice into place as %1.").arg(path));
    }
    return counts;
}

}  // namespace bench
