#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointF>
#include <QTextCursor>

// The log pane's view. Its blocks hold many log lines, parted by line separators; a triple
// click, which selects a block in a plain text view, selects the one log line under the
// pointer here, as it did when every line had a block of its own, and a drag from it goes on
// by whole lines. A double click on an empty line selects nothing, as it did.
class TLogView : public QPlainTextEdit
{
public:
    explicit TLogView(QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Since the last double click, and where it was: a press soon after at the same place is
    // a triple click.
    QElapsedTimer m_sinceDoubleClick;
    QPointF m_doubleClickAt;
    // The line a triple click selected, while the button is still down.
    QTextCursor m_tripleClickLine;
};
