// A status bar of keyed panels (the device bars Bar(0), Bar(1) and the bottom StatusBar): each panel has a
// key, a text, a tooltip, a width and a visible state. A mouse button going down on the bar is reported
// first (with the button), then a click on a panel (press and release on the same panel) with its key.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QVector>

namespace q7400 {

class PanelBar : public QFrame {
    Q_OBJECT
public:
    struct PanelDef {
        QString key;
        QString text;
        QString tooltip;
        int stretch = 0;     // share of the free width; 0 for a fixed width
        int widthChars = 0;  // fixed width in character cells (when stretch is 0), minimum otherwise
    };

    PanelBar(const QVector<PanelDef>& panels, int charWidthPx, QWidget* parent = nullptr);

    void setPanelText(const QString& key, const QString& text);
    QString panelText(const QString& key) const;
    void setPanelVisible(const QString& key, bool visible);
    bool panelVisible(const QString& key) const;
    QLabel* panel(const QString& key) const;
    QString keyAt(const QPoint& pos) const;

signals:
    // Button values: 1 left, 2 right, 4 middle.
    void mouseDown(int button);
    void panelClicked(const QString& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVector<QLabel*> panels_;
    QString pressedKey_;
};

// The mouse button of a Qt event as 1 (left), 2 (right), 4 (middle), 0 for any other.
int ButtonNumber(Qt::MouseButton button);

}  // namespace q7400
