/*
 * Builds the Options dialog in groups (Screen, Log, Signal, Printer, Version, Misc., Keywords)
 * whose controls pass user changes to OptionsLogic. sync() copies the logic's OptionsControls back
 * into every control. syncing_ is true during sync, so the change signals fired by its own
 * setChecked, setValue and setEditText calls are not sent back to the logic. Three-state boxes let
 * the logic choose the next state and then call sync again. accept() checks the printer mappings
 * first, then pushes the text fields and the scroll-back value and keeps logic_.Ok() as the
 * result.
 */
#include "gui/dialogs/OptionsDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/dialogs/SerialDialogLogic.h"

namespace q7400 {

namespace {

// Reads each byte as one Latin-1 character, for texts the logic holds as bytes.
QString L(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Converts back to one byte per character; toLatin1 writes '?' for characters beyond Latin-1.
std::string Bytes(const QString& text) {
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Our box states as Qt's: 1 (ticked) is Checked, 2 (grey) is PartiallyChecked.
Qt::CheckState QtState(int state) {
    // Every other value, 0 included, is Unchecked.
    return state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

}  // namespace

CycleBox::CycleBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // Tristate, so that the grey PartiallyChecked state can be shown.
    setTristate(true);
}

// Qt calls this on a click to move to the next state. Nothing changes here, so the box only
// changes when onCycle's handler resyncs it from the logic. Without onCycle a click has no effect.
void CycleBox::nextCheckState() {
    if (onCycle) {
        onCycle();
    }
}

void ClickFrame::mouseReleaseEvent(QMouseEvent* event) {
    QGroupBox::mouseReleaseEvent(event);
    // The base handler runs first. clicked is emitted only for a left button released inside the
    // frame.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

StepList::StepList(QWidget* parent) : QSpinBox(parent) {
    setWrapping(false);
}

void StepList::setEntries(const std::vector<std::int32_t>& entries) {
    entries_ = entries;
    // An empty list gives the range 0..0. setRange may clamp the current value and emit
    // valueChanged, which sync's syncing_ flag keeps from reaching the logic.
    setRange(0, std::max(0, static_cast<int>(entries_.size()) - 1));
}

QString StepList::textFromValue(int value) const {
    // Shows the entry's number, not its index. With entries {30, 60, 120}, value 2 shows "120".
    return value >= 0 && static_cast<std::size_t>(value) < entries_.size()
               ? QString::number(entries_[static_cast<std::size_t>(value)])
               : QString();
}

// Returns the first index whose number prints as the text. Unknown text keeps the current value.
int StepList::valueFromText(const QString& text) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (QString::number(entries_[i]) == text) {
            return static_cast<int>(i);
        }
    }
    return value();
}

// Checks entries in order and returns for the first exact or prefix match. With {30, 60, 120}: "1"
// and "12" are Intermediate, "120" is Acceptable, "7" is Invalid, and empty input is Intermediate.
QValidator::State StepList::validate(QString& input, int& /*pos*/) const {
    // Only the list's entries can be shown; typing one of them selects it.
    for (std::int32_t v : entries_) {
        const QString s = QString::number(v);
        if (s == input) {
            return QValidator::Acceptable;
        }
        if (s.startsWith(input)) {
            return QValidator::Intermediate;
        }
    }
    return QValidator::Invalid;
}

QCheckBox* OptionsDialog::check(QWidget* parent, const char* name, const char* caption, const char* tip,
                                OptionsLogic::Check box) {
    // The caption's '&' marks its shortcut letter.
    auto* b = new QCheckBox(L(caption), parent);
    b->setObjectName(L(name));
    if (tip != nullptr) {
        b->setToolTip(L(tip));
    }
    // toggled also fires for setChecked calls made by sync, so the syncing_ check keeps those from
    // going back to the logic as user clicks.
    connect(b, &QCheckBox::toggled, this, [this, box](bool on) {
        if (!syncing_) {
            logic_.SetCheck(box, on);
        }
    });
    return b;
}

OptionsDialog::OptionsDialog(OptionsLogic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
    using Check = OptionsLogic::Check;
    using TriState = OptionsLogic::TriState;
    setObjectName(QStringLiteral("DecOpt"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);

    // Both timestamp boxes (Screen and Log) share this tip.
    const char* stampTip = "Put Time in front of each line";
    auto* screen = new QGroupBox(QStringLiteral("Screen"), this);
    screen->setObjectName(QStringLiteral("fraScreen"));
    timestamp_[0] = check(screen, "Timestamp0", "Line &Timestamp", stampTip, Check::Timestamp0);
    // Built as a CycleBox rather than through check(): its clicks go to ClickTriState, which is
    // wired further down.
    mesgBlocs_[0] = new CycleBox(QStringLiteral("&Messages separators"), screen);
    autoCwLin_ = check(screen, "AutoCwLin", "Autoline in C&W", "Add a return on CW markers", Check::AutoCwLin);
    mesgBeeps_ = check(screen, "MesgBeeps", "&Beep on messages", "Beep when receiving new message indicator (ZCZC)",
                       Check::MesgBeeps);
    autoLogst_ =
        check(screen, "AutoLogst", "Autostart &log file", "Automatically open log file on start", Check::AutoLogst);
    autoSynop_ = check(screen, "AutoSynop", "Autostart &SYNOP",
                       "Automatically start synop decoding on AAXX / BBXX receive", Check::AutoSynop);
    auto* screenBox = new QVBoxLayout(screen);
    for (QWidget* w : std::initializer_list<QWidget*>{timestamp_[0], mesgBlocs_[0], autoCwLin_, mesgBeeps_, autoLogst_,
                                                      autoSynop_}) {
        screenBox->addWidget(w);
    }

    auto* log = new QGroupBox(QStringLiteral("Log"), this);
    log->setObjectName(QStringLiteral("fraLog"));
    timestamp_[1] = check(log, "Timestamp1", "Line T&imestamp", stampTip, Check::Timestamp1);
    mesgBlocs_[1] = new CycleBox(QStringLiteral("Messa&ges separators"), log);
    convertEOL_ = check(log, "ConvertEOL", "Con&vert ending ';' in '='", nullptr, Check::ConvertEOL);
    // Where "Autostart log file" writes: an option of its own (the folder the terminal starts in is the home
    // folder when it starts from the desktop's menu).
    logFolder_ = new QLineEdit(log);
    logFolder_->setObjectName(QStringLiteral("LogFolder"));
    logFolder_->setPlaceholderText(QStringLiteral("Data (in the start folder)"));
    logFolder_->setMinimumWidth(logFolder_->fontMetrics().horizontalAdvance(logFolder_->placeholderText()) + 16);
    logFolder_->setToolTip(
        QStringLiteral("The folder of the automatic log file; empty: the folder Data in the "
                       "folder the terminal was started in (~/Data from the desktop's menu)"));
    // textEdited fires only for user typing, so no syncing_ check is needed. The folder goes over
    // as UTF-8 through toStdString, while the other text fields go through Bytes as Latin-1.
    connect(logFolder_, &QLineEdit::textEdited, this,
            [this](const QString& t) { logic_.SetLogFolder(t.toStdString()); });
    auto* folderLabel = new QLabel(QStringLiteral("Fol&der"), log);
    folderLabel->setBuddy(logFolder_);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(logFolder_, 1);
    auto* logBox = new QVBoxLayout(log);
    logBox->addWidget(timestamp_[1]);
    logBox->addWidget(mesgBlocs_[1]);
    logBox->addWidget(convertEOL_);
    logBox->addLayout(folderRow);
    logBox->addStretch(1);
    // Index 0 is the Screen box and 1 is the Log box. After the logic picks the new state, sync
    // shows both states and the shared tooltip.
    for (int i = 0; i < 2; ++i) {
        mesgBlocs_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("MesgBlocs%1").arg(i));
        mesgBlocs_[static_cast<std::size_t>(i)]->onCycle = [this, i] {
            logic_.ClickTriState(i == 0 ? TriState::MesgBlocs0 : TriState::MesgBlocs1);
            sync();
        };
    }

    auto* signal = new QGroupBox(QStringLiteral("Signal"), this);
    signal->setObjectName(QStringLiteral("fraSignal"));
    const char* waitTip = "Time (s) to wait before 'no signal' condition";
    waitTimO_ = check(signal, "WaitTimO", "No sig. timeout", waitTip, Check::WaitTimO);
    waitTimV_ = new StepList(signal);
    waitTimV_->setObjectName(QStringLiteral("WaitTimV"));
    waitTimV_->setToolTip(L(waitTip));
    // The v >= 0 check keeps a negative value from becoming a huge std::size_t index.
    connect(waitTimV_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (!syncing_ && v >= 0) {
            logic_.ChooseWaitEntry(static_cast<std::size_t>(v));
        }
    });
    bellBeeps_ = check(signal, "BellBeeps", "Beep on B&ELL", "Beep when bell char. received", Check::BellBeeps);
    auto* signalBox = new QGridLayout(signal);
    signalBox->addWidget(waitTimO_, 0, 0);
    signalBox->addWidget(waitTimV_, 0, 1);
    signalBox->addWidget(bellBeeps_, 1, 0, 1, 2);

    auto* printer = new QGroupBox(QStringLiteral("&Printer"), this);
    printer->setObjectName(QStringLiteral("fraPrinter"));
    device_ = new QButtonGroup(this);
    auto* printerBox = new QHBoxLayout;
    // The buttons appear as LPT1, LPT2, None, but their ids 1, 2 and 0 are the device numbers that
    // c.Device uses, with None as 0.
    for (int i : {1, 2, 0}) {
        auto* b = new QRadioButton(i == 0 ? QStringLiteral("None") : QStringLiteral("LPT&%1").arg(i), printer);
        b->setObjectName(QStringLiteral("Device%1").arg(i));
        device_->addButton(b, i);
        printerBox->addWidget(b);
    }
    // idClicked comes only from user clicks. sync() then shows whatever the logic now holds for
    // all the controls.
    connect(device_, &QButtonGroup::idClicked, this, [this](int i) {
        if (!syncing_) {
            logic_.ChooseDevice(i);
            sync();
        }
    });
    // Where LPT1 and LPT2 lead: any path may be typed (a printer device, or a file to print to), the printer
    // devices present are offered. It takes effect on OK.
    QStringList printers;
    // Lists /dev/usb/lp0..3 and /dev/lp0..3 that exist when the dialog is built. With only
    // /dev/usb/lp0 present, each field offers that one path.
    for (const char* pattern : {"/dev/usb/lp%1", "/dev/lp%1"}) {
        for (int n = 0; n < 4; ++n) {
            const QString path = QString::fromLatin1(pattern).arg(n);
            if (QFileInfo::exists(path)) {
                printers << path;
            }
        }
    }
    auto* printerMaps = new QFormLayout;
    for (int n = 1; n <= 2; ++n) {
        auto* field = new QComboBox(printer);
        field->setObjectName(QStringLiteral("MapLPT%1").arg(n));
        field->setEditable(true);
        // Typed paths are not added to the drop-down list.
        field->setInsertPolicy(QComboBox::NoInsert);
        field->addItems(printers);
        field->setToolTip(QStringLiteral("The device or file LPT%1 leads to; it takes effect on OK").arg(n));
        // editTextChanged also fires for sync's setEditText, hence the syncing_ check. The path
        // goes over as UTF-8.
        connect(field, &QComboBox::editTextChanged, this, [this, n](const QString& t) {
            if (!syncing_) {
                logic_.SetPrinterMapping(n, t.toStdString());
            }
        });
        printerMap_[static_cast<std::size_t>(n - 1)] = field;
        printerMaps->addRow(QStringLiteral("LPT%1 to").arg(n), field);
    }
    auto* printerColumn = new QVBoxLayout(printer);
    printerColumn->addLayout(printerBox);
    printerColumn->addLayout(printerMaps);

    auto* version = new QGroupBox(QStringLiteral("Version"), this);
    version->setObjectName(QStringLiteral("fraVersion"));
    version_ = new QButtonGroup(this);
    auto* versionBox = new QHBoxLayout(version);
    const char* versionCaptions[] = {"V5", "V7", "V7.5"};
    const char* versionTips[] = {"Q7400 - V5.1", "Q7400 - V7 (disable auto status option)",
                                 "Q7400 - V7.5 (disable auto status option)"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(L(versionCaptions[i]), version);
        b->setObjectName(QStringLiteral("Version%1").arg(i));
        b->setToolTip(L(versionTips[i]));
        // Ids 0..2 are the values that c.Version uses.
        version_->addButton(b, i);
        versionBox->addWidget(b);
    }
    // No sync follows a version choice, unlike a device choice.
    connect(version_, &QButtonGroup::idClicked, this, [this](int i) {
        if (!syncing_) {
            logic_.ChooseVersion(i);
        }
    });

    auto* misc = new QGroupBox(QStringLiteral("Misc."), this);
    misc->setObjectName(QStringLiteral("fraMisc"));
    applNames_ = new QLineEdit(misc);
    applNames_->setObjectName(QStringLiteral("ApplNames"));
    applNames_->setMaxLength(static_cast<int>(kApplNamesMax));
    applNames_->setToolTip(
        QStringLiteral("Set the application caption name that will receive right mouse 'copy data' messages"));
    // The target name goes over as Latin-1 bytes, so characters beyond Latin-1 reach the logic as
    // '?'.
    connect(applNames_, &QLineEdit::textEdited, this, [this](const QString& t) { logic_.SetApplNames(Bytes(t)); });
    auto* target = new QLabel(QStringLiteral("Target"), misc);
    target->setBuddy(applNames_);
    auto* miscBox = new QHBoxLayout(misc);
    miscBox->addWidget(target);
    miscBox->addWidget(applNames_, 1);

    // The first title assumes keyword decoding is on; sync replaces it with the title for the
    // logic's LookWords.
    keywords_ = new ClickFrame(L(KeywordsCaption(true)), this);
    keywords_->setObjectName(QStringLiteral("fraKeywords"));
    keywords_->setToolTip(QStringLiteral("Toogle Keyword decoding"));
    // A click anywhere on the frame toggles keyword decoding in the logic. sync then updates the
    // title and enables or disables the ten keyword fields through KeysEnabled.
    connect(keywords_, &ClickFrame::clicked, this, [this] {
        logic_.ClickKeywordsFrame();
        sync();
    });
    auto* keysGrid = new QGridLayout(keywords_);
    for (int i = 0; i < 10; ++i) {
        auto* key = new QLineEdit(keywords_);
        key->setObjectName(QStringLiteral("Keys%1").arg(i));
        key->setMaxLength(static_cast<int>(kKeywordMax));
        key->setToolTip(QStringLiteral("Enter AlphaNum Keyword with spaces if needed"));
        // The filter lets eventFilter see each field losing the focus.
        key->installEventFilter(this);
        connect(key, &QLineEdit::textEdited, this, [this, i](const QString& t) { logic_.EditKeyword(i, Bytes(t)); });
        // Empty caption for now; sync sets the caption from ModCaption for the mode's state.
        auto* mode = new CycleBox(QString(), keywords_);
        mode->setObjectName(QStringLiteral("Mods%1").arg(i));
        mode->onCycle = [this, i] {
            logic_.ClickTriState(TriState::Mods, i);
            sync();
        };
        keys_[static_cast<std::size_t>(i)] = key;
        mods_[static_cast<std::size_t>(i)] = mode;
        // Ten fields in two blocks of five rows. Field i = 7 goes to row 2, column 2, with its
        // mode box in column 3.
        const int row = i % 5;
        const int col = (i / 5) * 2;
        keysGrid->addWidget(key, row, col);
        keysGrid->addWidget(mode, row, col + 1);
    }
    keysGrid->setColumnStretch(0, 1);
    keysGrid->setColumnStretch(2, 1);

    // The view's scroll-back, beside the buttons.
    viewLines_ = new QSpinBox(this);
    viewLines_->setObjectName(QStringLiteral("ViewLines"));
    // setValue and typed input are clamped to kMinViewLines..kMaxViewLines.
    viewLines_->setRange(kMinViewLines, kMaxViewLines);
    viewLines_->setSingleStep(1000);
    viewLines_->setToolTip(QStringLiteral("Lines the terminal view keeps; older ones leave the view, not the log"));
    connect(viewLines_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (!syncing_) {
            logic_.SetViewLines(v);
        }
    });
    auto* viewLinesLabel = new QLabel(QStringLiteral("Sc&roll-back lines"), this);
    viewLinesLabel->setBuddy(viewLines_);

    // OK is the default and Cancel never becomes it, so Enter presses OK while any control other
    // than Cancel has focus.
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(screen, 0, 0, 2, 1);
    grid->addWidget(log, 0, 1);
    grid->addWidget(signal, 1, 1);
    grid->addWidget(printer, 0, 2);
    grid->addWidget(version, 1, 2);
    grid->addWidget(misc, 2, 0, 1, 3);
    grid->addWidget(keywords_, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(viewLinesLabel);
    buttons->addWidget(viewLines_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // Fills every control from the logic before the dialog shows, with the focus on the Screen
    // timestamp box.
    sync();
    timestamp_[0]->setFocus();
}

OptionsDialog::~OptionsDialog() {
    // Stops the keyword fields from reporting to this dialog before its members are destroyed. The
    // fields themselves are Qt children deleted afterwards by the base class.
    for (QLineEdit* key : keys_) {
        key->removeEventFilter(this);
    }
}

void OptionsDialog::sync() {
    // The flag stays set until the end, so every change signal fired in between is ignored by the
    // handlers.
    syncing_ = true;
    const OptionsControls& c = logic_.controls();
    timestamp_[0]->setChecked(c.Timestamp[0] != 0);
    timestamp_[1]->setChecked(c.Timestamp[1] != 0);
    autoSynop_->setChecked(c.AutoSynop != 0);
    mesgBeeps_->setChecked(c.MesgBeeps != 0);
    bellBeeps_->setChecked(c.BellBeeps != 0);
    autoLogst_->setChecked(c.AutoLogst != 0);
    waitTimO_->setChecked(c.WaitTimO != 0);
    // The entries are set before the index so the index falls inside the new range.
    waitTimV_->setEntries(c.WaitTimV);
    waitTimV_->setValue(static_cast<int>(c.WaitIndex));
    for (std::size_t i = 0; i < 2; ++i) {
        mesgBlocs_[i]->setCheckState(QtState(c.MesgBlocs[i]));
        // Both boxes carry the tooltip of the screen box's state.
        mesgBlocs_[i]->setToolTip(L(SeparatorTip(c.MesgBlocs[0])));
    }
    // Text fields are rewritten only when they differ from the logic's value, so a field being
    // typed in keeps its cursor.
    if (logFolder_->text().toStdString() != c.LogFolder) {
        logFolder_->setText(QString::fromStdString(c.LogFolder));
    }
    if (applNames_->text() != L(c.ApplNames)) {
        applNames_->setText(L(c.ApplNames));
    }
    for (int n = 1; n <= 2; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        const QString path = QString::fromStdString(c.PrinterMapTo[i]);
        if (printerMap_[i]->currentText() != path) {
            printerMap_[i]->setEditText(path);
        }
        // Each LPT caption gets " (no device)" when the logic reports that the port's target is
        // missing.
        device_->button(n)->setText(QStringLiteral("LPT&%1").arg(n) +
                                    (c.PrinterMissing[i] ? QStringLiteral(" (no device)") : QString()));
    }
    // A negative Device means no button is ticked. An exclusive group will not untick its checked
    // button, so exclusivity is lifted for the untick.
    if (c.Device >= 0) {
        device_->button(c.Device)->setChecked(true);
    } else if (QAbstractButton* b = device_->checkedButton()) {
        device_->setExclusive(false);
        b->setChecked(false);
        device_->setExclusive(true);
    }
    convertEOL_->setChecked(c.ConvertEOL != 0);
    autoCwLin_->setChecked(c.AutoCwLin != 0);
    // A negative Version leaves the radio buttons as they are.
    if (c.Version >= 0) {
        version_->button(c.Version)->setChecked(true);
    }
    for (std::size_t i = 0; i < 10; ++i) {
        if (keys_[i]->text() != L(c.Keys[i])) {
            keys_[i]->setText(L(c.Keys[i]));
        }
        keys_[i]->setEnabled(c.KeysEnabled);
        // The mode box's state, caption and tooltip all follow the logic's value for that keyword.
        mods_[i]->setCheckState(QtState(c.Mods[i]));
        mods_[i]->setText(L(ModCaption(c.Mods[i])));
        mods_[i]->setToolTip(L(ModToolTip(c.Mods[i])));
    }
    keywords_->setTitle(L(KeywordsCaption(c.LookWords)));
    // Tab enters a group of choices at the ticked one (the arrows move among them), as a focused radio button
    // would arrange it: only the ticked button takes the focus from Tab.
    for (QButtonGroup* group : {device_, version_}) {
        const QAbstractButton* ticked = group->checkedButton();
        for (QAbstractButton* b : group->buttons()) {
            // With nothing ticked, every button takes Tab. Otherwise the others keep only click
            // focus (StrongFocus without TabFocus).
            const bool tab = ticked == nullptr || b == ticked;
            b->setFocusPolicy(tab ? Qt::StrongFocus : Qt::FocusPolicy(Qt::StrongFocus & ~Qt::TabFocus));
        }
    }
    viewLines_->setValue(c.ViewLines);
    syncing_ = false;
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Passes each keyword field's text to the logic, then KeywordFocusLost, then sync, so any
    // rewrite of the keyword made by the logic shows at once.
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move of the focus inside the dialog counts; another window coming up (a message box, a
        // popup) does not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (int i = 0; i < 10; ++i) {
                if (watched == keys_[static_cast<std::size_t>(i)]) {
                    logic_.EditKeyword(i, Bytes(keys_[static_cast<std::size_t>(i)]->text()));
                    logic_.KeywordFocusLost(i);
                    sync();
                }
            }
        }
    }
    // The event is always passed on, so the field still handles its own focus-out.
    return QDialog::eventFilter(watched, event);
}

void OptionsDialog::accept() {
    // The edited printer mappings are checked before anything is taken: a refusal keeps the dialog open.
    for (const auto& [port, path] : logic_.PrinterMappings()) {
        std::string error;
        if (!CheckPrinterTarget(port, path, error)) {
            QMessageBox::warning(this, windowTitle(), QString::fromStdString(error));
            printerMap_[static_cast<std::size_t>(port - 1)]->setFocus();
            return;
        }
    }
    // Pushes the fields' final texts again, so the logic holds exactly what they show even if the
    // last field never lost the focus.
    for (int i = 0; i < 10; ++i) {
        logic_.EditKeyword(i, Bytes(keys_[static_cast<std::size_t>(i)]->text()));
    }
    logic_.SetApplNames(Bytes(applNames_->text()));
    logic_.SetLogFolder(logFolder_->text().toStdString());
    viewLines_->interpretText();  // a number typed and not yet taken (OK by Enter)
    logic_.SetViewLines(viewLines_->value());
    // Set before QDialog::accept, so edited() already holds the record when exec() returns.
    result_ = logic_.Ok();
    QDialog::accept();
}

}  // namespace q7400
