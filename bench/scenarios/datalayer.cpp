/*
 * Times three kinds of database work twice over, once through the program's own query and grid
 * classes and once by a leaner route to the same rows. Each scenario holds two connections, so the
 * two sides share neither transaction nor cursor. Constructors prepare statements, program() and
 * bare() do the compared work, and the before and after hooks hold the resets, starts and
 * rollbacks around it. For reading and inserting, the lean route is RawStatement, which exchanges
 * whole messages with Firebird through byte offsets; for sorting it is a plain ordered query.
 */
#include "bench/scenarios/datalayer.h"

#include "bench/scenarios/harness.h"
#include "platform/db/fbapi.h"
#include "platform/db/query.h"
#include "platform/db/sqlparams.h"
#include "platform/db/transaction.h"
#include "platform/grid/datagrid.h"

#include <QDate>
#include <QFile>
#include <QThread>

#include <cstring>
#include <memory>
#include <unistd.h>

namespace bench {

using namespace Firebird;

// Reads the second field of statm, the resident size in pages, and scales it by the page size:
// 2,500 pages of 4,096 bytes give 10,000 KB. Returns 0 when the file can't be opened or has too
// few fields.
long residentMemoryKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

namespace {

// How many rows the bare side of the sort reads, in place of what the grid would show.
constexpr int Screenful = 40;

// A connection of its own with one read-committed transaction.
struct Database {
    // The transaction is built on the connection before that is opened, so it can only be started
    // after this constructor has run. Member order also makes the transaction go before its
    // connection.
    explicit Database(const QString& practice)
    {
        openPractice(connection, practice);
    }
    db::Connection connection;
    db::Transaction transaction{connection};
};

// A statement through the Firebird API itself, its messages laid out by the
// database: what any program has to do at the least.
class RawStatement {
public:
    // The transaction must already be started, because its handle goes into the prepare. Named
    // parameters are rewritten first, as Firebird itself knows only positional ones; they are then
    // addressed by index.
    RawStatement(db::Connection& connection, db::Transaction& transaction, const QString& sql)
    {
        const QByteArray text = db::parseNamedParams(sql).sql.toUtf8();
        db::fb::call([&](db::fb::Status* st) {
            statement_ = connection.handle()->prepare(st, transaction.handle(), unsigned(text.size()),
                                                      text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
            input_ = statement_->getInputMetadata(st);
            output_ = statement_->getOutputMetadata(st);
            // The buffers get their final size here and are zero-filled, so every input null flag
            // starts as "not null". They are never resized later, which keeps the pointers from
            // input() and output() valid.
            inputBuffer_.resize(input_->getMessageLength(st));
            outputBuffer_.resize(output_->getMessageLength(st));
        });
    }
    ~RawStatement()
    {
        // Firebird's interfaces are reference counted and not freed by C++ ownership, so each one
        // obtained in the constructor is released by hand. The connection must still be alive at
        // this point.
        input_->release();
        output_->release();
        statement_->release();
    }
    // A copy would release the same three interfaces a second time.
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Offsets count bytes from the start of the message and stay fixed for a prepared statement,
    // so callers fetch them once before their loops.
    unsigned inputOffset(unsigned i) const { return db::fb::call([&](db::fb::Status* st) { return input_->getOffset(st, i); }); }
    unsigned outputOffset(unsigned i) const { return db::fb::call([&](db::fb::Status* st) { return output_->getOffset(st, i); }); }
    unsigned outputNullOffset(unsigned i) const
    {
        // Locates the two-byte flag that says whether the column is null in the current row.
        return db::fb::call([&](db::fb::Status* st) { return output_->getNullOffset(st, i); });
    }
    unsigned char* input() { return inputBuffer_.data(); }
    const unsigned char* output() const { return outputBuffer_.data(); }

    // The transaction may be another than the one used to prepare; the statement outlives a
    // rollback and runs in whichever is passed here.
    void execute(db::Transaction& transaction)
    {
        db::fb::call([&](db::fb::Status* st) {
            statement_->execute(st, transaction.handle(), input_, inputBuffer_.data(), nullptr, nullptr);
        });
    }
    // Calls `row` for every row, the output message filled.
    template <class F>
    void forEachRow(db::Transaction& transaction, F&& row)
    {
        // Every fetch overwrites the same output buffer, so `row` must take what it needs before
        // it returns. No input message is passed, so this suits only statements without
        // parameters.
        db::fb::call([&](db::fb::Status* st) {
            IResultSet* cursor = statement_->openCursor(st, transaction.handle(), nullptr, nullptr, output_, 0);
            while (cursor->fetchNext(st, outputBuffer_.data()) == IStatus::RESULT_OK)
                row();
            cursor->close(st);
        });
    }

private:
    IStatement* statement_ = nullptr;
    IMessageMetadata* input_ = nullptr;
    IMessageMetadata* output_ = nullptr;
    std::vector<unsigned char> inputBuffer_;
    std::vector<unsigned char> outputBuffer_;
};

// ---------------------------------------------------------------- D1 sort

// A grid over every treatment of the practice, its header clicked: the
// dataset reopens ordered by the database, the grid shows the first
// screenful and keeps the row it was on when that row is among the first.
class SortScenario : public Scenario {
public:
    // Both transactions are set read-only before anything is opened in them. The bare query only
    // gets its text here and is opened in bare().
    explicit SortScenario(const QString& practice) : program_(practice), bare_(practice), ordered_(bare_.connection, &bare_.transaction)
    {
        program_.transaction.setReadOnly(true);
        treatments_ = std::make_unique<db::Query>(program_.connection, &program_.transaction);
        treatments_->setSQL(QStringLiteral("select * from PATTREAT"));
        treatments_->setKeepRowKey(QStringLiteral("TREATNUM"));
        grid_.resize(900, 600);
        grid_.setDataset(treatments_.get());
        treatments_->open();
        paintNow(grid_);
        bare_.transaction.setReadOnly(true);
        ordered_.setSQL(QStringLiteral("select * from PATTREAT order by DAT_"));
    }
    QString name() const override { return QStringLiteral("D1 sort a 500,000-row grid by a header"); }
    bool interactive() const override { return true; }
    // Puts back the unsorted order, so that each program() has a real change of order to carry out
    // and not one already in place.
    void beforeProgram() override
    {
        treatments_->setSortOrder(QString());
        treatments_->reopen();
        paintNow(grid_);
        // The user clicks the header some time after the grid is shown:
        // through the server, a click at once would first wait for the rest
        // of the read-ahead the server is still sending for the first order.
        QThread::msleep(20);
    }
    void program() override
    {
        grid_.sortBy(QStringLiteral("DAT_"), Qt::AscendingOrder);
        paintNow(grid_);
    }
    void bare() override
    {
        // Closing first makes each run execute the ordered query anew instead of reusing rows
        // already fetched.
        ordered_.close();
        ordered_.open();
        // Tops up what open() has already brought: with 15 rows fetched, it asks for 25 more.
        ordered_.fetchMore(Screenful - ordered_.fetchedCount());
    }

private:
    // Members are destroyed in reverse, so the grid goes before the dataset it shows, and both
    // queries before their connections.
    Database program_;
    Database bare_;
    std::unique_ptr<db::Query> treatments_;
    grid::DataGrid grid_;
    db::Query ordered_;
};

// ---------------------------------------------------------------- D2 forward-only

// A run over every treatment (as reports, exports and copies read): the
// dataset forward only, each row's charge summed as money.
class ForwardOnlyScenario : public Scenario {
public:
    // The comma expression makes the bare transaction read-only and starts it before raw_ is
    // prepared in it, then yields the connection. This relies on bare_ being declared before raw_.
    explicit ForwardOnlyScenario(const QString& practice)
        : program_(practice),
          bare_(practice),
          raw_((bare_.transaction.setReadOnly(true), bare_.transaction.start(), bare_.connection), bare_.transaction,
               QStringLiteral("select * from PATTREAT"))
    {
        program_.transaction.setReadOnly(true);
        treatments_ = std::make_unique<db::Query>(program_.connection, &program_.transaction);
        treatments_->setSQL(QStringLiteral("select * from PATTREAT"));
        treatments_->setForwardOnly(true);
        chargeColumn_ = findCharge();
    }
    QString name() const override { return QStringLiteral("D2 read 500,000 rows forward-only"); }
    long heldKb() const override { return heldKb_; }
    void program() override
    {
        const long before = residentMemoryKb();
        Money total;
        int rows = 0;
        treatments_->open();
        // Looked up by name once; the same reference then gives the value of whichever row the
        // dataset stands on.
        const db::Field& charge = treatments_->field(QStringLiteral("CHARGE"));
        for (; !treatments_->eof(); treatments_->next()) {
            total += charge.asMoney();
            // Memory is sampled every 50,000 rows, ten times in 500,000, and the highest growth
            // over the starting level is kept, across repeated runs too. A table with fewer rows
            // leaves it at 0.
            if (++rows % 50000 == 0)
                heldKb_ = std::max(heldKb_, residentMemoryKb() - before);
        }
        treatments_->close();
        // Kept so that bare() can check that it read the same data.
        programTotal_ = total;
    }
    void bare() override
    {
        const unsigned offset = raw_.outputOffset(chargeColumn_);
        const unsigned nullOffset = raw_.outputNullOffset(chargeColumn_);
        Money total;
        raw_.forEachRow(bare_.transaction, [&] {
            // Values are copied out with memcpy because a byte buffer can't simply be read as
            // another type. Null charges add nothing, and the column has to arrive as a double for
            // this decoding to hold.
            short isNull = 0;
            std::memcpy(&isNull, raw_.output() + nullOffset, sizeof isNull);
            if (!isNull) {
                double charge = 0;
                std::memcpy(&charge, raw_.output() + offset, sizeof charge);
                total += Money::fromDouble(charge);
            }
        });
        // A zero program total skips the check, since that is also its value when program() has
        // not run yet.
        if (total != programTotal_ && programTotal_ != Money())
            throw db::Error(QStringLiteral("The forward-only run summed %1, the bare one %2")
                                .arg(programTotal_.toString(), total.toString()));
    }

private:
    // Opens the dataset just to learn the column's position. Both sides run the same select, so
    // the index also fits the raw message; the SQL must be set before this is called.
    unsigned findCharge()
    {
        treatments_->open();
        const int index = treatments_->field(QStringLiteral("CHARGE")).index();
        treatments_->close();
        return unsigned(index);
    }

    Database program_;
    Database bare_;
    RawStatement raw_;
    std::unique_ptr<db::Query> treatments_;
    unsigned chargeColumn_ = 0;
    long heldKb_ = 0;
    Money programTotal_;
};

// ---------------------------------------------------------------- D3 inserts

constexpr int InsertedRows = 50000;
// The highest number used is 1,000,049,999, which still fits a 32-bit integer.
constexpr int FirstLoan = 1000000000;  // above any loan number in use

// 50,000 loans inserted in one transaction, statement by statement with
// their values as parameters (as imports and runs write), then rolled back.
class InsertScenario : public Scenario {
public:
    // The bare transaction is started only because preparing needs one, then rolled back so that
    // beforeBare() can open a fresh one for each run.
    explicit InsertScenario(const QString& practice)
        : program_(practice),
          bare_(practice),
          insert_(program_.connection, &program_.transaction),
          raw_((bare_.transaction.start(), bare_.connection), bare_.transaction, insertSql())
    {
        insert_.setSQL(insertSql());
        bare_.transaction.rollback();
    }
    QString name() const override { return QStringLiteral("D3 insert 50,000 rows through the layer"); }
    // Values cycle with the row number: row 5,003 gets loan 1,000,005,003, account 4, item 4 and a
    // due date 23 days on, 24 May. bare() must build the same values for the comparison to be
    // fair.
    void program() override
    {
        const QDate out(2024, 5, 1);
        for (int i = 0; i < InsertedRows; ++i) {
            insert_.setParam(QStringLiteral("LOANUM"), FirstLoan + i);
            insert_.setParam(QStringLiteral("ACCNUMBER"), i % 5000 + 1);
            insert_.setParam(QStringLiteral("ITEMNUM"), i % 40 + 1);
            insert_.setParam(QStringLiteral("LINE"), QStringLiteral("Loan %1").arg(i));
            insert_.setParam(QStringLiteral("DATEOUT"), out);
            insert_.setParam(QStringLiteral("DATEDUE"), out.addDays(i % 30));
            insert_.execSQL();
        }
    }
    // Leaves the table as it was and frees the loan numbers for the next run.
    void afterProgram() override { program_.transaction.rollback(); }
    // The statement prepared in the constructor is kept; only the transaction is new.
    void beforeBare() override { bare_.transaction.start(); }
    void bare() override
    {
        // Indexes 0 to 5 follow the order of the values in insertSql(), so a change there must be
        // matched here.
        unsigned offsets[6];
        for (unsigned i = 0; i < 6; ++i)
            offsets[i] = raw_.inputOffset(i);
        unsigned char* message = raw_.input();
        const QDate out(2024, 5, 1);
        for (int i = 0; i < InsertedRows; ++i) {
            // Null flags stay 0 (the buffer starts zeroed); values in place.
            const ISC_LONG loan = FirstLoan + i, account = i % 5000 + 1, item = i % 40 + 1;
            // Nothing converts these values on the way, so each local type must have exactly the
            // width and form of its column in the message.
            std::memcpy(message + offsets[0], &loan, sizeof loan);
            std::memcpy(message + offsets[1], &account, sizeof account);
            std::memcpy(message + offsets[2], &item, sizeof item);
            const QByteArray line = QStringLiteral("Loan %1").arg(i).toUtf8();
            // A varchar in a message is a two-byte length followed by the bytes, without a
            // terminator. "Loan 49999", the longest text, has length 10; bytes left over from an
            // earlier row lie beyond the length and are ignored.
            const ISC_USHORT length = ISC_USHORT(line.size());
            std::memcpy(message + offsets[3], &length, sizeof length);
            std::memcpy(message + offsets[3] + 2, line.constData(), size_t(line.size()));
            const QDate due = out.addDays(i % 30);
            // Firebird holds a date as a day number, so both dates are encoded from year, month
            // and day for every row.
            const ISC_DATE dates[2] = {
                db::fb::util()->encodeDate(unsigned(out.year()), unsigned(out.month()), unsigned(out.day())),
                db::fb::util()->encodeDate(unsigned(due.year()), unsigned(due.month()), unsigned(due.day()))};
            std::memcpy(message + offsets[4], &dates[0], sizeof(ISC_DATE));
            std::memcpy(message + offsets[5], &dates[1], sizeof(ISC_DATE));
            // The same buffer serves all rows, as its contents have been taken over by the time
            // the call returns.
            raw_.execute(bare_.transaction);
        }
    }
    void afterBare() override { bare_.transaction.rollback(); }

private:
    // Static, so the constructor can call it while members are still being initialised; both sides
    // take their text from here.
    static QString insertSql()
    {
        return QStringLiteral("insert into LOAN (LOANUM, ACCNUMBER, ITEMNUM, LINE, DATEOUT, DATEDUE) "
                              "values (:LOANUM, :ACCNUMBER, :ITEMNUM, :LINE, :DATEOUT, :DATEDUE)");
    }

    Database program_;
    Database bare_;
    db::Query insert_;
    RawStatement raw_;
};

}  // namespace

// Each scenario lives in its own block, so its connections and statements are gone before the next
// one opens its own.
void runDataLayerScenarios(const QString& practice, const std::function<void(Scenario&)>& run)
{
    {
        SortScenario sort(practice);
        run(sort);
    }
    {
        ForwardOnlyScenario forwardOnly(practice);
        run(forwardOnly);
    }
    {
        InsertScenario inserts(practice);
        run(inserts);
    }
}

}  // namespace bench
