/*
 * Builds the main window's controls at fixed pixel positions and hands each click and timer tick
 * to the global-namespace function of the same name. The constructor sets the global Form1, builds
 * the controls, registers the operation window as the report target and then calls StartWindow.
 * The destructor undoes this in reverse order. A close is refused while RequestClose returns
 * false, and it is retried on a short timer until it succeeds.
 */
#include "cartloom/app/form1.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "cartloom/app/file_dialog.h"
#include "cartloom/app/operation_window.h"
#include "cartloom/ops/handlers.h"
#include "cartloom/ops/operation_state.h"
#include "cartloom/ops/window.h"

// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
TForm1* Form1 = nullptr;

// Resources of a static library are registered by hand, from outside any namespace.
static void LoadPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace {

// How soon a window closed during an operation tries again.
constexpr int kCloseRetryMs = 100;

// Every button sits in one row at top 16 and is 24 by 24 pixels, with a 16 by 16 icon from the
// pictures resource; only the left edge, picture, hint and starting enabled state vary.
QToolButton* PictureButton(QWidget* parent, const char* name, int left, const char* picture,
                           const char* hint, bool enabled) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 16, 24, 24);
    b->setAutoRaise(true);  // flat until the mouse is over it
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(QIcon(QStringLiteral(":/pictures/%1.png").arg(QString::fromLatin1(picture))));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(QString::fromLatin1(hint));
    b->setEnabled(enabled);
    return b;
}

// Labels have a fixed height of 13 pixels; callers give position and width.
QLabel* TextLabel(QWidget* parent, const char* name, int left, int top, int width) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(left, top, width, 13);
    return l;
}

// All four LEDs share the same 16 by 16 spot at (400, 8) and start hidden; ShowLed in the
// operation window makes at most one of them visible at a time.
QLabel* LedPicture(QWidget* parent, const char* name, const char* picture) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(400, 8, 16, 16);
    l->setPixmap(QPixmap(QStringLiteral(":/pictures/%1.png").arg(QString::fromLatin1(picture))));
    l->hide();
    return l;
}

}  // namespace

// operation_window_ is built in the initialiser list, before the body, so it exists when
// SetOperationWindow registers it; StartWindow is called only after the controls exist and the
// report target is set.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent), operation_window_(std::make_unique<TOperationWindow>(this)) {
    Form1 = this;
    BuildControls();
    SetOperationWindow(operation_window_.get());
    StartWindow();
}

// The report target is unregistered before anything else, so nothing reports into controls being
// destroyed; the Form1 check leaves alone a pointer that names another instance.
TForm1::~TForm1() {
    SetOperationWindow(nullptr);
    CloseImageFile();
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildControls() {
    // Registers the resources before the first icon or pixmap is loaded, so the ":/pictures/..."
    // paths resolve.
    LoadPictures();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("CARTLOOM Version 1.2"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // With a fixed size and the fixed-size dialog hint, the layout's hard-coded coordinates stay
    // valid.
    setFixedSize(437, 305);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    // Buttons step 32 pixels from 16 to 208, with Stop at 272 and Exit at 320; Write, Info, Verify
    // and Stop start disabled until ShowOperationRunning or EnableCartButtons change them.
    Write = PictureButton(this, "Write", 16, "write", "Write data to Cart", false);
    Info = PictureButton(this, "Info", 48, "info", "Infomation", false);
    Erase = PictureButton(this, "Erase", 80, "erase", "Erase All Data", true);
    SaveData = PictureButton(this, "SaveData", 112, "savedata", "Save Data to File", true);
    RestoreData =
        PictureButton(this, "RestoreData", 144, "restoredata", "Restore Data From File", true);
    Backup = PictureButton(this, "Backup", 176, "backup", "backup", true);
    Verify = PictureButton(this, "Verify", 208, "verify", "Verify Cart data with file", false);
    Stop = PictureButton(this, "Stop", 272, "stop", "Stop Processing", false);
    Exit = PictureButton(this, "Exit", 320, "exit", "Exit Program", true);

    padr = TextLabel(this, "padr", 360, 16, 36);
    ptype = TextLabel(this, "ptype", 360, 32, 36);
    fsize = TextLabel(this, "fsize", 400, 32, 32);
    LED_RED = LedPicture(this, "LED_RED", "led_red");
    LED_REDX = LedPicture(this, "LED_REDX", "led_redx");
    LED_GRN = LedPicture(this, "LED_GRN", "led_grn");
    LED_GRNX = LedPicture(this, "LED_GRNX", "led_grnx");

    // LogLine appends here and keeps its own line count in a "logLines" property of this editor.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 64, 417, 185);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(16, 260, 349, 16);
    // The range starts at 0..100; SetProgressMaximum can replace the maximum.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label3 = TextLabel(this, "Label3", 377, 258, 56);
    Label2 = TextLabel(this, "Label2", 16, 282, 200);

    OpenDialog1 = new TFileDialog(this, QFileDialog::AcceptOpen);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    SaveDialog1 = new TFileDialog(this, QFileDialog::AcceptSave);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setNameFilter(QStringLiteral("All files (*)"));

    // The timer is not started here: EnableTimer starts and stops it, and SetTimerInterval can
    // replace the 1000 ms interval.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    connect(Write, &QToolButton::clicked, this, &TForm1::WriteClick);
    connect(Info, &QToolButton::clicked, this, &TForm1::InfoClick);
    connect(Erase, &QToolButton::clicked, this, &TForm1::EraseClick);
    connect(SaveData, &QToolButton::clicked, this, &TForm1::SaveDataClick);
    connect(RestoreData, &QToolButton::clicked, this, &TForm1::RestoreDataClick);
    connect(Backup, &QToolButton::clicked, this, &TForm1::BackupClick);
    connect(Verify, &QToolButton::clicked, this, &TForm1::VerifyClick);
    connect(Stop, &QToolButton::clicked, this, &TForm1::StopClick);
    connect(Exit, &QToolButton::clicked, this, &TForm1::ExitClick);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // Centres the window on the primary screen's available area; with no primary screen it stays
    // where the toolkit put it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// The :: prefix is needed: an unqualified call would find this member itself and recurse without
// end. The same holds for each handler below.
void TForm1::WriteClick() {
    ::WriteClick();
}

void TForm1::VerifyClick() {
    ::VerifyClick();
}

void TForm1::InfoClick() {
    ::InfoClick();
}

void TForm1::EraseClick() {
    ::EraseClick();
}

void TForm1::BackupClick() {
    ::BackupClick();
}

void TForm1::SaveDataClick() {
    ::SaveDataClick();
}

void TForm1::RestoreDataClick() {
    ::RestoreDataClick();
}

void TForm1::StopClick() {
    ::StopClick();
}

void TForm1::ExitClick() {
    ::ExitClick();
}

void TForm1::Timer1Timer() {
    ::Timer1Timer();
}

// When RequestClose returns false, the close is ignored and close() is sent again every 100 ms, so
// the window closes at the first retry that RequestClose allows.
void TForm1::closeEvent(QCloseEvent* event) {
    if (!RequestClose()) {
        event->ignore();
        QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
        return;
    }
    QWidget::closeEvent(event);
}
