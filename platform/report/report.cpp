/*
 * Builds the bands of a report and lays them out into pages. Each prepare() makes a fresh Layout,
 * whose run() reads the rows one at a time, compares group keys with the row before, and sends
 * bands through print(), lay() and place(). lay() turns a band and a row into items placed from
 * the band's corner; place() shifts them onto the last page, starting new pages or splitting the
 * band when room runs out. Page footers and page numbers come last, because the page count is
 * known only then. Totals live in the report and are reset at the start of each run.
 */
#include "platform/report/report.h"

#include "platform/report/measure.h"

#include <algorithm>
#include <cmath>

namespace report {

// ---- Bands ----

template <class T>
T& Band::own(std::unique_ptr<T> element)
{
    // Taken before the move empties the pointer. It stays valid as the vector grows, since only
    // the pointers move and not the elements.
    T& result = *element;
    elements_.push_back(std::move(element));
    return result;
}

TextElement& Band::addText(const QRectF& rect, const QString& text)
{
    return own(std::make_unique<TextElement>(rect, text));
}

TextElement& Band::addText(const QRectF& rect, std::function<QString(const Row&)> value)
{
    TextElement& element = addText(rect, QString());
    element.value = std::move(value);
    return element;
}

TextElement& Band::addField(const QRectF& rect, const QString& column, format::Format format)
{
    // An empty format cannot be called, so plain text stands in before the lambda takes its own
    // copy.
    if (!format)
        format = format::text();
    return addText(rect, [column, format](const Row& row) { return format(row.value(column)); });
}

TextElement& Band::addMemo(const QRectF& rect, const QStringList& lines)
{
    TextElement& element = addText(rect, lines.join(QLatin1Char('\n')));
    element.stretch = true;
    return element;
}

LineElement& Band::addLine(const QPointF& from, const QPointF& to)
{
    return own(std::make_unique<LineElement>(from, to));
}

LineElement& Band::addRule(double y, double left, double right)
{
    return addLine(QPointF(left, y), QPointF(right, y));
}

ShapeElement& Band::addShape(const QRectF& rect, ShapeElement::Shape shape)
{
    return own(std::make_unique<ShapeElement>(rect, shape));
}

PictureElement& Band::addPicture(const QRectF& rect)
{
    return own(std::make_unique<PictureElement>(rect));
}

RichTextElement& Band::addRichText(const QRectF& rect, const QString& html)
{
    RichTextElement& element = own(std::make_unique<RichTextElement>(rect));
    element.html = html;
    return element;
}

Band& Band::addChild()
{
    children_.push_back(std::make_unique<Band>());
    return *children_.back();
}

SubDetail& Band::addSubDetail(std::function<std::unique_ptr<DataSource>(const Row&)> rows)
{
    subDetails_.push_back(std::make_unique<SubDetail>(std::move(rows)));
    return *subDetails_.back();
}

void Band::shiftDown(double mm)
{
    // Child bands are left where they are: they print below this band, so its added height already
    // pushes them down.
    for (const auto& element : elements_)
        element->moveDown(mm);
    height += mm;
}

std::vector<TextElement*> Band::texts() const
{
    std::vector<TextElement*> result;
    for (const auto& element : elements_) {
        if (auto* text = dynamic_cast<TextElement*>(element.get()))
            result.push_back(text);
    }
    // Children are searched to any depth, each band's own texts coming before those of its
    // children. Texts in sub-detail bands are not included.
    for (const auto& child : children_) {
        const auto more = child->texts();
        result.insert(result.end(), more.begin(), more.end());
    }
    return result;
}

// ---- The layout ----

namespace {

// Slack in millimetres for comparing positions, so that rounding in sums of heights does not push
// a band that just fits onto a new page.
constexpr double kEpsilon = 0.001;

// One printing of a band: its items relative to its top-left corner.
struct BandLayout {
    // Stays false when the band is hidden or its hook declines, which tells that case from a
    // printed band with no height.
    bool printed = false;
    double height = 0;
    std::vector<Item> items;
};

bool isWhole(const Item& item)
{
    return item.kind == Item::Kind::Text || item.kind == Item::Kind::Picture;
}

// Where a rich text item lying across `cut` may be broken: the bottom of its
// last line above the cut, relative to the band; its top when none fits.
double richTextCut(const Item& item, double cut)
{
    double best = item.rect.top();
    for (const RichLine& line : *item.richLines) {
        // Lines are measured from the top of the whole text, and sliceTop is how much of it
        // earlier pages took. With the item's top at 0, sliceTop 10 and a line ending at 15, the
        // line ends at 5 in this band.
        const double bottom = item.rect.top() + line.bottom - item.sliceTop;
        if (line.top >= item.sliceTop - kEpsilon && bottom <= cut + kEpsilon)
            best = std::max(best, bottom);
    }
    return best;
}

// Breaks a band too tall for the space left into what fits above `cut` and
// the rest. Texts and pictures are never cut through; rich text breaks
// between lines; lines and shapes are cut.
std::pair<BandLayout, BandLayout> split(const BandLayout& band, double cut)
{
    double at = cut;
    // Raising the cut to spare one item can make it cross another, so the items are checked again
    // until nothing moves. With the cut at 50, a text from 40 to 60 raises it to 40, and a picture
    // from 35 to 45 then raises it to 35. The cut only goes up, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Item& item : band.items) {
            const QRectF r = item.rect.normalized();
            if (!(r.top() < at - kEpsilon && r.bottom() > at + kEpsilon))
                continue;
            double allowed = at;
            if (isWhole(item))
                allowed = r.top();
            else if (item.kind == Item::Kind::RichText)
                allowed = richTextCut(item, at);
            // An item that would raise the cut to the top of the band is ignored, as the first
            // part would then be empty. A text or picture like that goes whole into the first
            // part.
            if (allowed < at - kEpsilon && allowed > kEpsilon) {
                at = allowed;
                changed = true;
            }
        }
    }

    BandLayout first, rest;
    first.printed = rest.printed = true;
    first.height = at;
    rest.height = band.height - at;
    for (const Item& item : band.items) {
        const QRectF r = item.rect.normalized();
        // Tested first, so a horizontal rule lying exactly on the cut stays with the part above
        // it.
        if (r.bottom() <= at + kEpsilon || (isWhole(item) && r.top() < at - kEpsilon)) {
            first.items.push_back(item);
            continue;
        }
        if (r.top() >= at - kEpsilon) {
            Item moved = item;
            moved.rect.translate(0, -at);
            rest.items.push_back(std::move(moved));
            continue;
        }
        Item above = item;
        Item below = item;
        if (item.kind == Item::Kind::Line) {
            // A vertical line: cut where the page ends.
            const bool down = item.rect.top() <= item.rect.bottom();
            // A line may be drawn upwards, so its ends are sorted first. One from 90 up to 20, cut
            // at 50, becomes 20 to 50 above and 0 to 40 below.
            QPointF top = down ? item.rect.topLeft() : item.rect.bottomRight();
            QPointF bottom = down ? item.rect.bottomRight() : item.rect.topLeft();
            above.rect = QRectF(top, QPointF(bottom.x(), at));
            below.rect = QRectF(QPointF(top.x(), 0), QPointF(bottom.x(), bottom.y() - at));
        } else {
            above.rect.setBottom(at);
            below.rect = QRectF(r.left(), 0, r.width(), r.bottom() - at);
            // The rest resumes where this part stopped: a text starting at 10 and cut at 30 has
            // used 20 mm more of its height.
            if (item.kind == Item::Kind::RichText)
                below.sliceTop = item.sliceTop + (at - r.top());
        }
        first.items.push_back(std::move(above));
        rest.items.push_back(std::move(below));
    }
    return {std::move(first), std::move(rest)};
}

void fillPageNumbers(Page& page, int number, int count)
{
    // Both placeholders start with this character, which no other text has:
    // most texts are passed over without searching them for the placeholders.
    const QChar marker = kPageNumber.front();
    for (Item& item : page.items) {
        if (item.kind != Item::Kind::Text || !item.text.contains(marker))
            continue;
        item.text.replace(kPageNumber, QString::number(number));
        item.text.replace(kPageCount, QString::number(count));
    }
}

}  // namespace

// The state of a single run: the pages so far, the position on the last one and the rows its
// headings and footers need.
class Report::Layout {
public:
    explicit Layout(Report& report) : report_(report) {}

    Document run();

private:
    BandLayout lay(Band& band, const Row& row);
    void print(Band* band, const Row& row, bool body = true);
    void place(BandLayout band, bool body);
    void newPage();
    void printGroupFooter(size_t index, const Row& row);
    void printFooters();
    // The lowest point a body band may reach. On paper 297 mm high with a bottom margin of 10 and
    // a footer of 12, it is 275.
    double bodyBottom() const { return paper_.height() - report_.page.margins.bottom() - footerHeight_; }

    Report& report_;
    Measure& measure_ = Measure::shared();
    Document document_;
    QSizeF paper_;
    double y_ = 0;
    double footerHeight_ = 0;
    // Set by body bands, not by headings or the title. It keeps a page break from leaving a page
    // with headings alone.
    bool pageHasBody_ = false;
    Row current_;                 // the row the page header and footer read
    std::vector<Row> pageRows_;   // per page: the row current when it ended
};

BandLayout Report::Layout::lay(Band& band, const Row& row)
{
    BandLayout result;
    // A hidden band's hook is not called, and a band left out here does not reach afterPrint
    // either.
    if (!band.visible || (band.beforePrint && !band.beforePrint(row)))
        return result;
    result.printed = true;
    result.height = band.height;
    std::vector<size_t> toFoot;  // items of shapes that run to the foot of the band
    for (const auto& element : band.elements()) {
        const size_t first = result.items.size();
        const double reach = element->layout(row, measure_, result.items, document_.warnings);
        // The designed height is a minimum: elements can make the band taller but not shorter.
        result.height = std::max(result.height, reach);
        auto* shape = dynamic_cast<ShapeElement*>(element.get());
        for (size_t i = first; shape && shape->stretchToBand && i < result.items.size(); ++i)
            toFoot.push_back(i);
    }
    // Done after all elements are laid out, because a later text may still make the band grow.
    // Indexes are kept because the item list can reallocate as it grows.
    for (size_t i : toFoot)
        result.items[i].rect.setBottom(result.height);
    if (band.afterPrint)
        band.afterPrint(row);
    return result;
}

void Report::Layout::place(BandLayout band, bool body)
{
    // A band with height but no items still goes on, as it takes up space on the page.
    if (!band.printed || (band.height <= kEpsilon && band.items.empty()))
        return;
    // A band that does not fit moves whole to a new page before any splitting is tried. If the
    // page has only headings so far, it is split where it stands.
    if (y_ + band.height > bodyBottom() + kEpsilon && pageHasBody_)
        newPage();
    // A band taller than a whole page runs on over the next pages.
    while (y_ + band.height > bodyBottom() + kEpsilon) {
        auto [first, rest] = split(band, bodyBottom() - y_);
        if (first.height <= kEpsilon && first.items.empty())
            break;  // nothing fits even on a fresh page: print it as it is
        // The first part is no taller than the room left, so this nested call places it without
        // splitting again. With 100 mm of body on each page, a 250 mm band that can be cut
        // anywhere prints as 100, 100 and 50.
        place(std::move(first), body);
        newPage();
        band = std::move(rest);
    }
    // Fetched only now, because the calls above may have added pages and the band belongs on the
    // last one.
    Page& page = document_.pages.back();
    for (Item& item : band.items) {
        item.rect.translate(report_.page.margins.left(), y_);
        page.items.push_back(std::move(item));
    }
    y_ += band.height;
    pageHasBody_ = pageHasBody_ || body;
}

// Prints a band, then its children, then its sub-details. A null band is skipped, so callers can
// pass bands that were never asked for.
void Report::Layout::print(Band* band, const Row& row, bool body)
{
    if (!band)
        return;
    BandLayout layout = lay(*band, row);
    if (!layout.printed)
        return;
    // Comes after lay(), so a band that its hook leaves out does not force an empty break.
    if (band->forceNewPage && pageHasBody_)
        newPage();
    place(std::move(layout), body);
    // Each child is laid out and placed by itself, so it can be left out by its own hook or land
    // on the next page.
    for (const auto& child : band->children())
        print(child.get(), row, body);
    for (const auto& sub : band->subDetails()) {
        std::unique_ptr<DataSource> rows = sub->rows(row);
        if (!rows)
            continue;
        rows->start();
        Row subRow, last;
        bool any = false;
        // The header waits for the first row because it reads that row. The last row is copied
        // because the footer prints after reading has ended. A detail band may have sub-details of
        // its own, which print through the same call.
        while (rows->next(subRow)) {
            if (!any)
                print(&sub->header, subRow);
            print(&sub->detail, subRow);
            last = subRow;
            any = true;
        }
        if (!any && sub->printWhenEmpty) {
            print(&sub->header, row);
            print(&sub->footer, row);
        } else if (any) {
            print(&sub->footer, last);
        }
    }
}

void Report::Layout::newPage()
{
    // Records the row for the page that is ending, whose footer is laid out only after the last
    // page. The first call has no page to end.
    if (!document_.pages.empty())
        pageRows_.push_back(current_);
    document_.pages.emplace_back();
    y_ = report_.page.margins.top();
    // Must be cleared before the headings print, and they pass false for body so that it stays
    // clear.
    pageHasBody_ = false;
    const bool first = document_.pages.size() == 1;
    if (!first || report_.pageHeaderOnFirstPage)
        print(report_.pageHeader_.get(), current_, false);
    if (first)
        print(report_.title_.get(), current_, false);
    print(report_.columnHeader_.get(), current_, false);
}

void Report::Layout::printGroupFooter(size_t index, const Row& row)
{
    Group& group = *report_.groups_[index];
    print(&group.footer, row);
    // The reset follows the footer so that the footer can still show the sum. Totals without a
    // reset group keep running to the end of the report.
    for (const auto& total : report_.totals_) {
        if (total->resetAfter == &group)
            total->reset();
    }
}

void Report::Layout::printFooters()
{
    // No newPage() follows the last page, so its row is added here. There is then one row for each
    // page.
    pageRows_.push_back(current_);
    const int count = document_.pageCount();
    for (int i = 0; i < count; ++i) {
        Page& page = document_.pages[size_t(i)];
        const bool last = i == count - 1;
        if (report_.pageFooter_ && (!last || report_.pageFooterOnLastPage)) {
            BandLayout footer = lay(*report_.pageFooter_, pageRows_[size_t(i)]);
            // Measured up from the bottom margin using the height as laid out, so the footer's
            // lower edge stands on the margin.
            const double top = paper_.height() - report_.page.margins.bottom() - footer.height;
            for (Item& item : footer.items) {
                item.rect.translate(report_.page.margins.left(), top);
                page.items.push_back(std::move(item));
            }
        }
        // Done for pages without a footer too, since the placeholders may be in any text on the
        // page.
        fillPageNumbers(page, i + 1, count);
    }
}

Document Report::Layout::run()
{
    // Clears what an earlier prepare() of the same report left in the sums.
    for (const auto& total : report_.totals_)
        total->reset();
    if (report_.beforePrint)
        report_.beforePrint();
    // The hook may have set the page (margins from the practice's details) and the title.
    document_.setup = report_.page;
    document_.title = report_.title;
    paper_ = report_.page.paperSize();
    // Started after the hook, which may be what opens the dataset.
    if (report_.source_)
        report_.source_->start();

    Row row;
    bool hasRow = report_.source_ && report_.source_->next(row);
    if (!hasRow && !report_.printIfEmpty) {
        if (report_.afterPrint)
            report_.afterPrint();
        // The document has no pages here, yet afterPrint has run, so work begun in beforePrint can
        // still be ended.
        return std::move(document_);
    }
    current_ = hasRow ? row : Row();
    if (report_.pageFooter_) {
        // The space kept free for the page footer at the foot of each page.
        footerHeight_ = report_.pageFooter_->height;
    }
    newPage();

    const auto& groups = report_.groups_;
    Row previous;
    bool any = false;
    while (hasRow) {
        // Index of the outermost group whose key changed; the groups inside it restart as well,
        // even with equal keys. For the first row it is 0, which opens them all. With three groups
        // and a change in the second, it is 1: footers 2 and 1 print, then headers 1 and 2.
        size_t changed = any ? groups.size() : 0;
        for (size_t i = 0; any && i < groups.size(); ++i) {
            if (groups[i]->key(previous) != groups[i]->key(row)) {
                changed = i;
                break;
            }
        }
        if (any) {
            // Innermost first, with the last row of the ended groups. This comes before the new
            // row is added, so the sums cover only the rows of those groups.
            for (size_t i = groups.size(); i-- > changed;)
                printGroupFooter(i, previous);
        }
        for (size_t i = changed; i < groups.size(); ++i)
            print(&groups[i]->header, row);
        // Added before the detail band prints, so a running sum shown there includes its own row.
        for (const auto& total : report_.totals_)
            total->add(row);
        print(report_.detail_.get(), row);
        previous = row;
        any = true;
        hasRow = report_.source_->next(row);
        // Not updated at the end of the rows, so the summary and the last page's footer read the
        // last row.
        if (hasRow)
            current_ = row;
    }
    if (any) {
        // Closes the groups still open after the last row, which no key change will end.
        for (size_t i = groups.size(); i-- > 0;)
            printGroupFooter(i, previous);
    }
    print(report_.summary_.get(), current_);
    printFooters();
    if (report_.afterPrint)
        report_.afterPrint();
    return std::move(document_);
}

// ---- The report ----

Report::Report() = default;
Report::~Report() = default;

Band& Report::band(std::unique_ptr<Band>& slot)
{
    // Bands never asked for stay null, and the layout skips them.
    if (!slot)
        slot = std::make_unique<Band>();
    return *slot;
}

Band& Report::titleBand() { return band(title_); }
Band& Report::pageHeader() { return band(pageHeader_); }
Band& Report::columnHeader() { return band(columnHeader_); }
Band& Report::detail() { return band(detail_); }
Band& Report::summary() { return band(summary_); }
Band& Report::pageFooter() { return band(pageFooter_); }

Group& Report::addGroup(std::function<QVariant(const Row&)> key)
{
    // Held by pointer so that the returned reference, and a total's resetAfter, stay valid as more
    // groups are added.
    groups_.push_back(std::make_unique<Group>(std::move(key)));
    return *groups_.back();
}

Group& Report::addGroup(const QString& column)
{
    return addGroup([column](const Row& row) { return row.value(column); });
}

Total& Report::addTotal(const QString& column, Group* resetAfter)
{
    return addTotal([column](const Row& row) { return Money::fromVariant(row.value(column)); }, resetAfter);
}

Total& Report::addTotal(std::function<Money(const Row&)> amount, Group* resetAfter)
{
    totals_.push_back(std::make_unique<Total>(std::move(amount)));
    totals_.back()->resetAfter = resetAfter;
    return *totals_.back();
}

void Report::setDataSource(std::unique_ptr<DataSource> source)
{
    source_ = std::move(source);
}

void Report::setQuery(db::Query& query)
{
    source_ = std::make_unique<QueryDataSource>(query);
}

Document Report::prepare()
{
    return Layout(*this).run();
}

std::vector<Band*> Report::bands() const
{
    std::vector<Band*> result;
    // Only bands already made are listed; none is created by asking. Child bands and those of
    // sub-details are not in the list.
    for (const auto* slot : {&title_, &pageHeader_, &columnHeader_, &detail_, &summary_, &pageFooter_}) {
        if (*slot)
            result.push_back(slot->get());
    }
    for (const auto& group : groups_) {
        result.push_back(&group->header);
        result.push_back(&group->footer);
    }
    return result;
}

}  // namespace report
