#pragma once

// Banded reports: every document of the program (invoices, receipts,
// statements, reminders, clinical reports, cards, listings) is a Report.
//
// A report runs over rows (a dataset or a list) and prints bands: the title
// on the first page, a page header and column header on every page, group
// headers and footers where a group's key changes, a detail band per row
// with its child bands and sub-details, the summary after the last row and
// a page footer at the foot of every page. Bands hold elements placed in
// millimetres; a band grows with its stretching texts. prepare() lays the
// report out into a Document, which the preview window shows, the printer
// prints, a PDF file keeps and tests read as text (see output.h).

#include "platform/report/datasource.h"
#include "platform/report/document.h"
#include "platform/report/elements.h"
#include "platform/report/pagesetup.h"

#include "platform/money.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace db {
class Query;
}

namespace report {

class SubDetail;

class Band {
public:
    Band() = default;
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    double height = 0;  // millimetres, as designed; it grows with stretching elements
    bool visible = true;
    // Asked each time the band is about to print: false leaves it out this
    // time (with its child bands). Its texts are computed after it.
    std::function<bool(const Row&)> beforePrint;
    // Told after the band's texts are computed (to reset running sums).
    std::function<void(const Row&)> afterPrint;
    // Starts on a new page unless it would be the first thing on the page.
    bool forceNewPage = false;

    // Elements, owned by the band; each returns the element for its settings.
    TextElement& addText(const QRectF& rect, const QString& text);
    TextElement& addText(const QRectF& rect, std::function<QString(const Row&)> value);
    // The row's `column` through `format` (text when none).
    TextElement& addField(const QRectF& rect, const QString& column, format::Format format = {});
    // Lines of text, one per entry, growing the band.
    TextElement& addMemo(const QRectF& rect, const QStringList& lines = {});
    LineElement& addLine(const QPointF& from, const QPointF& to);
    // A horizontal rule across the band at `y`, from `left` to `right`.
    LineElement& addRule(double y, double left, double right);
    ShapeElement& addShape(const QRectF& rect, ShapeElement::Shape shape = ShapeElement::Shape::Rectangle);
    PictureElement& addPicture(const QRectF& rect);
    RichTextElement& addRichText(const QRectF& rect, const QString& html = {});

    // A band printed right after this one whenever this one prints.
    Band& addChild();
    // Rows of a second data source printed after each printing of this
    // (detail) band, e.g. the lines of each invoice of a statement.
    SubDetail& addSubDetail(std::function<std::unique_ptr<DataSource>(const Row& master)> rows);

    const std::vector<std::unique_ptr<Element>>& elements() const { return elements_; }
    const std::vector<std::unique_ptr<Band>>& children() const { return children_; }
    const std::vector<std::unique_ptr<SubDetail>>& subDetails() const { return subDetails_; }
    // Moves every element down and grows the band by the same distance
    // (headed paper: the heading starts lower on the page).
    void shiftDown(double mm);
    // Every text element of the band and its children, for settings that
    // apply to all (the font colour).
    std::vector<TextElement*> texts() const;

private:
    template <class T>
    T& own(std::unique_ptr<T> element);

    std::vector<std::unique_ptr<Element>> elements_;
    std::vector<std::unique_ptr<Band>> children_;
    std::vector<std::unique_ptr<SubDetail>> subDetails_;
};

class SubDetail {
public:
    explicit SubDetail(std::function<std::unique_ptr<DataSource>(const Row&)> rows) : rows(std::move(rows)) {}
    std::function<std::unique_ptr<DataSource>(const Row& master)> rows;
    Band header;  // before the first row (when there are rows)
    Band detail;
    Band footer;  // after the last row (when there were rows)
    // The header and footer print also when there are no rows, reading the
    // master's row: a section that shows it has nothing in it.
    bool printWhenEmpty = false;
};

// A grouping of the rows: its header prints before the first row of each
// run of rows with the same key, its footer after the last.
class Group {
public:
    explicit Group(std::function<QVariant(const Row&)> k) : key(std::move(k)) {}
    std::function<QVariant(const Row&)> key;
    Band header;
    Band footer;
    // Each group starts on a new page.
    void setNewPage(bool on) { header.forceNewPage = on; }
};

// A running sum over the detail rows: every row adds its amount, whether its
// band prints or not. With a reset group, the sum starts again after that
// group's footer has printed.
class Total {
public:
    explicit Total(std::function<Money(const Row&)> a) : amount(std::move(a)) {}
    std::function<Money(const Row&)> amount;
    Group* resetAfter = nullptr;

    Money sum() const { return sum_; }
    qint64 count() const { return count_; }
    void reset() { sum_ = Money(); count_ = 0; }
    void add(const Row& row) { sum_ += amount(row); ++count_; }

private:
    Money sum_;
    qint64 count_ = 0;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSetup page;
    // The document's name: the print job's and the PDF file's.
    QString title;
    // With no rows, the report still prints its title, headers, summary and
    // footers; otherwise it has no pages.
    bool printIfEmpty = true;
    // Runs first when the report is laid out (opening datasets, filling
    // texts that do not change from row to row).
    std::function<void()> beforePrint;
    // Runs last, once the report is laid out (ending the report's own transaction).
    std::function<void()> afterPrint;

    // The bands, made when first asked for.
    Band& titleBand();
    Band& pageHeader();
    Band& columnHeader();
    Band& detail();
    Band& summary();
    Band& pageFooter();
    // Where the page header and footer print (both everywhere by default).
    bool pageHeaderOnFirstPage = true;
    bool pageFooterOnLastPage = true;

    // Groups, outermost first.
    Group& addGroup(std::function<QVariant(const Row&)> key);
    Group& addGroup(const QString& column);
    // A sum of `column` as money (null as 0).
    Total& addTotal(const QString& column, Group* resetAfter = nullptr);
    Total& addTotal(std::function<Money(const Row&)> amount, Group* resetAfter = nullptr);

    // The rows: a data source, a dataset, or none (one pass with no rows).
    void setDataSource(std::unique_ptr<DataSource> source);
    void setQuery(db::Query& query);

    // Lays the report out; a database error while reading rows, or a hook's
    // exception, is passed on.
    Document prepare();

    // Every band, for settings that apply to the whole report.
    std::vector<Band*> bands() const;

private:
    class Layout;
    Band& band(std::unique_ptr<Band>& slot);

    std::unique_ptr<Band> title_, pageHeader_, columnHeader_, detail_, summary_, pageFooter_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<std::unique_ptr<Total>> totals_;
    std::unique_ptr<DataSource> source_;
};

}  // namespace report
