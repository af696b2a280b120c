// The SYNOP component's top-level window: decoded reports newest first, and every group of the selected
// report beside its meaning, marked decoded, repaired, undecodable or raw. Copy and CSV export.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <deque>

#include "core/synop/SynopReport.h"

class QLabel;
class QTableWidget;
class QTimer;

namespace q7400::synop {

class SynopWindow : public QWidget {
public:
    static constexpr std::size_t kMaxReports = 2000;  // older reports leave the list
    static constexpr int kRefreshDelayMs = 300;       // columns fitted, newest groups shown this long after a report
    static constexpr int kFittedRows = 200;           // the columns fit the widest cell of this many rows

    SynopWindow();

    void addReport(Report report, const QDateTime& received);
    void setHostName(const QString& name);
    std::size_t reportCount() const { return reports_.size(); }

    // CSV of the listed reports (header line first), newest first.
    std::string csv() const;

private:
    struct Entry {
        Report report;
        QDateTime received;
    };
    void showDetail(int row);
    void refresh();
    void copy();
    void exportCsv();

    std::deque<Entry> reports_;  // newest first, as listed
    QTableWidget* list_;
    QTableWidget* detail_;
    QLabel* status_;
    QTimer* refreshTimer_;
    QString host_;
    bool followNewest_ = true;
};

}  // namespace q7400::synop
