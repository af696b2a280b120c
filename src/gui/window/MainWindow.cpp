/*
 * Builds the main window and relays between it and commands_. A central canvas holds widgets
 * placed from twip rectangles through scale_: menus, a tool bar with two stacked LEDs, sixteen
 * memory buttons and an Init button, two device panel bars in a frame, a mode list, the terminal
 * view, the alarm and find bars, and the bottom status bar. User actions go to commands_ when one
 * is set, and the setters let that side change texts, states and visibility. layoutCanvas places
 * the status bar, alarm, view and find bar again on every canvas resize and whenever a bar appears
 * or goes. Message boxes and file dialogs go to optional hooks before any dialog is made.
 */
#include "gui/window/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

#include "core/log/EditorChoice.h"

namespace q7400 {

namespace {

// One character per byte, for the ASCII literals and labels below.
QString Q(const char* text) {
    return QString::fromLatin1(text);
}

// Qt file dialog filters from the "description|pattern|description|pattern" form.
QString QtFilter(const std::string& filter) {
    // Read in pairs; a last description without a pattern is dropped. "Text|*.txt|All (*.*)|*.*"
    // gives "Text (*.txt);;All (*.*)": a description ending in ")" is kept as it is.
    const QStringList parts = QString::fromLatin1(filter.c_str()).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& desc = parts[i];
        out << (desc.endsWith(QLatin1Char(')')) ? desc : desc + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace

// Two of these share one spot in the tool bar; showLed raises the one to be seen, and each one's
// tooltip says what a click on it does.
Led::Led(bool green, QWidget* parent) : QWidget(parent), green_(green) {
    setObjectName(green ? QStringLiteral("LedOK") : QStringLiteral("LEDKO"));
    setToolTip(green ? Q("Disconnects Serial port") : Q("Connects Serial port"));
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
}

// The rectangle is inset by 1.5 pixels so the 1-pixel outline is not clipped, and the gradient's
// centre sits up and left by a fifth of the size, so the LED looks lit from that side.
void Led::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = green_ ? QColor(0, 200, 0) : QColor(210, 0, 0);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() / 1.5);
    g.setColorAt(0, base.lighter(170));
    g.setColorAt(1, base.darker(130));
    p.setBrush(g);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawEllipse(r);
}

// The release of any mouse button counts as a click.
void Led::mouseReleaseEvent(QMouseEvent* /*event*/) {
    emit clicked();
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Q7400"));
    setWindowTitle(QStringLiteral("Q7400"));
    // Twips are turned into pixels with the primary screen's logical dots per inch.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        scale_ = TwipScale(s->logicalDotsPerInchX());
    }
    canvas_ = new QWidget(this);
    canvas_->setObjectName(QStringLiteral("canvas"));
    canvas_->installEventFilter(this);
    setCentralWidget(canvas_);

    // The menus come first: the memory-button loop below compares the buttons' access keys with
    // the menu titles'.
    buildMenu();
    buildViewMenu();
    buildDecoderMenu();
    buildToolBar(canvas_);

    QFont memFont(QStringLiteral("Serif"));
    memFont.setStyleHint(QFont::Serif);
    // 150 twips high, but never below 8 pixels.
    memFont.setPixelSize(qMax(8, scale_.toPixels(150)));
    for (int i = 0; i < 16; ++i) {
        // The caption is the index as a hexadecimal digit with an access key: 10 gives "&A".
        const QString caption = QStringLiteral("&") + QString::number(i, 16).toUpper();
        auto* b = new QPushButton(caption, canvas_);
        b->setObjectName(QStringLiteral("Mem%1").arg(i));
        b->setFont(memFont);
        const PixelRect r = MemoryButtonPixels(i, scale_);
        b->setGeometry(r.left, r.top, r.width, r.height);
        b->setEnabled(false);
        // Disabled until setMemoryButtonsEnabled, and never taking the focus, so the keyboard
        // stays with the view.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (commands_ != nullptr) {
                commands_->memoryClicked(i);
            }
        });
        mem_[static_cast<std::size_t>(i)] = b;
    }
    // A caption's access key that is also a menu's (Alt+A, "&Actions") would be ambiguous: the key would open the
    // menu only every other time and otherwise do nothing visible. The menu keeps it; the button shows its caption
    // without the underline and is recalled by a click.
    for (QAction* menu : menuBar()->actions()) {
        // "&Actions" gives Alt+A, the same as the "&A" button's key, so that button loses its "&"
        // and its shortcut.
        const QKeySequence menuKey = QKeySequence::mnemonic(menu->text());
        for (QPushButton* b : mem_) {
            if (!menuKey.isEmpty() && b->shortcut() == menuKey) {
                b->setText(b->text().remove(QLatin1Char('&')));
                b->setShortcut(QKeySequence());
            }
        }
    }
    init_ = new QPushButton(QStringLiteral("&Init"), canvas_);
    init_->setObjectName(QStringLiteral("Init"));
    init_->setToolTip(Q("Transfert to initialization memory"));
    init_->setFont(memFont);
    // Hidden and disabled; setMemoryButtonsEnabled enables it together with the memories.
    init_->setGeometry(px(layout::kInit));
    init_->setEnabled(false);
    init_->hide();

    // Built before keepMinimumSize and layoutCanvas run, since both read frame_.
    buildDeviceBars(canvas_);

    modSel_ = new QComboBox(canvas_);
    modSel_->setObjectName(QStringLiteral("ModSel"));
    modSel_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    modSel_->setGeometry(px(layout::kModSel));
    modSel_->setMaxVisibleItems(26);
    modSel_->hide();
    // Watched for Escape, which eventFilter turns into putting the list away.
    modSel_->installEventFilter(this);
    connect(modSel_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (commands_ != nullptr && index >= 0) {
            // activated comes from the user's choice only; the item data is the number addItem
            // gave the entry.
            commands_->modeChosen(modSel_->itemData(index).toInt());
        }
    });

    term_ = new TermView(canvas_);
    term_->setGeometry(px(layout::kTerm));
    // The view is made before the find bar, which watches it; the destructor deletes the bar ahead
    // of the view.
    findBar_ = new FindBar(term_, canvas_);
    connect(findBar_, &FindBar::shownOrHidden, this, &MainWindow::layoutCanvas);
    alarm_ = new AlarmBar(canvas_);
    connect(alarm_, &AlarmBar::ring, this, &MainWindow::beep);
    // The bar is hidden already when this comes; the view gets its room back before the command is
    // sent.
    connect(alarm_, &AlarmBar::acknowledged, this, [this] {
        layoutCanvas();
        if (commands_ != nullptr) {
            commands_->command(Command::AcknowledgeAlarm);
        }
    });

    const int cw = scale_.toPixels(layout::kCharWidth);
    statusBar_ = new PanelBar({{Q("Port"), QString(), Q("Serial port"), 0, 7},
                               {Q("Status"), QString(), Q("Communication status"), 0, 14},
                               {Q("Text"), QString(), Q("Raw received text"), 1, 10},
                               {Q("Print"), Q("P OFF"), Q("Raw printer status"), 0, 6},
                               {Q("Time"), QString(), Q("Elapsed from first connection"), 0, 10}},
                              cw, canvas_);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    // Kept for textPanelWidth.
    textPanel_ = statusBar_->panel(Q("Text"));
    QFont small = font();
    // Six pixels less than the bar's height, but at least 9.
    small.setPixelSize(qMax(9, scale_.toPixels(layout::kStatusBarHeight) - 6));
    statusBar_->setFont(small);
    // Hidden until setPrintPanelShown(true), which also enables the menu item.
    statusBar_->setPanelVisible(Q("Print"), false);
    connect(statusBar_, &PanelBar::panelClicked, this, [this](const QString& key) {
        if (commands_ != nullptr) {
            commands_->panelClick(Bar::Main, key.toStdString());
        }
    });

    // Made before the view and the bars, which stack above it as later siblings; raising puts the
    // list back on top.
    modSel_->raise();
    keepMinimumSize();
    canvas_->resize(scale_.toPixels(layout::kWindowWidth - 15), scale_.toPixels(layout::kWindowHeight));
    // The window is the canvas's size plus the menu bar's height, since the canvas sits below the
    // menu bar.
    resize(scale_.toPixels(layout::kWindowWidth - 15),
           scale_.toPixels(layout::kWindowHeight) + menuBar()->sizeHint().height());
    layoutCanvas();
}

// Run again from setText each time the Status panel's width changes, since that width moves the
// status bar's minimum width.
void MainWindow::keepMinimumSize() {
    // However small the window is made, the bottom bar's panels stay side by side and a few lines of the view
    // stay in sight.
    canvas_->setMinimumSize(
        statusBar_->minimumSizeHint().width(),
        frame_->geometry().bottom() + scale_.toPixels(layout::kStatusBarHeight) + 3 * term_->fontMetrics().height());
}

MainWindow::~MainWindow() {
    // The find bar watches the view; the children go in the order they were made, the view first.
    delete findBar_;
}

// Each of the four values is converted on its own.
QRect MainWindow::px(const TwipRect& r) const {
    return QRect(scale_.toPixels(r.left), scale_.toPixels(r.top), scale_.toPixels(r.width), scale_.toPixels(r.height));
}

void MainWindow::buildMenu() {
    actionsMenu_ = menuBar()->addMenu(Q("&Actions"));
    // Returns the action so the caller can add a shortcut or a state.
    auto add = [this](const char* text, const char* key, Command command) {
        QAction* a = actionsMenu_->addAction(Q(text));
        a->setObjectName(QStringLiteral("mnu") + Q(key));
        connect(a, &QAction::triggered, this, [this, command] {
            if (commands_ != nullptr) {
                commands_->command(command);
            }
        });
        return a;
    };
    add("&Properties...", "Properties", Command::Properties);
    add("&Memories...", "Memories", Command::Memories);
    add("Messa&ges...", "Messages", Command::Messages)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    actionsMenu_->addSeparator();
    // What the LED, the Print panel and the Options dialog's keywords frame do on a click, from the keyboard.
    connect_ = add("Co&nnect", "Connect", Command::Connect);
    connect_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // Not made through add: it does what a click on the Print panel does, and it stays disabled
    // while that panel is hidden.
    print_ = actionsMenu_->addAction(Q("Pr&int received text"));
    print_->setObjectName(QStringLiteral("mnuPrint"));
    print_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print_->setEnabled(false);
    connect(print_, &QAction::triggered, this, [this] {
        if (commands_ != nullptr) {
            commands_->panelClick(Bar::Main, "Print");
        }
    });
    keywords_ = add("&Keyword highlighting", "Keywords", Command::Keywords);
    keywords_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // setKeywordsShown sets the check mark to the state the other side reports.
    keywords_->setCheckable(true);
    actionsMenu_->addSeparator();
    // setLogOpen finds these two items by their exact text, "&" included, so these strings and
    // those lookups must stay the same.
    add("&Open Log File...", "CreateLogFile", Command::OpenLog);
    add("&Close Log File", "CloseLogFile", Command::CloseLog)->setEnabled(false);
    actionsMenu_->addSeparator();
    add("&Serial...", "Serial", Command::Serial);
    actionsMenu_->addSeparator();
    QAction* exit = actionsMenu_->addAction(Q("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    // Goes through closeEvent, which tells commands_ before the window closes.
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::buildDecoderMenu() {
    // The decoder's settings from the keyboard: each item does what a click on its status panel does (a step
    // to the next value), "Mode &list..." what a right click on MOD does. Its title's access key is none of
    // the memories' (0-9, A-F).
    struct PanelItem {
        const char* text;
        Bar bar;
        const char* key;
        int button;
    };
    // An entry with no text stands for a separator.
    const PanelItem items[] = {
        {"&Diversity mode", Bar::Device0, "DIV", 1},
        {"&Input", Bar::Device0, "INP", 1},
        {"&Automatic Gain Control", Bar::Device0, "AGC", 1},
        {"Mark &reference", Bar::Device0, "REF", 1},
        {"&Filter size", Bar::Device0, "FLT", 1},
        {"D&ecode on", Bar::Device0, "DEC", 1},
        {"&Unshift on space", Bar::Device0, "UOS", 1},
        {nullptr, Bar::Main, nullptr, 0},
        {"&Mode (next)", Bar::Device1, "MOD", 1},
        {"Mode &list...", Bar::Device1, "MOD", 2},
        {"&Speed", Bar::Device1, "SPD", 1},
        {"S&hift", Bar::Device1, "SHT", 1},
        {"Erec&t", Bar::Device1, "INV", 1},
        {"Automatic Trac&king", Bar::Device1, "ATC", 1},
        {"Alpha&bet", Bar::Device1, "ALP", 1},
        {"&Printer (PRN)", Bar::Device1, "PRN", 1},
    };
    decoderMenu_ = menuBar()->addMenu(Q("Dec&oder"));
    decoderMenu_->setObjectName(QStringLiteral("mnuDecoder"));
    for (const PanelItem& item : items) {
        if (item.text == nullptr) {
            decoderMenu_->addSeparator();
            continue;
        }
        QAction* a = decoderMenu_->addAction(Q(item.text));
        // Both MOD items share the key, so the list item's name has "List" added:
        // "mnuPanelMODList".
        a->setObjectName(QStringLiteral("mnuPanel") + Q(item.key) + (item.button == 2 ? Q("List") : QString()));
        // item is copied into the lambda, since items lives only while this function runs.
        connect(a, &QAction::triggered, this, [this, item] {
            if (commands_ == nullptr) {
                return;
            }
            commands_->panelMouseDown(item.bar, item.button);
            // Mouse-down and then the click, the same two calls a click on a panel makes.
            commands_->panelClick(item.bar, item.key);
            // The list is visible only if the click just handled showed it through showModeList.
            if (item.button == 2 && modSel_->isVisible()) {
                // Shown by a click, the list waits for the mouse; from the keyboard it opens with the focus.
                modSel_->setFocus(Qt::ShortcutFocusReason);
                modSel_->showPopup();
            }
        });
    }
}

void MainWindow::buildViewMenu() {
    // Access keys of menu titles stay clear of 0-9 and A-F, the memory buttons' captions.
    viewMenu_ = menuBar()->addMenu(Q("&View"));
    // Unlike the Actions menu's helper, this one sets the shortcut itself and returns nothing.
    auto add = [this](const char* text, const char* key, Command command, const QKeySequence& shortcut) {
        QAction* a = viewMenu_->addAction(Q(text));
        a->setObjectName(QStringLiteral("mnu") + Q(key));
        a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, [this, command] {
            if (commands_ != nullptr) {
                commands_->command(command);
            }
        });
    };
    add("&Find...", "Find", Command::Find, QKeySequence(Qt::CTRL | Qt::Key_F));
    add("Find &Next", "FindNext", Command::FindNext, QKeySequence(Qt::Key_F3));
    add("Find &Previous", "FindPrevious", Command::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    viewMenu_->addSeparator();
    add("C&lear View", "ClearView", Command::ClearView, {});
    add("&Save View As...", "SaveView", Command::SaveView, {});
}

void MainWindow::buildToolBar(QWidget* canvas) {
    toolBar_ = new QToolBar(canvas);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(14, 14));
    toolBar_->setStyleSheet(QStringLiteral("QToolBar { spacing: 1px; padding: 0px; border: 0px; }"));

    ledFrame_ = new QWidget(toolBar_);
    ledFrame_->setObjectName(QStringLiteral("LedFrame"));
    const QRect lf = px(layout::kLedFrame);
    // The frame is wider than the LED by lf.left(), so the LED stands that far in from the frame's
    // left edge.
    ledFrame_->setFixedSize(lf.width() + lf.left(), lf.height());
    ledOk_ = new Led(true, ledFrame_);
    ledKo_ = new Led(false, ledFrame_);
    ledOk_->setGeometry(lf.left(), 0, lf.width(), lf.height());
    ledKo_->setGeometry(lf.left(), 0, lf.width(), lf.height());
    // Both LEDs have the same geometry; the red one starts in front, and showLed raises whichever
    // is to be seen.
    ledKo_->raise();
    connect(ledOk_, &Led::clicked, this, [this] {
        if (commands_ != nullptr) {
            commands_->ledClicked(true);
        }
    });
    connect(ledKo_, &Led::clicked, this, [this] {
        if (commands_ != nullptr) {
            commands_->ledClicked(false);
        }
    });
    toolBar_->addWidget(ledFrame_);

    struct Button {
        const char* key;
        const char* tip;
        QStyle::StandardPixmap icon;
        Command command;
    };
    const Button buttons[] = {
        {"Properties", "Properties...", QStyle::SP_FileDialogDetailedView, Command::Properties},
        {"Memories", "Memory settings...", QStyle::SP_DialogSaveButton, Command::Memories},
        {"CreateLogFile", "Create Log File...", QStyle::SP_FileIcon, Command::OpenLog},
        {"CloseLogFile", "Close Log File", QStyle::SP_DialogCloseButton, Command::CloseLog},
        {"Edit", "Edit current log file", QStyle::SP_FileDialogContentsView, Command::EditLog},
        {"Synop", "Force synop decode", QStyle::SP_BrowserReload, Command::Synop},
    };
    for (const Button& b : buttons) {
        QAction* a = toolBar_->addAction(style()->standardIcon(b.icon), Q(b.tip));
        a->setObjectName(Q(b.key));
        a->setToolTip(Q(b.tip));
        // The command is copied so the lambda keeps no reference into the loop.
        const Command command = b.command;
        connect(a, &QAction::triggered, this, [this, command] {
            if (commands_ != nullptr) {
                commands_->command(command);
            }
        });
    }
    // Both stay disabled until setLogOpen(true) and setEditEnabled(true).
    toolbarAction(Q("CloseLogFile"))->setEnabled(false);
    toolbarAction(Q("Edit"))->setEnabled(false);
    const QRect r = px(layout::kToolBar);
    // At least as wide as the tool bar wants, so no button is moved out of sight.
    toolBar_->setGeometry(r.left(), r.top(), qMax(r.width(), toolBar_->sizeHint().width()), r.height());
}

void MainWindow::buildDeviceBars(QWidget* canvas) {
    frame_ = new QFrame(canvas);
    frame_->setObjectName(QStringLiteral("Frame"));
    frame_->setFrameStyle(QFrame::NoFrame);
    const QRect fr = px(layout::kFrame);
    frame_->setGeometry(fr.left(), fr.top(), fr.width(), FrameHeightPixels(scale_));
    const int cw = scale_.toPixels(layout::kCharWidth);
    // Panel widths follow the lengths of the status frame's fields.
    bar0_ = new PanelBar({{Q("DIV"), Q("Unk"), Q("Diversity mode"), 4, 3},
                          {Q("INP"), Q("Unk"), Q("Input"), 5, 3},
                          {Q("AGC"), Q("Unk"), Q("Automatic Gain Control"), 4, 3},
                          {Q("REF"), Q("Unk"), Q("Mark reference"), 6, 3},
                          {Q("FLT"), Q("Unk"), Q("Filter size"), 4, 3},
                          {Q("DEC"), Q("Unk"), Q("Decode on"), 4, 3},
                          {Q("UOS"), Q("Unk"), Q("Unshift on space"), 5, 3},
                          {Q("MKF"), Q("MK=_____"), Q("Mark Frequencie"), 8, 7}},
                         cw, frame_);
    bar1_ = new PanelBar({{Q("MOD"), Q("Unknown"), Q("Mode"), 11, 8},
                          {Q("SPD"), Q("Unk"), Q("Speed"), 5, 3},
                          {Q("SHT"), Q("Unk"), Q("Shift"), 6, 3},
                          {Q("INV"), Q("Unk"), Q("Erect"), 4, 3},
                          {Q("ATC"), Q("Unk"), Q("Automatic Tracking"), 4, 3},
                          {Q("ALP"), Q("Unk"), Q("Alphabet"), 5, 3},
                          {Q("PRN"), Q("Unk"), QString(), 13, 9},
                          {Q("SPF"), Q("SP=____"), Q("Space frequency"), 8, 7}},
                         cw, frame_);
    bar0_->setObjectName(QStringLiteral("Bar0"));
    bar1_->setObjectName(QStringLiteral("Bar1"));
    bar0_->setGeometry(px(layout::kBar0));
    bar1_->setGeometry(px(layout::kBar1));
    for (PanelBar* b : {bar0_, bar1_}) {
        // Decided by which pointer b is, so each lambda reports its own bar.
        const Bar which = b == bar0_ ? Bar::Device0 : Bar::Device1;
        connect(b, &PanelBar::mouseDown, this, [this, which](int button) {
            if (commands_ != nullptr) {
                commands_->panelMouseDown(which, button);
            }
        });
        connect(b, &PanelBar::panelClicked, this, [this, which](const QString& key) {
            if (commands_ != nullptr) {
                commands_->panelClick(which, key.toStdString());
            }
        });
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_ && event->type() == QEvent::Resize) {
        // Not consumed: the canvas still handles its resize.
        layoutCanvas();
    }
    // Escape on the mode list (its popup already closed) puts it away without a choice.
    if (watched == modSel_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        modSel_->hide();
        term_->setFocus(Qt::ShortcutFocusReason);
        // Consumed so the combo box does not handle this Escape too; the focus goes back to the
        // view.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::layoutCanvas() {
    // The canvas filter is installed before term_ and statusBar_ are made; this returns early
    // until both are set.
    if (term_ == nullptr || statusBar_ == nullptr) {
        return;
    }
    const int statusH = scale_.toPixels(layout::kStatusBarHeight);
    statusBar_->setGeometry(0, canvas_->height() - statusH, canvas_->width(), statusH);
    // The terminal view follows the window; the sizes are worked out in twips as the layout rule gives them.
    const auto place = TerminalViewPlace(scale_.toTwips(canvas_->width()), scale_.toTwips(canvas_->height()),
                                         scale_.toTwips(frame_->height()), layout::kStatusBarHeight);
    // Without a place for the view, only the status bar is moved.
    if (place) {
        // A standing alarm takes the top of the view's place.
        const int alarmH = !alarm_->standing()           ? 0
                           : alarm_->hasHeightForWidth() ? alarm_->heightForWidth(canvas_->width())
                                                         : alarm_->sizeHint().height();
        alarm_->setGeometry(0, frame_->height(), canvas_->width(), alarmH);
        // An open find bar takes the bottom of it.
        const int findH = findBar_->isHidden() ? 0 : findBar_->sizeHint().height();
        // A view place of 300 pixels with a 40-pixel alarm and a 30-pixel find bar leaves 230 for
        // the view, whose top is 40 below the frame and which has the find bar 230 lower; a
        // negative rest is taken as 0.
        const int viewH = std::max(0, scale_.toPixels(place->height) - alarmH - findH);
        term_->setGeometry(0, frame_->height() + alarmH, canvas_->width(), viewH);
        findBar_->setGeometry(0, frame_->height() + alarmH + viewH, canvas_->width(), findH);
    }
}

void MainWindow::showAlarm(const std::string& text) {
    alarm_->raiseAlarm(latin1(text));
    // The bar may have just appeared or changed height with its text.
    layoutCanvas();
}

void MainWindow::clearAlarm() {
    alarm_->clearAlarm();
    layoutCanvas();
}

QString MainWindow::latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string MainWindow::toLatin1(const QString& text) {
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString MainWindow::shownPanelText(std::string_view text) {
    // Control characters and line ends of the raw tail are shown as dots on one line.
    QString s = latin1(text);
    for (QChar& c : s) {
        if (c.unicode() < 32 || c.unicode() == 127) {
            // "OK\r\n" shows as "OK··".
            c = QChar(0x00B7);
        }
    }
    return s;
}

// The return after the switch is for a value outside the three enumerators.
PanelBar* MainWindow::bar(Bar which) const {
    switch (which) {
        case Bar::Device0:
            return bar0_;
        case Bar::Device1:
            return bar1_;
        case Bar::Main:
            return statusBar_;
    }
    return nullptr;
}

void MainWindow::setText(Bar which, std::string_view key, std::string_view text) {
    if (which == Bar::Main && key == "Text") {
        // Every received chunk: the text is kept in place (no map entry built) and drawn by the timer.
        textPanelText_.assign(text);
        textPanelUpdate_.request();
        return;
    }
    const QString shown = shownPanelText(text);
    // The comparison is with the dotted text, the form the panel holds.
    if (bar(which)->panelText(latin1(key)) == shown) {
        return;  // the Status panel is told its text every 2 s, the Time panel every second
    }
    bar(which)->setPanelText(latin1(key), shown);
    if (which == Bar::Main && key == "Status") {
        // The panel takes the room its text needs (up to half the bar), and the tooltip has it whole.
        QLabel* status = statusBar_->panel(Q("Status"));
        // The designed width is read once, at the first Status text: setFixedWidth below also
        // changes minimumWidth, so it could not be read again afterwards.
        const int designed = statusWidth_ > 0 ? statusWidth_ : (statusWidth_ = status->minimumWidth());
        const int needed = status->fontMetrics().horizontalAdvance(status->text()) + 2 * status->indent() + 8;
        // Between the designed width and half the bar: designed 100 in a 400-pixel bar, a need of
        // 260 gives 200 and a need of 60 gives 100. max keeps the upper bound from falling below
        // the lower one.
        status->setFixedWidth(std::clamp(needed, designed, std::max(designed, statusBar_->width() / 2)));
        keepMinimumSize();
        status->setToolTip(text.empty() ? Q("Communication status") : Q("Communication status: ") + latin1(text));
    }
}

void MainWindow::setBarEnabled(Bar which, bool enabled) {
    bar(which)->setEnabled(enabled);
}

void MainWindow::setBarVisible(Bar which, bool visible) {
    bar(which)->setVisible(visible);
}

int MainWindow::textPanelWidth() const {
    const QLabel* p = textPanel_;
    // Before the panel is laid out its width is 0 and its minimum width is used instead.
    const int w = p->width() > 0 ? p->width() : p->minimumWidth();
    // Pixels to twips, then characters, rounded: 1210 twips with a character width of 120 would
    // give 10.
    return static_cast<int>(std::lround(scale_.toTwips(w) / static_cast<double>(layout::kCharWidth)));
}

void MainWindow::setCaption(std::string_view caption) {
    setWindowTitle(latin1(caption));
}

void MainWindow::setBusyPointer(bool busy) {
    // Qt stacks override cursors, so each set must be matched by one restore; busy_ keeps repeated
    // calls from adding to the stack.
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::beep() {
    ++beeps_;
    QApplication::beep();
}

MsgResult MainWindow::messageBox(std::string_view text, std::string_view title, MsgIcon icon, MsgButtons buttons) {
    // With a hook set, no dialog is shown and the hook's answer is returned.
    if (messageHook_) {
        return messageHook_(std::string(text), std::string(title), icon, buttons);
    }
    QMessageBox box(this);
    QString shown = latin1(text);
    // Two-character line ends become one, so each gives a single line break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    box.setWindowTitle(title.empty() ? QStringLiteral("Q7400") : latin1(title));
    switch (icon) {
        case MsgIcon::None:
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    switch (buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MsgButtons::RetryCancel:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
    }
    const bool wasBusy = busy_;
    // The box gets the normal pointer while it is up, and the earlier state comes back after.
    setBusyPointer(false);
    const int answer = box.exec();
    setBusyPointer(wasBusy);
    switch (answer) {
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        case QMessageBox::Cancel:
            return MsgResult::Cancel;
        case QMessageBox::Retry:
            return MsgResult::Retry;
        default:
            // Ok is none of the cases and arrives here; with Ok as the only button any answer is
            // Ok, and with other buttons any unlisted answer is Cancel.
            return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
    }
}

void MainWindow::showNotice(std::string_view text, std::string_view title, MsgIcon icon, std::function<void()> closed) {
    if (messageHook_) {
        messageHook_(std::string(text), std::string(title), icon, MsgButtons::Ok);
        // With a hook set, the notice counts as closed at once.
        closed();
        return;
    }
    // Window-modal and not waited for: the call returns at once and the event loop goes on reading the port.
    auto* box = new QMessageBox(this);
    // The box deletes itself after closing, since nothing else keeps it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(latin1(text));
    box->setWindowTitle(title.empty() ? QStringLiteral("Q7400") : latin1(title));
    box->setIcon(icon == MsgIcon::Exclamation   ? QMessageBox::Warning
                 : icon == MsgIcon::Critical    ? QMessageBox::Critical
                 : icon == MsgIcon::Question    ? QMessageBox::Question
                 : icon == MsgIcon::Information ? QMessageBox::Information
                                                : QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Ok);
    // closed is moved into the lambda and runs when the box finishes.
    connect(box, &QMessageBox::finished, this, [closed = std::move(closed)] { closed(); });
    box->open();
}

void MainWindow::clear() {
    // Empties the mode list; addItem fills it again, one entry at a time.
    modSel_->clear();
}

void MainWindow::addItem(int position, std::string_view text, int data) {
    // data comes back through itemData when the user chooses the entry.
    modSel_->insertItem(position, latin1(text), data);
}

void MainWindow::setMemoryButtonsEnabled(bool enabled) {
    for (QPushButton* b : mem_) {
        b->setEnabled(enabled);
    }
    init_->setEnabled(enabled);
}

void MainWindow::showLed(bool green) {
    greenInFront_ = green;
    (green ? ledOk_ : ledKo_)->raise();
    connect_->setText(green ? Q("Disco&nnect") : Q("Co&nnect"));
}

void MainWindow::showModeList(std::string_view text) {
    // No entry is current, so the combo box shows the placeholder text rather than an entry.
    modSel_->setCurrentIndex(-1);
    modSel_->setPlaceholderText(latin1(text));
    modSel_->show();
    modSel_->raise();
}

void MainWindow::hideModeList() {
    modSel_->hide();
    // Runs the pending non-input events, painting among them, so the view is redrawn where the
    // list stood before the caller goes on; user input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::setPortToolTip(std::string_view text) {
    statusBar_->panel(Q("Port"))->setToolTip(latin1(text));
}

// nullptr when no tool bar action has the name.
QAction* MainWindow::toolbarAction(const QString& key) const {
    for (QAction* a : toolBar_->actions()) {
        if (a->objectName() == key) {
            return a;
        }
    }
    return nullptr;
}

// Matched on the full text, "&" included; nullptr when none matches.
QAction* MainWindow::menuAction(const QString& text) const {
    for (QAction* a : actionsMenu_->actions()) {
        if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

void MainWindow::setToolbarButtonEnabled(const QString& key, bool enabled) {
    // An unknown key is ignored here, unlike in setLogOpen and setEditEnabled.
    if (QAction* a = toolbarAction(key)) {
        a->setEnabled(enabled);
    }
}

void MainWindow::setLogOpen(bool open) {
    menuAction(Q("&Open Log File..."))->setEnabled(!open);
    toolbarAction(Q("CreateLogFile"))->setEnabled(!open);
    menuAction(Q("&Close Log File"))->setEnabled(open);
    toolbarAction(Q("CloseLogFile"))->setEnabled(open);
}

void MainWindow::setEditEnabled(bool enabled) {
    toolbarAction(Q("Edit"))->setEnabled(enabled);
}

// Returns an empty string once an editor is started, else every reason a try failed, joined by ";
// ".
std::string MainWindow::openInEditor(const std::string& path) {
    // The desktop's editor for text files, when the desktop names one (xdg-open would otherwise start and then
    // fail where nobody sees it).
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    const bool handler =
        query.waitForFinished(3000) && query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
    if (handler && QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())))) {
        return {};
    }
    std::string failed =
        handler ? "the desktop's editor could not be started" : "the desktop has no editor for text files";
    // A program counts when it is on the PATH, or when it is given as a path containing "/" and
    // that file is executable.
    const auto onPath = [](const std::string& program) {
        return !QStandardPaths::findExecutable(QString::fromLocal8Bit(program.c_str())).isEmpty() ||
               (program.find('/') != std::string::npos &&
                QFileInfo(QString::fromLocal8Bit(program.c_str())).isExecutable());
    };
    const std::vector<EditorLaunch> launches = EditorLaunches(path, qEnvironmentVariable("VISUAL").toStdString(),
                                                              qEnvironmentVariable("EDITOR").toStdString(), onPath);
    for (const EditorLaunch& l : launches) {
        QStringList args;
        for (std::size_t i = 1; i < l.argv.size(); ++i) {
            args << QString::fromLocal8Bit(l.argv[i].c_str());
        }
        // The first argument is the program, the rest its arguments; the editor is left to run on
        // its own.
        if (QProcess::startDetached(QString::fromLocal8Bit(l.argv.front().c_str()), args)) {
            return {};
        }
        failed += "; " + l.what + " could not be started";
    }
    if (launches.empty()) {
        failed += "; $VISUAL and $EDITOR are not set and no text editor was found";
    }
    return failed;
}

std::optional<std::string> MainWindow::chooseFile(const FileChooserRequest& request) {
    // With a hook set, no dialog is shown and the hook's result is returned.
    if (fileHook_) {
        return fileHook_(request);
    }
    QFileDialog dialog(this, latin1(request.title), QString::fromLocal8Bit(request.initialDir.c_str()),
                       QtFilter(request.filter));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Any name is accepted, an existing file or not; ReadOnly off lets the dialog create and
    // rename folders.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(latin1(request.defaultExtension));
    dialog.selectFile(latin1(request.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // Paths go in and come out in the local 8-bit encoding, while the title and names are Latin-1.
    return dialog.selectedFiles().front().toLocal8Bit().toStdString();
}

void MainWindow::moveCaretToEnd() {
    term_->moveCaretToEnd();
}

std::string MainWindow::selectedText() const {
    return toLatin1(term_->textCursor().selectedText());
}

void MainWindow::setStatusPanel(const std::string& text) {
    setText(Bar::Main, "Status", text);
}

std::string MainWindow::clipboardText() const {
    return toLatin1(QGuiApplication::clipboard()->text());
}

void MainWindow::setClipboardText(const std::string& text) {
    QClipboard* c = QGuiApplication::clipboard();
    // Cleared first, so no earlier format stays beside the new text.
    c->clear();
    c->setText(latin1(text));
    // On X11 the word is also the PRIMARY selection, which a middle click pastes anywhere.
    if (c->supportsSelection()) {
        c->setText(latin1(text), QClipboard::Selection);
    }
}

void MainWindow::forwardClipboard() {
    if (commands_ != nullptr) {
        commands_->forwardClipboard();
    }
}

void MainWindow::closeFind() {
    findBar_->close();
}

void MainWindow::clearView() {
    term_->clear();
    term_->flush();
}

TwipRect MainWindow::windowRectTwips() const {
    // Frame geometry includes the window decorations; moveToTwips places that same outer corner.
    const QRect g = frameGeometry();
    return TwipRect{scale_.toTwips(g.x()), scale_.toTwips(g.y()), scale_.toTwips(g.width()),
                    scale_.toTwips(g.height())};
}

int MainWindow::screenWidthTwips() const {
    // The window's own screen, else the primary screen; 0 when there is neither.
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    return s != nullptr ? scale_.toTwips(s->geometry().width()) : 0;
}

int MainWindow::screenHeightTwips() const {
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    return s != nullptr ? scale_.toTwips(s->geometry().height()) : 0;
}

std::vector<TwipRect> MainWindow::screensTwips() const {
    std::vector<TwipRect> out;
    for (const QScreen* s : QGuiApplication::screens()) {
        // The available geometry leaves out the desktop's panels, unlike the full geometry used
        // just above.
        const QRect g = s->availableGeometry();
        out.push_back(TwipRect{scale_.toTwips(g.x()), scale_.toTwips(g.y()), scale_.toTwips(g.width()),
                               scale_.toTwips(g.height())});
    }
    return out;
}

void MainWindow::moveToTwips(int left, int top) {
    // For a window, move places the outer frame, matching windowRectTwips.
    move(scale_.toPixels(left), scale_.toPixels(top));
}

void MainWindow::setPrintPanelShown(bool visible) {
    // The Print panel and its menu item are shown and enabled together.
    statusBar_->setPanelVisible(Q("Print"), visible);
    print_->setEnabled(visible);
}

void MainWindow::setKeywordsShown(bool on) {
    keywords_->setChecked(on);
}

void MainWindow::setPrintText(const std::string& text) {
    setText(Bar::Main, "Print", text);
}

void MainWindow::setPrintToolTip(const std::string& text) {
    statusBar_->panel(Q("Print"))->setToolTip(latin1(text));
}

void MainWindow::setMemoryToolTip(int n, const std::string& text) {
    // The comment is shown as typed: text that looks like markup ("<b>") is escaped, and a long comment is
    // given as rich text, which the tooltip wraps instead of stretching one line past the screen.
    const QString tip = latin1(text);
    const bool plain = !Qt::mightBeRichText(tip) && tip.size() <= kPlainToolTipChars;
    // "<b>x</b>" counts as rich text and shows as "<b>x</b>" inside a paragraph, escaped, rather
    // than in bold.
    memoryButton(n)->setToolTip(plain ? tip : QStringLiteral("<p>") + tip.toHtmlEscaped() + QStringLiteral("</p>"));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // commands_ is told first; the close is then accepted in every case.
    if (commands_ != nullptr) {
        commands_->closing();
    }
    event->accept();
}

}  // namespace q7400
