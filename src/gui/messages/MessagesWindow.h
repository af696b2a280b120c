// The Messages window: the stored messages newest first, narrowed by subject (never the vital ones), station, age
// and words; the chosen message whole below the list with its error marks picked out; Keep, export as text or CSV
// and print. It reads the message database through a catalog of its own (the store writes meanwhile) and follows
// what the store commits through refresh().
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/messages/MessageCatalog.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace q7400 {

class MessageListModel;
class ErrorMarkHighlighter;

class MessagesWindow : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Prints text on the terminal's chosen printer; false, with error set, when it cannot. Empty: no printer
        // is chosen, and Print is disabled.
        std::function<bool(const std::string& text, std::string& error)> print;
        // Asks where an export goes (title and file types for the dialog); nullopt: the operator cancelled.
        // Empty: a file dialog.
        std::function<std::optional<std::string>(const QString& title, const QString& filter)> exportPath;
        // Tells the operator that what they asked for failed. Empty: a message box.
        std::function<void(const QString& title, const QString& text)> warn;
    };

    // The search and station boxes apply this long after the last key (Enter applies at once).
    static constexpr int kFilterDelayMs = 300;
    // Rows around the old place looked through for the rows in view and chosen when the list is read again.
    static constexpr int kLookAround = 200;
    static constexpr int kMaxLookedThrough = 3000;

    // nowUtcMs gives "now" for NEW and the age filter. The database is opened here; when it cannot be read the
    // window says so and tries again at the next refresh().
    MessagesWindow(std::string databasePath, messages::CatalogSettings settings, std::function<std::int64_t()> nowUtcMs,
                   Hooks hooks = {}, QWidget* parent = nullptr);
    ~MessagesWindow() override;

    // The terminal's printer was chosen or given up: Print follows.
    void setPrintHook(std::function<bool(const std::string& text, std::string& error)> print);
    // NEW hours and error marks changed in the options.
    void applySettings(const messages::CatalogSettings& settings);

    MessageListModel& model() { return *model_; }

public slots:
    // A message was committed (new or a repeat): the list shows it, keeping the chosen rows and the rows in view
    // (at the top of the list it stays at the top, where new rows come in). Cheap when nothing changed; while the
    // window is hidden it only notes that the list is out of date. Call it on the window's thread (a queued call
    // from the store's commit callback).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Memento {
        int top = 0;
        bool atTop = true;
        std::optional<std::int64_t> anchor;  // the first row in view
        int currentRow = -1;
        std::optional<std::int64_t> current;
        std::vector<std::pair<std::int64_t, int>> selected;  // id, row
    };

    void buildActions();
    QWidget* buildFilters();
    bool ensureCatalog();
    messages::MessageFilter currentFilter() const;
    void applyFilters();
    void sortChanged(int section, Qt::SortOrder order);
    void listReadAgain();
    Memento remember() const;
    void restore(const Memento& m, long delta);
    void showCurrent();
    void showMessage(std::int64_t id, bool reread);
    void clearShown();
    void updateCount();
    void updateActions();
    void showStatus(const QString& text);
    std::vector<int> selectedRows() const;
    void toggleKeep();
    void exportAs(bool csv);
    void printSelection();
    void warn(const QString& title, const QString& text);

    std::string path_;
    messages::CatalogSettings settings_;
    std::function<std::int64_t()> now_;
    Hooks hooks_;
    std::unique_ptr<messages::MessageCatalog> catalog_;
    bool stale_ = false;
    bool restoring_ = false;
    std::optional<std::int64_t> shownId_;
    std::string shownText_;
    QString readError_;

    MessageListModel* model_;
    QTableView* list_;
    QLabel* details_;
    QPlainTextEdit* text_;
    ErrorMarkHighlighter* highlighter_;
    QLineEdit* search_;
    QLineEdit* stations_;
    QComboBox* age_;
    std::map<char, QCheckBox*> subjects_;
    QPushButton* allSubjects_;
    QPushButton* vitalOnly_;
    QLabel* count_;
    QLabel* status_;
    QTimer* filterTimer_;
    QAction* keep_;
    QAction* exportText_;
    QAction* exportCsv_;
    QAction* print_;
    QAction* close_;
    QAction* find_;
    std::vector<std::pair<QAction*, QPushButton*>> buttons_;
};

}  // namespace q7400
