/*
 * Writes the rows of a DataGrid to a comma-separated text file or an xlsx workbook, with the
 * columns in the order shown. exportGridAsked() asks for a name, has exportPath() make a path of
 * it and calls exportGrid(), which fetches the rows, describes the columns once and hands both to
 * writeText() or writeSpreadsheet(). Both formats are written to a temporary file that replaces
 * the target when complete, so a failed write leaves an earlier export as it was. Failures to
 * fetch or write are reported as ExportError.
 */
#include "platform/grid/gridexport.h"

#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableView>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace grid {

namespace {

// How one column's cells are written.
struct ExportColumn {
    // The model's column number. The column's place in the file is its index in the vector, which
    // follows the order shown.
    int column = 0;
    QString caption;
    int width = 0;  // pixels
    // Borrowed, like `choices`: neither is owned here, so an ExportColumn must not outlive the
    // export.
    const db::Field* field = nullptr;
    const Choices* choices = nullptr;
    bool formatted = false;  // shown through a formatter of the grid's model
    // Any kind but Text makes a real number or date in the workbook, which can be summed or
    // sorted. The text export ignores it.
    enum class Cell { Text, Number, Money, Date, DateTime } cell = Cell::Text;
};

// Field types without a case fall to Text and are written as the grid shows them.
ExportColumn::Cell cellKindOf(const db::Field& field)
{
    switch (field.type()) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
        return field.currency() ? ExportColumn::Cell::Money : ExportColumn::Cell::Number;
    case db::FieldType::Date:
        return ExportColumn::Cell::Date;
    case db::FieldType::DateTime:
        return ExportColumn::Cell::DateTime;
    default:
        return ExportColumn::Cell::Text;
    }
}

std::vector<ExportColumn> exportColumns(DataGrid& grid)
{
    GridModel& model = grid.model();
    const QHeaderView& header = *grid.view().horizontalHeader();
    std::vector<ExportColumn> columns;
    for (int column : grid.shownColumns()) {
        ExportColumn out;
        out.column = column;
        out.caption = model.headerData(column, Qt::Horizontal).toString();
        // sectionSize() takes the logical index, which is the model's column number, so a column
        // dragged elsewhere keeps its own width.
        out.width = header.sectionSize(column);
        out.field = model.fieldAt(column);
        out.choices = model.choicesAt(column);
        out.formatted = model.hasFormatter(out.field->name());
        // A cell shown as a text of its own (Yes/No, a pick list, a text
        // the dataset gives) is written as that text.
        const bool ownText = out.choices || out.formatted || out.field->onGetText;
        // An Integer field with choices becomes Text, so the file holds "Yes" rather than 1.
        out.cell = ownText ? ExportColumn::Cell::Text : cellKindOf(*out.field);
        columns.push_back(out);
    }
    return columns;
}

// What the grid shows in the cell.
QString shownText(DataGrid& grid, const ExportColumn& column, int row)
{
    const db::Query& dataset = *grid.dataset();
    if (column.choices)
        return column.choices->textFor(dataset.valueAt(row, column.field->index()));
    // cellData() takes the model's column number while the dataset calls take the field's index;
    // the two can differ, since the grid has columns for visible fields only.
    if (column.formatted)
        return grid.model().cellData(row, column.column, Qt::DisplayRole).toString();
    return dataset.displayTextAt(row, column.field->index());
}

// Doubling the inner quotes lets commas, quotes and line breaks stay inside one value: 5" pipe
// becomes "5"" pipe".
QByteArray quotedValue(const QString& text)
{
    QByteArray value = text.toUtf8();
    value.replace('"', "\"\"");
    return '"' + value + '"';
}

void writeText(DataGrid& grid, const std::vector<ExportColumn>& columns, const std::vector<GridRows::Line>& lines,
               const QString& path)
{
    // QSaveFile writes to a temporary file; leaving by an exception before commit() discards it
    // and keeps the target.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(file.errorString());
    QStringList captions;
    for (const ExportColumn& column : columns)
        captions << column.caption;
    QByteArray text = captions.join(QLatin1Char(',')).toUtf8() + "\r\n\r\n";
    for (const GridRows::Line& line : lines) {
        // A negative datasetRow marks a group's row, which is written as a single value whatever
        // the number of columns.
        if (line.datasetRow < 0) {
            text += quotedValue(line.groupText) + "\r\n";
        } else {
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i > 0)
                    text += ',';
                text += quotedValue(shownText(grid, columns[i], line.datasetRow));
            }
            text += "\r\n";
        }
        // Hands the text on once it passes 1,048,576 bytes, so a long export isn't held whole in
        // memory.
        if (text.size() > 1 << 20) {
            if (file.write(text) < 0)
                throw ExportError(file.errorString());
            text.clear();
        }
    }
    // Writes what is left since the last flush; commit() then puts the file in place and also
    // reports earlier write errors.
    if (file.write(text) < 0 || !file.commit())
        throw ExportError(file.errorString());
}

// Milliseconds become a fraction of the second: 5 s and 250 ms give 5.25. Without a time the
// result is midnight, a plain date.
lxw_datetime excelDate(const QDate& date, const QTime& time = QTime(0, 0))
{
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

// The workbook is written row by row to temporary files (libxlsxwriter's
// constant memory mode), never held whole.
class Workbook {
public:
    explicit Workbook(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        lxw_workbook_options options{};
        // In this mode a row is flushed once a later one is begun, so rows must be written in
        // ascending order, as writeSpreadsheet() does.
        options.constant_memory = LXW_TRUE;
        book_ = workbook_new_opt(name.constData(), &options);
        if (!book_)
            throw ExportError(QStringLiteral("The workbook could not be made"));
        sheet_ = workbook_add_worksheet(book_, nullptr);
        // The formats belong to the workbook and are freed with it by workbook_close().
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
        money_ = workbook_add_format(book_);
        format_set_num_format(money_, "#,##0.00");
        date_ = workbook_add_format(book_);
        format_set_num_format(date_, "dd/mm/yyyy");
        dateTime_ = workbook_add_format(book_);
        format_set_num_format(dateTime_, "dd/mm/yyyy hh:mm");
    }
    // Reached with book_ still set when an export fails midway. The close then serves to free the
    // workbook; its error is dropped because another exception is already under way.
    ~Workbook()
    {
        if (book_)
            workbook_close(book_);
    }

    // The library takes widths in characters, not pixels: 140 pixels become 20.
    void setWidth(int column, int pixels) { worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), pixels / 7.0, nullptr); }
    void text(int row, int column, const QString& text, bool bold = false)
    {
        if (text.isEmpty())
            return;
        check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                                     bold ? bold_ : nullptr));
    }
    void cell(int row, int column, const ExportColumn& kind, const QVariant& value, const QString& shown)
    {
        // A null leaves the cell empty, so a missing number doesn't turn into 0.
        if (value.isNull())
            return;
        const auto r = lxw_row_t(row);
        const auto c = lxw_col_t(column);
        switch (kind.cell) {
        case ExportColumn::Cell::Number:
            check(worksheet_write_number(sheet_, r, c, value.toDouble(), nullptr));
            break;
        case ExportColumn::Cell::Money:
            check(worksheet_write_number(sheet_, r, c, value.toDouble(), money_));
            break;
        case ExportColumn::Cell::Date: {
            lxw_datetime date = excelDate(value.toDate());
            check(worksheet_write_datetime(sheet_, r, c, &date, date_));
            break;
        }
        case ExportColumn::Cell::DateTime: {
            const QDateTime moment = value.toDateTime();
            lxw_datetime date = excelDate(moment.date(), moment.time());
            check(worksheet_write_datetime(sheet_, r, c, &date, dateTime_));
            break;
        }
        case ExportColumn::Cell::Text:
            text(row, column, shown);
            break;
        }
    }
    void close()
    {
        const lxw_error error = workbook_close(book_);
        // workbook_close() frees the workbook even when it fails, so the pointer is cleared before
        // the throw to keep the destructor from closing it again.
        book_ = nullptr;
        if (error != LXW_NO_ERROR)
            throw ExportError(QString::fromUtf8(lxw_strerror(error)));
    }

private:
    static void check(lxw_error error)
    {
        // A worksheet holds 1,048,576 rows and 16,384 columns. Other errors, such as a text above
        // the cell limit of 32,767 characters, end the export with the library's own message.
        if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
            throw ExportError(QStringLiteral("The grid has more rows or columns than a worksheet can hold"));
        if (error != LXW_NO_ERROR)
            throw ExportError(QString::fromUtf8(lxw_strerror(error)));
    }

    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* money_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
};

void writeSpreadsheet(DataGrid& grid, const std::vector<ExportColumn>& columns, const std::vector<GridRows::Line>& lines,
                      const QString& path)
{
    const db::Query& dataset = *grid.dataset();
    Workbook book(path);
    for (size_t i = 0; i < columns.size(); ++i)
        book.setWidth(int(i), columns[i].width);
    for (size_t i = 0; i < columns.size(); ++i)
        book.text(0, int(i), columns[i].caption, true);
    // Row 0 holds the captions. Each line takes one row, a group's row included, so lines[0] goes
    // to row 1 and lines[9] to row 10.
    int row = 1;
    for (const GridRows::Line& line : lines) {
        if (line.datasetRow < 0) {
            book.text(row++, 0, line.groupText, true);
            continue;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            const ExportColumn& column = columns[i];
            const bool typed = column.cell != ExportColumn::Cell::Text;
            const QVariant value = dataset.valueAt(line.datasetRow, column.field->index());
            // cell() uses the shown text for Text cells alone, so it isn't worked out for the
            // others.
            book.cell(row, int(i), column, value, typed ? QString() : shownText(grid, column, line.datasetRow));
        }
        ++row;
    }
    // Closed explicitly because the file is assembled here: an error now throws, while the
    // destructor would drop it.
    book.close();
}

// The temporary file beside the target takes its name when whole.
void replaceWith(const QString& written, const QString& path)
{
    // On POSIX systems rename() replaces an existing target in one step.
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0) {
        // Read before the remove below, which may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(written);
        throw ExportError(reason);
    }
}

}  // namespace

// Returns an empty path when the name is refused; `refusal` may be null. A blank name isn't
// refused here: exportGridAsked() stops it beforehand.
QString exportPath(const QString& typedName, ExportFormat format, const QString& folder, QString* refusal)
{
    const QString name = typedName.trimmed();
    // The two dots are refused anywhere, so "a..b" is turned down as well.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String(".."))) {
        if (refusal)
            *refusal = QStringLiteral("Please enter a file name without a folder: \"/\", \"\\\" and \"..\" cannot be used");
        return {};
    }
    const QString extension = format == ExportFormat::Spreadsheet ? QStringLiteral(".XLSX") : QStringLiteral(".TXT");
    const qsizetype dot = name.lastIndexOf(u'.');
    QString file = name;
    // The comparison ignores case and an ending of another kind is replaced. For Text, "list" and
    // "list.csv" both give "list.TXT", while "list.txt" stays as typed.
    if (dot < 0 || name.mid(dot).toUpper() != extension)
        file = (dot < 0 ? name : name.left(dot)) + extension;
    return QDir(folder).filePath(file);
}

QString exportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may not exist yet; exportGrid() makes it.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void exportGrid(DataGrid& grid, ExportFormat format, const QString& path)
{
    if (!grid.dataset() || !grid.dataset()->isOpen())
        throw ExportError(QStringLiteral("The grid has no rows to write"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw ExportError(QStringLiteral("The folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
    const ui::BusyCursor busy;
    std::vector<GridRows::Line> lines;
    try {
        // allLines() reads the rest of the dataset and may throw db::Error, turned into
        // ExportError so that callers have one type to catch.
        lines = grid.allLines();
    } catch (const db::Error& e) {
        throw ExportError(e.message());
    }
    const std::vector<ExportColumn> columns = exportColumns(grid);
    if (format == ExportFormat::Text) {
        writeText(grid, columns, lines, path);
        return;
    }
    // The workbook gets its temporary file by hand, where writeText() has QSaveFile for this. It
    // lies in the target's folder so that the rename stays within one file system.
    const QString part = path + QStringLiteral(".part");
    try {
        writeSpreadsheet(grid, columns, lines, part);
    } catch (...) {
        // By now unwinding has destroyed the Workbook and closed its file, so the partial file can
        // go.
        QFile::remove(part);
        throw;
    }
    replaceWith(part, path);
}

void exportGridAsked(DataGrid& grid, ExportFormat format, const QString& example)
{
    const ui::TextInput answer = ui::dialogs().inputText(QStringLiteral("Enter a file name"),
                                                         QStringLiteral("Enter file name here e.g \"%1\"").arg(example));
    // Cancel and a blank name both end quietly, without a message.
    if (!answer.accepted || answer.text.trimmed().isEmpty())
        return;
    QString refusal;
    const QString path = exportPath(answer.text, format, exportFolder(), &refusal);
    if (path.isEmpty()) {
        ui::dialogs().info(refusal);
        return;
    }
    const QString shown = QDir::toNativeSeparators(path);
    // Checks the finished path, so typing "list" asks about an existing "list.XLSX".
    if (QFileInfo::exists(path) &&
        ui::dialogs().question(QStringLiteral("File already exists, okay to overwrite?")) != ui::Answer::Yes)
        return;
    try {
        exportGrid(grid, format, path);
    } catch (const ExportError& e) {
        // Passing both texts to one arg() call fills them in together, so a "%2" within the path
        // isn't taken for a placeholder.
        ui::dialogs().warning(QStringLiteral("The data could not be saved to %1:\r%2").arg(shown, e.reason()));
        return;
    }
    ui::dialogs().info(QStringLiteral("Data has been saved to ") + shown);
}

}  // namespace grid
