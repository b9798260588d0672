#pragma once

// The appointments diary: the day of every resource or the week of one on
// the planner, the month calendar, the client search, and everything that
// books, changes and removes appointments. One modeless window per running
// program; it tells the main window when it goes.

#include "diary/diarydata.h"
#include "diary/diarysettings.h"
#include "diary/planner.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class DiaryNetwork;
class TSTColorsCombo;
namespace grid {
class DataGrid;
}

// What a committed appointment change tells the other stations. A blocked
// period removed has a kind of its own, so no station reports it as an
// appointment; a station that does not know the kind still reads its view again.
enum class DiaryChangeKind { Updated = 0, Deleted = 1, Added = 2, Nothing = 3, BlockedPeriodDeleted = 4 };

class TWPDiary : public QMainWindow {
    Q_OBJECT

public:
    explicit TWPDiary(QWidget* parent = nullptr);
    // A diary on a connection of its own (a second station in one process).
    explicit TWPDiary(db::Connection& connection, QWidget* parent = nullptr);
    ~TWPDiary() override;

    // ---- windows of other parts, set by their wiring; a button whose window
    // is not there stays disabled
    // Modal, for the window it is opened from (the diary's history can show
    // the chosen appointment's day).
    static inline std::function<void(int account, QWidget* owner)> OpenAppointmentHistory;
    static inline std::function<void(int account)> PreviewAppointmentCard;
    static inline std::function<void(int account)> PreviewPatientSheet;
    static inline std::function<void()> OpenPatientNotes;  // for the current client, modal
    static inline std::function<void(int resourceId, const QDate& date)> PreviewDiaryList;
    static inline std::function<void()> OpenDiaryStatistics;
    static inline std::function<void()> OpenMessenger;
    // Told of every committed change after the other stations are.
    static inline std::function<void(DiaryChangeKind kind, int appointmentId)> AnnounceChange;
    // Shows the booking menu and answers the command chosen (nullptr for
    // none); tests choose without a menu on screen.
    static inline std::function<QAction*(QMenu& menu, const QPoint& at)> ExecPopup;
    // Sends the printouts elsewhere (tests: to a file).
    static inline std::function<void(QPrinter& printer)> PrintTarget;

    // ---- view state
    std::vector<TResourceList> Resources;
    bool WeekView = false;
    int SelectedResourceId = 0;
    QString SelectedResourceCaption;
    int DayColumnWidth = 0;
    int WeekColumnWidth = 0;
    planner::CaptionType ItemCaptionType = planner::CaptionType::Time;
    QDate WeekMonday;
    bool NetworkPresent = false;
    // The sockets to the other stations, open while the window is.
    DiaryNetwork* Network = nullptr;
    // Reloads asked for while the user is inside an edit or a dialog wait
    // until it ends (see ReloadHold).
    bool ReloadHeld = false;
    bool ReloadPending = false;
    // The last change this station made.
    DiaryChangeKind ChangeKind = DiaryChangeKind::Nothing;
    int AppointmentId = 0;
    // The restricted types of the booking menu last built.
    std::vector<RestrictedType> BookingSlots;

    DiaryData Data;

    // ---- controls
    planner::Planner* Planner1 = nullptr;
    QCalendarWidget* monthcalendar1 = nullptr;
    QLineEdit* SearchBox = nullptr;
    grid::DataGrid* PatSearchGrid = nullptr;
    QPushButton* HistoryButton = nullptr;  // "Appointment history for selected patient below."
    QPushButton* SheetButton = nullptr;    // the client information sheet
    QCheckBox* IncludeTelephone = nullptr;  // "Include telephone number?"
    QPushButton* TopButton = nullptr;
    QPushButton* BotButton = nullptr;
    TSTColorsCombo* ColourList = nullptr;  // "Appt. Colour"
    QComboBox* ViewList = nullptr;         // "View": "Day", "Week"
    QComboBox* ResourceList = nullptr;     // "Resource" of the week view
    QLabel* StatusText = nullptr;
    QAction* DetailsButton = nullptr;
    QAction* NotesButton = nullptr;
    QAction* MinimizeButton = nullptr;
    QAction* PersonalDetailsButton = nullptr;
    QAction* ApptHistButton = nullptr;
    QAction* GiveTreatButton = nullptr;
    QAction* InvoicingButton = nullptr;
    QMenu* VisibleResources1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* PrintOnly1 = nullptr;
    QAction* PrintAll1 = nullptr;
    QAction* PrintPlainList1 = nullptr;
    QAction* AddEdit1 = nullptr;
    QAction* Hour24 = nullptr;
    QAction* Hour12 = nullptr;
    QAction* CaptionTime = nullptr;
    QAction* CaptionText = nullptr;
    QAction* CaptionTimeText = nullptr;
    QAction* CaptionNone = nullptr;
    QAction* AskToSaveEdits = nullptr;
    QAction* AskToPrintCard = nullptr;
    QAction* Send1 = nullptr;

    // ---- loading (also after changes and for other stations' changes)
    void LoadResources();
    // False (after the message) when there are no resources.
    bool BuildResourceColumns();
    void LoadDay();
    void BuildWeekColumns();
    void LoadWeek();
    void ClearItems();
    // Empties the grid and loads the view that is showing again.
    void ReloadDiary();
    // A reload at the next turn of the event loop, or when the hold ends.
    void RequestReload();
    // A change this station wrote to the diary outside this window: told to
    // the other stations, and the view read again.
    void ChangeMadeElsewhere(DiaryChangeKind kind, int appointmentId);

signals:
    // The view was read again from the database.
    void reloaded();

public:

    // ---- views and choices
    void ViewChange(int index);  // 0 "Day", 1 "Week"
    void ResourceListChange(int index);
    void CalendarClick(const QDate& date);
    // Day view: the column's resource becomes the selected one.
    void SelectResourceColumn(int column);
    void ToggleResourceVisible(int index);
    void SetCaptionType(planner::CaptionType type);
    void Set24HourClock(bool on);
    QDate CalendarDate() const;

    // ---- booking and edits
    void Planner1ItemInsert();
    void PatSearchDblClick();
    void DropClient(int itemId);  // 0: onto the selected cells
    void Planner1RightClick(const QPoint& globalPos);
    void BookingMenuClick(int tag);
    void ItemEditStarted(int id);
    void ItemEditEnded(int id, bool accepted);
    void ItemMoved(int id, int oldColumn, int oldStart, int oldEnd);
    void ItemSized(int id, int oldStart, int oldEnd);
    void ItemDelete(int id);
    void ItemSelected(int id);
    void ItemLeft(int id);
    void ColourListChange(int colour);
    // The text of a booking for the focused search row.
    QString ClientText() const;

    // ---- windows for the selected appointment's client
    void NotesClick();
    void DetailsClick();
    void ApptHistClick();
    void PersonalDetailsClick();
    void GiveTreatClick();
    void InvoicingClick();

    // ---- printing
    void PrintClick();
    void PrintOnlyClick();
    void PrintAllClick();

    // ---- set-up dialogs
    void AddEditResourcesClick();
    void RestrictedAppointmentsClick();
    void DiaryOptionsClick();
    void ColourEditorClick();

    // Holds reloads for its lifetime (nested holds count as one).
    class ReloadHold {
    public:
        explicit ReloadHold(TWPDiary& diary);
        ~ReloadHold();
        ReloadHold(const ReloadHold&) = delete;
        ReloadHold& operator=(const ReloadHold&) = delete;

    private:
        TWPDiary& diary_;
    };

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Closes the diary when the practice's connection closes (a log-out, a
    // swap of practice): its appointments would otherwise stand for rows of
    // a practice no longer there.
    class ConnectionWatch : public db::ConnectionClient {
    public:
        explicit ConnectionWatch(TWPDiary& diary);
        ~ConnectionWatch() override;
        void connectionClosing() override;

    private:
        TWPDiary& diary_;
    };

    void setupUi();
    void setupNetwork();
    void buildMenus();
    void buildToolBars();
    QWidget* buildSidePanel();
    void applyGridSettings();
    void scrollToWorkingHours();
    void beginHold();
    void endHold();
    void showDayTitle();
    // The "Visible Resources" menu and the week view's list, after a load.
    void showResourceLists();
    // The RESOURCEID of a day-view column (0 when it has none).
    int columnResource(int column) const;
    // The date a column stands for.
    QDate columnDate(int column) const;
    bool dayViewReady();
    // A new item in the selected cells; 0 when no cells are selected or
    // they lie on a blocked period (after its message).
    int newItemInSelection(const QString& text, int account, int image, const QColor& track = {});
    QString blockedReason(int column, int start, int end) const;
    // What the diary writes of an item; nothing (after the message) when a
    // value cannot be filled.
    std::optional<AppointmentValues> valuesOf(int itemId);
    bool insertItem(int itemId);
    bool updateItem(int itemId, int columns);
    // A failed write: its message, and the screen read again from the database.
    void writeFailed(const QString& message);
    void SendChange(DiaryChangeKind kind, int appointmentId);
    bool isBlocked(int itemId) const;
    int selectedAccount() const;
    void replaceClient(int itemId);
    void offerAppointmentCard(int account);
    void updateAppointmentButtons();
    // Makes the item's client current; false when that fails.
    bool makeClientCurrent(int account);
    // After a window for the client: the appointment found again and given
    // the image, written at once.
    void markAppointment(int activityId, int image);
    void startSearchDrag();
    void paintResourceHeader(QPainter& painter, const QRect& rect, int column) const;
    void saveSettings();
    void updatePrintOnlyCaption();

    DiarySettings settings_;
    QStringList colourNames_;
    QActionGroup* captionGroup_ = nullptr;
    int holdDepth_ = 0;
    bool reloadQueued_ = false;
    bool closing_ = false;
    bool minimisedHold_ = false;
    bool connectionGone_ = false;
    std::unique_ptr<ConnectionWatch> connectionWatch_;
    QPoint searchPressPos_;
};

