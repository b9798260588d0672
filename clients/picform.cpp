/*
 * Runs the dialog in which a body picture is marked with shapes and text, erased, printed and,
 * when asked for, handed back. PictureCanvas paints the picture held by the form's chart and
 * passes mouse positions to MarkAt and EraseAt, which change the chart and repaint the canvas. The
 * constructor builds the controls, applies the stored settings and then shows a picture, in that
 * order, as each step uses the one before. Leaving the dialog goes through done(), which writes
 * the settings back; only SaveClick fills Result.
 */
#include "clients/picform.h"

#include "clients/picprint.h"
#include "core/main.h"
#include "platform/picture/picturefile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The controls beside the picture.
constexpr int ControlsWidth = 248;
// A canvas to draw on when no body picture can be read.
const QSize BlankSize(480, 560);

// Green here is the dark (0,128,0), while Qt::green, the full (0,255,0), is listed as Lime.
const std::pair<const char*, QColor> Colours[] = {
    {"Black", Qt::black},           {"Maroon", QColor(128, 0, 0)},   {"Green", QColor(0, 128, 0)},
    {"Olive", QColor(128, 128, 0)}, {"Navy", QColor(0, 0, 128)},     {"Purple", QColor(128, 0, 128)},
    {"Teal", QColor(0, 128, 128)},  {"Gray", QColor(128, 128, 128)}, {"Silver", QColor(192, 192, 192)},
    {"Red", Qt::red},               {"Lime", Qt::green},             {"Yellow", Qt::yellow},
    {"Blue", Qt::blue},             {"Fuchsia", Qt::magenta},        {"Aqua", Qt::cyan},
    {"White", Qt::white},
};

// A name's index becomes its radio button's id, and CurrentMark casts that id to BodyChart::Mark.
// The order must therefore follow the enumeration.
const char* const MarkNames[] = {"None", "Square", "Circle", "Triangle", "Text", "Erase"};

}  // namespace

// Shows the chart's picture and turns the mouse into marks: a mark where the
// button is released, erasing while the button is held in "Erase".
class PictureCanvas : public QWidget {
public:
    // With this attribute Qt doesn't clear the widget before painting, so paintEvent has to cover
    // the whole area itself; the white fill does that.
    explicit PictureCanvas(TPictureForm& form) : form_(form) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void refresh()
    {
        // The widget is exactly as large as the picture, which is drawn at 0,0, so mouse positions
        // serve as picture positions without conversion. Call this whenever the picture is
        // replaced.
        setFixedSize(form_.chart.picture().size());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(0, 0, form_.chart.picture());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Decided once at the press and kept until the release, so that the release ending an
        // erase isn't also taken as a mark.
        erasing_ = form_.CurrentMark() == BodyChart::Mark::Erase && event->button() == Qt::LeftButton;
        if (erasing_)
            form_.EraseAt(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (erasing_)
            form_.EraseAt(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (erasing_) {
            erasing_ = false;
            return;
        }
        form_.MarkAt(event->position().toPoint());
    }

private:
    TPictureForm& form_;
    bool erasing_ = false;
};

TPictureForm::TPictureForm(QWidget* parent) : QDialog(parent)
{
    // The controls must exist first, and the settings must be applied before showPicture, which
    // reads paneWidth_.
    setupUi();
    const BodyChartSettings settings = BodyChartSettings::read();
    applySettings(settings);
    QString problem;
    const QImage body = loadBodyPicture(settings.picture, &CurrentPicture, &problem);
    if (body.isNull()) {
        ui::dialogs().info(problem);
        // Without a readable body picture the user is told why and still gets a white sheet to
        // draw on.
        QImage blank(BlankSize, QImage::Format_RGB32);
        blank.fill(Qt::white);
        showPicture(blank);
    } else {
        showPicture(body);
    }
    // As designed: the whole picture in view, within the screen.
    if (!settings.geometry) {
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        // With a pane of 500 the minimum width is 748 and the window opens 788 wide; the blank
        // sheet of 560 gives a height of 620. Both are cut to the available screen.
        resize(std::min(minimumWidth() + 40, screen.width()), std::min(chart.picture().height() + 60, screen.height()));
    }
}

TPictureForm::~TPictureForm() = default;

void TPictureForm::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Picture Form"));
    Image1 = new PictureCanvas(*this);
    ScrollBox = new QScrollArea;
    ScrollBox->setWidget(Image1);
    ScrollBox->setBackgroundRole(QPalette::Base);

    auto* optionsBox = new QGroupBox(QStringLiteral("Options"));
    auto* optionsLayout = new QVBoxLayout(optionsBox);
    Options = new QButtonGroup(this);
    for (int i = 0; i < int(std::size(MarkNames)); ++i) {
        auto* option = new QRadioButton(QLatin1String(MarkNames[i]));
        Options->addButton(option, i);
        optionsLayout->addWidget(option);
    }
    // Starts on "None", so a click on the picture draws nothing until a mark is chosen.
    Options->button(0)->setChecked(true);
    ShapeSize = new QSpinBox;
    ShapeSize->setRange(5, 50);
    ShapeSize->setValue(15);
    ColourButton = new QPushButton(QStringLiteral("Colour"));
    ColourBox = new QComboBox;
    for (const auto& [name, colour] : Colours) {
        QPixmap swatch(12, 12);
        swatch.fill(colour);
        ColourBox->addItem(QIcon(swatch), QLatin1String(name), colour);
    }
    // No colour is preselected: the chart keeps its own until the user picks one. The activated
    // signal answers only the user, so this call doesn't reach ColourClick.
    ColourBox->setCurrentIndex(-1);
    connect(ColourBox, &QComboBox::activated, this, &TPictureForm::ColourClick);
    connect(ColourButton, &QPushButton::clicked, this, &TPictureForm::ColourClick);
    TextEdit = new QLineEdit;
    FontButton = new QPushButton(QStringLiteral("Font"));
    connect(FontButton, &QPushButton::clicked, this, &TPictureForm::FontClick);
    LoadButton = new QPushButton(QStringLiteral("Load from file..."));
    connect(LoadButton, &QPushButton::clicked, this, &TPictureForm::LoadClick);
    DefaultPicture = new QCheckBox(QStringLiteral("Default picture?"));
    DefaultPicture->setChecked(true);
    HeaderEdit = new QLineEdit;
    PrintButton = new QPushButton(QStringLiteral("Print"));
    PrintButton->setToolTip(QStringLiteral("Print the picture"));
    connect(PrintButton, &QPushButton::clicked, this, &TPictureForm::PrintClick);
    SaveButton = new QPushButton(QStringLiteral("Save"));
    // Hidden for now because ShowSave is set only after construction; showEvent decides.
    SaveButton->setVisible(false);
    connect(SaveButton, &QPushButton::clicked, this, &TPictureForm::SaveClick);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* controls = new QWidget;
    controls->setMinimumWidth(ControlsWidth);
    auto* form = new QFormLayout(controls);
    form->addRow(optionsBox);
    form->addRow(QStringLiteral("Shape Size"), ShapeSize);
    form->addRow(ColourButton, ColourBox);
    form->addRow(QStringLiteral("Text"), TextEdit);
    form->addRow(FontButton);
    form->addRow(LoadButton);
    form->addRow(DefaultPicture);
    form->addRow(new QLabel(QStringLiteral("Printout header:")));
    form->addRow(HeaderEdit);
    form->addRow(PrintButton);
    form->addRow(SaveButton);
    form->addRow(CloseButton);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ScrollBox);
    layout->addWidget(controls, 1);
}

// The state numbers are those FormClose writes: 2 maximised, 1 minimised, anything else normal. A
// missing or non-positive pane width leaves the pane to follow the picture, and a font size that
// isn't positive becomes 12.
void TPictureForm::applySettings(const BodyChartSettings& settings)
{
    if (settings.geometry)
        setGeometry(*settings.geometry);
    if (settings.state == 2)
        setWindowState(Qt::WindowMaximized);
    else if (settings.state == 1)
        setWindowState(Qt::WindowMinimized);
    if (settings.paneWidth && *settings.paneWidth > 0)
        paneWidth_ = *settings.paneWidth;
    fontName_ = settings.fontName;
    fontSize_ = settings.fontSize > 0 ? settings.fontSize : 12;
}

void TPictureForm::showPicture(const QImage& picture)
{
    chart.setPicture(picture);
    static_cast<PictureCanvas*>(Image1)->refresh();
    // The pane keeps its stored width, else the picture's (within reason).
    ScrollBox->setFixedWidth(paneWidth_ > 0 ? paneWidth_ : std::min(picture.width() + 2 * ScrollBox->frameWidth(), 900));
    setMinimumWidth(ScrollBox->width() + ControlsWidth);
}

// A null picture is ignored, leaving the one the constructor showed. CurrentPicture isn't changed,
// so the path written at closing is still that of the last picture file.
void TPictureForm::SetPicture(const QImage& picture)
{
    if (!picture.isNull())
        showPicture(picture);
}

void TPictureForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Starting from the chart's own font keeps its other attributes; only family and size are
    // replaced, and an empty family name replaces nothing. This runs at every show, so FontClick
    // must keep fontName_ and fontSize_ up to date or its choice would be undone.
    QFont font = chart.font;
    if (!fontName_.isEmpty())
        font.setFamily(fontName_);
    font.setPointSize(fontSize_);
    chart.font = font;
    SaveButton->setVisible(ShowSave);
}

// checkedId() is -1 when no button is checked; that counts as 0, "None".
BodyChart::Mark TPictureForm::CurrentMark() const { return BodyChart::Mark(std::max(Options->checkedId(), 0)); }

void TPictureForm::MarkAt(const QPoint& at)
{
    const BodyChart::Mark mark = CurrentMark();
    if (mark == BodyChart::Mark::None || mark == BodyChart::Mark::Erase)
        return;
    // The chart answers the size it really drew, which may differ from the one asked for; the spin
    // box then takes it over, within its range of 5 to 50.
    const int drawn = chart.mark(mark, at, ShapeSize->value(), TextEdit->text());
    if (drawn != ShapeSize->value())
        ShapeSize->setValue(drawn);
    Image1->update();
}

void TPictureForm::EraseAt(const QPoint& at)
{
    chart.erase(at);
    Image1->update();
}

void TPictureForm::ColourClick()
{
    // The button can be pressed before any colour is selected; the chart's colour then stays.
    if (ColourBox->currentIndex() >= 0)
        chart.colour = ColourBox->currentData().value<QColor>();
}

void TPictureForm::FontClick()
{
    QFontDialog dialog(chart.font, this);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    chart.font = dialog.selectedFont();
    fontName_ = chart.font.family();
    // A font sized in pixels reports -1 points, so the last known point size is kept.
    fontSize_ = chart.font.pointSize() > 0 ? chart.font.pointSize() : fontSize_;
}

void TPictureForm::LoadClick()
{
    const QString path = ui::dialogs().openFile(QStringLiteral("Load from file..."), QFileInfo(CurrentPicture).absolutePath(),
                                                QStringLiteral("Bitmap Files|*.bmp"));
    if (path.isEmpty())
        return;
    QString problem;
    const QImage picture = picture::loadPictureFile(path, &problem);
    if (picture.isNull()) {
        ui::dialogs().info(problem);
        return;
    }
    // Reached only after the file was read, so a failed load leaves picture, path and check box
    // untouched. Clearing the box makes FormClose pass false to write() unless the user ticks it
    // again.
    showPicture(picture);
    CurrentPicture = path;
    DefaultPicture->setChecked(false);
}

void TPictureForm::PrintClick() { PreviewPicturePrint(chart.picture(), HeaderEdit->text(), this); }

void TPictureForm::SaveClick()
{
    // Set before accept(), which ends the dialog. Closing in another way leaves Result as it was,
    // and that is what OpenPictureForm returns.
    Result = chart.result();
    accept();
}

void TPictureForm::FormClose()
{
    BodyChartSettings settings;
    settings.state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    // A maximised or minimised window's rectangle isn't stored, as it isn't the size to return to.
    if (!isMaximized() && !isMinimized())
        settings.geometry = geometry();
    settings.paneWidth = ScrollBox->width();
    settings.fontName = fontName_;
    settings.fontSize = fontSize_;
    settings.picture = CurrentPicture;
    try {
        settings.write(DefaultPicture->isChecked());
    } catch (const std::exception&) {
        // A failed write is only reported; the dialog still closes.
        ui::dialogs().info(QStringLiteral("Error writing to registry"));
    }
}

void TPictureForm::done(int result)
{
    // Accepting, rejecting and closing the window all pass here. The settings are taken first,
    // while the window is still shown, because QDialog::done hides it.
    FormClose();
    QDialog::done(result);
}

std::optional<QImage> OpenPictureForm(const QImage& current)
{
    TPictureForm form(QApplication::activeWindow());
    // Must be set before the dialog is shown, since showEvent reads it.
    form.ShowSave = true;
    form.SetPicture(current);
    ui::execModal(form);
    return form.Result;
}

void OpenPictureFormForDrawing()
{
    // ShowSave isn't set and no result is read, so this drawing can be printed but isn't handed
    // back.
    TPictureForm form(mainform);
    ui::execModal(form);
}
